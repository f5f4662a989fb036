/*
 * Keeps the current generation of each slot in one array and a stack of released indices in
 * another. getNew pops that stack or, when it is empty, opens a new slot; release raises the
 * slot's generation and pushes its index. A handle is valid while its generation bits equal the
 * stored ones.
 */
#include "engine/core/HandleBag.h"

#include <cstring>

namespace grelt {

HandleBag::HandleBag(Allocator& allocator) : m_allocator(allocator) {}

HandleBag::~HandleBag() {
    cleanup();
}

bool HandleBag::grow(std::uint32_t*& array, std::uint32_t count, std::uint32_t& capacity) {
    // Growable engine arrays grow to count * 1.5 + 4, computed in float.
    auto next = static_cast<std::uint32_t>(static_cast<float>(count) * 1.5f + 4.0f);
    // Growth must always gain at least one element. From zero the capacities run 4, 10, 19.
    if (next <= count) {
        next = count + 1;
    }
    auto* fresh = static_cast<std::uint32_t*>(m_allocator.alloc(sizeof(std::uint32_t) * next, 4));
    if (!fresh) {
        return false;
    }
    // The old array is given up only once the new one exists, so a failed allocation leaves
    // contents and capacity as they were.
    if (array) {
        std::memcpy(fresh, array, sizeof(std::uint32_t) * count);
        m_allocator.dealloc(array);
    }
    array = fresh;
    capacity = next;
    return true;
}

std::uint32_t HandleBag::getNew() {
    std::uint32_t index = 0;
    if (m_freeCount > 0) {
        index = m_free[--m_freeCount];
    } else {
        // The slot count may reach 524288, which makes 524287 the last index that fits in 19 bits.
        if (m_slotCount > Entity::kMaxIndex) {
            return kNullHandle;
        }
        if (m_slotCount == m_slotCapacity && !grow(m_generations, m_slotCount, m_slotCapacity)) {
            return kNullHandle;
        }
        index = m_slotCount++;
        m_generations[index] = 1;
    }
    ++m_live;
    // The first handle has index 0 and generation 1, which gives 524288.
    return Entity::make(index, m_generations[index]).getID();
}

bool HandleBag::release(std::uint32_t handle) {
    if (!isValid(handle)) {
        return false;
    }
    if (m_freeCount == m_freeCapacity && !grow(m_free, m_freeCount, m_freeCapacity)) {
        // Without room to remember the index it is simply never reused; the
        // generation bump below still retires the handle.
        const std::uint32_t index = getIdx(handle);
        m_generations[index] = m_generations[index] + 1 > Entity::kMaxGeneration ? 1 : m_generations[index] + 1;
        --m_live;
        return true;
    }
    const std::uint32_t index = getIdx(handle);
    std::uint32_t generation = m_generations[index] + 1;
    if (generation > Entity::kMaxGeneration) {
        generation = 1;
    }
    m_generations[index] = generation;
    m_free[m_freeCount++] = index;
    --m_live;
    return true;
}

bool HandleBag::isValid(std::uint32_t handle) const noexcept {
    const std::uint32_t index = getIdx(handle);
    // The range check must come first, as it guards the array read. The null handle fails on
    // generation 0, because stored generations start at 1.
    return index < m_slotCount && m_generations[index] == (handle >> Entity::kIndexBits);
}

void HandleBag::cleanup() {
    m_allocator.dealloc(m_generations);
    m_allocator.dealloc(m_free);
    m_generations = nullptr;
    m_free = nullptr;
    // With the counts at zero the bag can be used again and starts over at index 0, generation 1.
    m_slotCount = m_slotCapacity = 0;
    m_freeCount = m_freeCapacity = 0;
    m_live = 0;
}

} // namespace grelt

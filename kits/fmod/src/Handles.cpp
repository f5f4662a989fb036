/*
 * Hands out and checks the numbers that stand for API objects. Adding takes a freed slot or a new
 * one, removing frees the slot and changes its generation, and finding returns the object only if
 * slot, kind and generation all agree. One mutex guards the slots and the free list together.
 */
#include "Handles.h"

namespace FMOD::detail {

namespace {

// Handle layout: slot index + 1 above bit 24, kind in bits 16..23,
// generation in bits 0..15. A handle is never 0.
constexpr unsigned kIndexShift = 24;
constexpr unsigned kKindShift = 16;

} // namespace

HandleTable& HandleTable::instance() {
    static HandleTable table;
    return table;
}

// The first object ever added, if it is a Bus (kind 6), gets slot 0 and the handle 0x01060000. A
// reused slot keeps the generation that remove left, so the new handle differs from the old one.
std::uintptr_t HandleTable::add(HandleKind kind, void* object) {
    std::lock_guard lock(m_mutex);
    std::uint32_t index;
    if (!m_free.empty()) {
        index = m_free.back();
        m_free.pop_back();
    } else {
        index = static_cast<std::uint32_t>(m_slots.size());
        m_slots.emplace_back();
    }
    Slot& slot = m_slots[index];
    slot.object = object;
    slot.kind = kind;
    return (static_cast<std::uintptr_t>(index) + 1) << kIndexShift |
           static_cast<std::uintptr_t>(kind) << kKindShift | slot.generation;
}

void HandleTable::remove(std::uintptr_t handle) {
    std::lock_guard lock(m_mutex);
    const std::uintptr_t index = (handle >> kIndexShift) - 1;
    // Tested on the shifted handle, because for 0 the subtraction above wraps round to a huge
    // index.
    if (handle >> kIndexShift == 0 || index >= m_slots.size()) {
        return;
    }
    Slot& slot = m_slots[index];
    // Without this test, removing a handle twice would put its slot on the free list twice, and
    // two objects would end up sharing it.
    if (slot.object == nullptr || slot.generation != (handle & 0xFFFF)) {
        return;
    }
    slot.object = nullptr;
    ++slot.generation;
    m_free.push_back(static_cast<std::uint32_t>(index));
}

void* HandleTable::find(std::uintptr_t handle, HandleKind kind) const {
    std::lock_guard lock(m_mutex);
    const std::uintptr_t index = (handle >> kIndexShift) - 1;
    if (handle >> kIndexShift == 0 || index >= m_slots.size()) {
        return nullptr;
    }
    const Slot& slot = m_slots[index];
    if (slot.object == nullptr || slot.kind != kind || slot.generation != (handle & 0xFFFF) ||
        static_cast<HandleKind>((handle >> kKindShift) & 0xFF) != kind) {
        return nullptr;
    }
    return slot.object;
}

} // namespace FMOD::detail

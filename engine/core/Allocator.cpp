/*
 * Hands out heap blocks that can be freed from their address alone, because the size and any
 * padding sit just below the user's pointer. alloc lays out header, padding and user memory;
 * dealloc walks back over the padding to the header and returns the block. A mutex guards just the
 * two counters, while the global instance is published through an atomic pointer.
 */
#include "engine/core/Allocator.h"

#include <atomic>
#include <bit>
#include <cstdlib>
#include <cstring>
#include <limits>

namespace grelt {
namespace {

constexpr std::size_t kHeaderBytes = 8;
constexpr std::uint64_t kPaddingWord = ~std::uint64_t{0};

std::atomic<MallocAllocator*> g_allocator{nullptr};

std::size_t effectiveAlignment(std::size_t alignment) {
    // Padding is written in whole 8-byte words behind an 8-byte header, which
    // only lines up when the alignment is a power of two.
    if (alignment == 0) {
        return kHeaderBytes;
    }
    if (alignment > (std::size_t{1} << 30)) {
        // Zero marks an alignment alloc must refuse; the bound also keeps bit_ceil's result
        // representable.
        return 0;
    }
    return std::bit_ceil(alignment);
}

} // namespace

void* MallocAllocator::alloc(std::size_t size, std::size_t alignment) {
    const std::size_t align = effectiveAlignment(alignment);
    // Compared by subtraction, since size + align + 8 could itself wrap round to a small total.
    if (align == 0 || size > std::numeric_limits<std::size_t>::max() - align - kHeaderBytes) {
        return nullptr;
    }
    const std::size_t total = size + align + kHeaderBytes;
    auto* base = static_cast<unsigned char*>(std::malloc(total));
    if (!base) {
        return nullptr;
    }
    const std::uint64_t total64 = total;
    std::memcpy(base, &total64, kHeaderBytes);
    const auto headerEnd = reinterpret_cast<std::uintptr_t>(base) + kHeaderBytes;
    // Rounds up to the next multiple of align: with align 32 and headerEnd 0x1018, user is 0x1020
    // and one padding word fills the gap. The gap is always below align, so total covers it.
    const auto user = (headerEnd + align - 1) & ~(static_cast<std::uintptr_t>(align) - 1);
    for (std::uintptr_t word = headerEnd; word < user; word += kHeaderBytes) {
        std::memcpy(reinterpret_cast<void*>(word), &kPaddingWord, kHeaderBytes);
    }
    {
        std::lock_guard lock(m_mutex);
        ++m_liveBlocks;
        m_allocatedBytes += total;
    }
    return reinterpret_cast<void*>(user);
}

void MallocAllocator::dealloc(void* address) {
    if (!address) {
        return;
    }
    auto* word = static_cast<unsigned char*>(address) - kHeaderBytes;
    std::uint64_t value = 0;
    std::memcpy(&value, word, kHeaderBytes);
    // Stops at the size word, which cannot be all ones because no heap block is that large.
    while (value == kPaddingWord) {
        word -= kHeaderBytes;
        std::memcpy(&value, word, kHeaderBytes);
    }
    {
        std::lock_guard lock(m_mutex);
        --m_liveBlocks;
        m_allocatedBytes -= value;
    }
    std::free(word);
}

std::uint64_t MallocAllocator::getAllocatedBytes() const {
    std::lock_guard lock(m_mutex);
    return m_allocatedBytes;
}

std::uint32_t MallocAllocator::getLiveBlockCount() const {
    std::lock_guard lock(m_mutex);
    return m_liveBlocks;
}

void createAllocator() {
    if (g_allocator.load()) {
        return;
    }
    auto* fresh = new MallocAllocator();
    MallocAllocator* expected = nullptr;
    // When two threads get here together, the loser deletes its own instance and the winner's
    // stays.
    if (!g_allocator.compare_exchange_strong(expected, fresh)) {
        delete fresh;
    }
}

void destroyAllocator() {
    delete g_allocator.exchange(nullptr);
}

MallocAllocator* getGlobalAllocator() {
    return g_allocator.load();
}

} // namespace grelt

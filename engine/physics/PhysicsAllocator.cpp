#include "engine/physics/PhysicsAllocator.h"

#include <cstddef>
#include <mutex>
#include <new>

#include <LinearMath/btAlignedAllocator.h>

namespace grelt {

namespace {

constexpr std::size_t kBulletAlignment = 16;

// Bullet uses what it is given without looking: a null block would be
// written through (a crash) where a throw unwinds to the frame, which drops
// its work as for any allocation that fails.
void* placed(void* block) {
    if (block == nullptr) throw std::bad_alloc();
    return block;
}

void* bulletAlloc(std::size_t size) { return placed(physicsAllocator().alloc(size, kBulletAlignment)); }

void* bulletAlignedAlloc(std::size_t size, int alignment) {
    return placed(
        physicsAllocator().alloc(size, alignment > 0 ? static_cast<std::size_t>(alignment) : kBulletAlignment));
}

void bulletFree(void* block) { physicsAllocator().dealloc(block); }

}  // namespace

Allocator& physicsAllocator() {
    if (MallocAllocator* global = getGlobalAllocator()) {
        return *global;
    }
    // Never destroyed: Bullet may free into it from static destructors.
    static MallocAllocator* const fallback = new MallocAllocator();
    return *fallback;
}

void installBulletAllocator() {
    static std::once_flag once;
    std::call_once(once, [] {
        btAlignedAllocSetCustom(bulletAlloc, bulletFree);
        btAlignedAllocSetCustomAligned(bulletAlignedAlloc, bulletFree);
    });
}

}  // namespace grelt

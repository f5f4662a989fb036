#include "engine/physics/PhysicsAllocator.h"

#include <cstddef>
#include <mutex>

#include <LinearMath/btAlignedAllocator.h>

namespace grelt {

namespace {

constexpr std::size_t kBulletAlignment = 16;

void* bulletAlloc(std::size_t size) { return physicsAllocator().alloc(size, kBulletAlignment); }

void* bulletAlignedAlloc(std::size_t size, int alignment) {
    return physicsAllocator().alloc(size, alignment > 0 ? static_cast<std::size_t>(alignment) : kBulletAlignment);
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

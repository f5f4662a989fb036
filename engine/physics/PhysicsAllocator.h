#pragma once

#include "engine/core/Allocator.h"

namespace grelt {

// Routes every Bullet allocation (btAlignedAlloc and btAlloc, and so the
// operator new of Bullet's classes) to physicsAllocator(). Bullet's hooks
// are process-wide, and a block must be freed by the allocator that made
// it, so this runs once, at start-up, before anything else uses Bullet;
// later calls do nothing.
void installBulletAllocator();

// The engine's global allocator, or, in tools and tests that run without
// one, a process-lifetime heap allocator. Both free any block either made.
Allocator& physicsAllocator();

}  // namespace grelt

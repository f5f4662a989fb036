/*
 * Checks that Bullet takes its memory from the engine's global allocator, by watching the count of
 * live blocks rise and fall. The engine allocator is created first and then installed in Bullet.
 */
#include "engine/physics/PhysicsAllocator.h"

#include <gtest/gtest.h>

#include <cstdint>

#include <BulletCollision/CollisionShapes/btSphereShape.h>
#include <LinearMath/btAlignedAllocator.h>

namespace grelt {
namespace {

TEST(PhysicsAllocator, BulletAllocationsGoThroughTheEngineAllocator) {
    createAllocator();
    installBulletAllocator();
    installBulletAllocator();  // a second call changes nothing
    MallocAllocator& engine = *getGlobalAllocator();
    EXPECT_EQ(&physicsAllocator(), &engine);
    const std::uint32_t before = engine.getLiveBlockCount();

    void* block = btAlignedAlloc(100, 64);
    ASSERT_NE(block, nullptr);
    // Bullet's requested alignment must survive the detour.
    EXPECT_EQ(reinterpret_cast<std::uintptr_t>(block) % 64, 0u);
    EXPECT_EQ(engine.getLiveBlockCount(), before + 1);
    btAlignedFree(block);

    // Bullet's classes place themselves with btAlignedAlloc too.
    auto* shape = new btSphereShape(1.0f);
    EXPECT_EQ(reinterpret_cast<std::uintptr_t>(shape) % 16, 0u);
    // The first block is already freed, so the shape alone accounts for the one extra.
    EXPECT_EQ(engine.getLiveBlockCount(), before + 1);
    delete shape;
    EXPECT_EQ(engine.getLiveBlockCount(), before);
}

}  // namespace
}  // namespace grelt

#include "game/gameplay/ProjectilePool.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "engine/controller/EngineController.h"
#include "engine/core/Random.h"
#include "engine/world/World.h"
#include "game/app/Geometry.h"
#include "game/app/Events.h"
#include "game/gameplay/HealthComponentProcessor.h"
#include "game/gameplay/WeaponComponentProcessor.h"
#include "tests/game/gameplay/CombatFixture.h"

namespace zorva {
namespace {

using grelt::Entity;
namespace fixture = combat_fixture;

// The test guns' 2 s of lifetime are 60 frames of 1/30 s; whether the 60th or
// the 61st update finds the lifetime at zero is up to the float rounding of
// the frame time, so both count as the whole lifetime.
constexpr int kPoolLifetimeFrames = 60;

void expectWholeLifetime(int frames) {
    EXPECT_GE(frames, kPoolLifetimeFrames);
    EXPECT_LE(frames, kPoolLifetimeFrames + 1);
}

class PoolTest : public ::testing::Test {
protected:
    PoolTest()
        : harness(fixture::options()),
          weapons(harness.processor<WeaponComponentProcessor>()),
          pool(weapons.getProjectilePool()),
          hits(harness.record<events::BulletCollision>()),
          shots(harness.record<events::WeaponShot>()) {}

    // Steps until the pool is empty; the number of frames it took.
    int stepUntilEmpty(int limit) {
        int frames = 0;
        while (pool.size() > 0 && frames < limit) {
            harness.step(1);
            ++frames;
        }
        return frames;
    }

    test::GameplayHarness harness;
    WeaponComponentProcessor& weapons;
    ProjectilePool& pool;
    std::vector<events::BulletCollision>& hits;
    std::vector<events::WeaponShot>& shots;
};

// A world with weapons may be built before the engine has started: its
// pool then has nothing to draw with, and still runs.
TEST(ProjectilePoolWithoutEngine, HasNoRenderersAndStillUpdates) {
    ASSERT_FALSE(grelt::svc().isInitialized());
    grelt::World world;
    ProjectilePool pool(world);
    for (std::int32_t kind = 0; kind < static_cast<std::int32_t>(ProjectilePool::kRenderKinds); ++kind) {
        EXPECT_EQ(pool.getRenderer(kind), nullptr) << kind;
    }
    pool.update(1.0f / 30.0f);
}

TEST_F(PoolTest, AHitFiftyUnitsAwayDamagesOnceAndTheProjectileGoesInThatUpdate) {
    const Entity shooter = harness.spawn(fixture::gunner("test_gun"), {0, 0, 0});
    const Entity target = harness.spawn(fixture::targetShip(100), {0, 0, -50});
    // The projectile is still in the pool while its hit is published, and
    // gone when that same update returns.
    std::vector<std::size_t> poolSizeAtHit;
    EventBus::Subscription watch = harness.bus().subscribe<events::BulletCollision>(
        [this, &poolSizeAtHit](const events::BulletCollision&) { poolSizeAtHit.push_back(pool.size()); });

    ASSERT_TRUE(weapons.fireSlot(shooter, {0, 0, -1}, 0));
    ASSERT_EQ(pool.size(), 1u);
    const Entity projectile = pool.entities()[0];
    int frames = 0;
    while (hits.empty() && frames < 60) {
        harness.step(1);
        ++frames;
    }

    ASSERT_EQ(hits.size(), 1u);
    EXPECT_EQ(poolSizeAtHit, std::vector<std::size_t>{1});
    EXPECT_EQ(pool.size(), 0u);
    EXPECT_FALSE(harness.world().alive(projectile));
    // 100 units a second: about half a second to the ship's nose.
    EXPECT_NEAR(frames, 15, 2);
    const events::BulletCollision& hit = hits[0];
    EXPECT_EQ(hit.target, target);
    EXPECT_EQ(hit.shooter, shooter);
    EXPECT_EQ(hit.damage, 10.0f);
    EXPECT_EQ(hit.impactEffect, grelt::Id(fixture::kImpact));
    EXPECT_LT(glm::length(hit.position - glm::vec3(0, 0, -50)), 3.0f);
    EXPECT_FLOAT_EQ(harness.processor<HealthComponentProcessor>().find(target)->hitPoints, 90.0f);

    harness.step(60);
    EXPECT_EQ(hits.size(), 1u);
    EXPECT_EQ(shots.size(), 1u);
}

// A listener of a hit that destroys the target (as a mission script's does,
// through the world's safe point) and fires again leaves the rest of that
// frame's hits whole; they find the target already gone.
TEST_F(PoolTest, AListenerDestroyingTheTargetAndFiringMidWalkMissesNoHitOfThatFrame) {
    const Entity shooter = harness.spawn(fixture::gunner("test_triple"), {0, 0, 0});
    const Entity target = harness.spawn(fixture::targetShip(100), {0, 0, -50});
    std::vector<bool> targetAliveAtHit;
    EventBus::Subscription watch = harness.bus().subscribe<events::BulletCollision>(
        [this, shooter](const events::BulletCollision& hit) {
            harness.world().destroyWhenSafe(hit.target, true);
            weapons.fireSlot(shooter, {0, 0, -1}, 0);
        });
    EventBus::Subscription seen = harness.bus().subscribe<events::BulletCollision>(
        [this, &targetAliveAtHit](const events::BulletCollision& hit) {
            targetAliveAtHit.push_back(harness.world().alive(hit.target));
        });

    ASSERT_TRUE(weapons.fireSlot(shooter, {0, 0, -1}, 0));
    ASSERT_EQ(pool.size(), 3u);
    const std::vector<Entity> first = pool.entities();
    int frames = 0;
    while (hits.empty() && frames < 60) {
        harness.step(1);
        ++frames;
    }

    ASSERT_EQ(hits.size(), 3u) << "the three projectiles of the shot meet the target in one frame";
    for (const events::BulletCollision& hit : hits) EXPECT_EQ(hit.target, target);
    EXPECT_EQ(targetAliveAtHit, (std::vector<bool>{true, false, false}));
    EXPECT_FALSE(harness.world().alive(target));
    for (const Entity projectile : first) EXPECT_FALSE(harness.world().alive(projectile));
    // The shot fired from the first delivery flies on (the gun then reloads).
    EXPECT_EQ(pool.size(), 3u);
    EXPECT_EQ(shots.size(), 6u);
}

TEST_F(PoolTest, ALifetimeOfZeroEndsAtTheFirstUpdate) {
    const Entity shooter = harness.spawn(fixture::gunner("test_no_lifetime"));
    const std::int32_t entities = harness.world().getEntitiesCount();
    ASSERT_TRUE(weapons.fireSlot(shooter, {0, 0, -1}, 0));
    // The projectile and the quad entity of its look, which goes with it.
    EXPECT_EQ(harness.world().getEntitiesCount(), entities + 2);
    harness.step(1);
    EXPECT_EQ(pool.size(), 0u);
    EXPECT_EQ(harness.world().getEntitiesCount(), entities);
    EXPECT_EQ(shots.size(), 1u);
    EXPECT_TRUE(hits.empty());
}

TEST_F(PoolTest, ProjectilesExpireAfterTheirLifetime) {
    const Entity shooter = harness.spawn(fixture::gunner("test_gun"));
    ASSERT_TRUE(weapons.fireSlot(shooter, {0, 1, 0}, 0));
    harness.step(kPoolLifetimeFrames - 1);
    EXPECT_EQ(pool.size(), 1u);
    harness.step(2);
    EXPECT_EQ(pool.size(), 0u);
}

// Their collision groups let the two projectiles meet ("asteroid" hits
// "asteroid"), but projectiles never hit each other.
TEST_F(PoolTest, TwoProjectilesTouchingMakeNoHit) {
    const Entity left = harness.spawn(fixture::gunner("test_capsule", "asteroid"), {0, 0, 0});
    const Entity right = harness.spawn(fixture::gunner("test_capsule", "asteroid"), {0, 0, -10});
    ASSERT_TRUE(weapons.fireSlot(left, {0, 0, -1}, 0));
    ASSERT_TRUE(weapons.fireSlot(right, {0, 0, 1}, 0));
    ASSERT_EQ(pool.size(), 2u);
    const int frames = stepUntilEmpty(100);
    EXPECT_TRUE(hits.empty());
    expectWholeLifetime(frames);
}

TEST_F(PoolTest, AFilterMissingFromTheSettingsHitsNothing) {
    const Entity shooter = harness.spawn(fixture::gunner("test_gun", "no_such_group"));
    ASSERT_EQ(harness.loaderReports().size(), 1u);
    harness.spawn(fixture::targetShip(), {0, 0, -20});
    ASSERT_TRUE(weapons.fireSlot(shooter, {0, 0, -1}, 0));
    expectWholeLifetime(stepUntilEmpty(100));
    EXPECT_TRUE(hits.empty());
}

TEST_F(PoolTest, WithoutDispersionProjectilesFlyExactlyAlongTheDirection) {
    const Entity shooter = harness.spawn(fixture::gunner("test_gun"), {1, 2, 3});
    ASSERT_TRUE(weapons.fireSlot(shooter, {0, 0, -1}, 0));
    const Entity projectile = pool.entities()[0];
    EXPECT_EQ(harness.position(projectile), glm::vec3(1, 2, 3)) << "one projectile starts at the muzzle";
    // Speed is measured from the first move on: how far the first step takes
    // a new body depends on the physics' own substeps.
    harness.step(1);
    const glm::vec3 started = harness.position(projectile);
    harness.step(2);
    const glm::vec3 moved = harness.position(projectile);
    EXPECT_EQ(started.x, 1.0f);
    EXPECT_EQ(started.y, 2.0f);
    EXPECT_LT(started.z, 3.0f);
    EXPECT_EQ(moved.x, 1.0f);
    EXPECT_EQ(moved.y, 2.0f);
    EXPECT_NEAR(moved.z - started.z, -100.0f * 2 * harness.frameSeconds(), 1e-3f);
}

// A shot of one projectile without dispersion or variation draws exactly two
// unit vectors (spawn offset and deflection axis) from the engine's
// generator, then its quad look one roll angle; a variation draws more.
TEST_F(PoolTest, OnlyTheVariationsInUseDrawRandomNumbers) {
    const Entity steady = harness.spawn(fixture::gunner("test_gun"));
    const Entity wiggly = harness.spawn(fixture::gunner("test_wiggle"));
    const auto nextAfter = [](int unitVectors) {
        grelt::utils::srand(77);
        for (int i = 0; i < unitVectors; ++i) {
            utils::randomUnitVector();
        }
        grelt::utils::randFloatRange(0.0f, 360.0f);
        return grelt::utils::rand();
    };
    grelt::utils::srand(77);
    ASSERT_TRUE(weapons.fireSlot(steady, {0, 0, -1}, 0));
    const int afterSteady = grelt::utils::rand();
    grelt::utils::srand(77);
    ASSERT_TRUE(weapons.fireSlot(wiggly, {0, 0, -1}, 0));
    const int afterWiggly = grelt::utils::rand();
    EXPECT_EQ(afterSteady, nextAfter(2));
    EXPECT_NE(afterWiggly, nextAfter(2));
}

TEST_F(PoolTest, VariationStaysWithinItsShare) {
    const Entity shooter = harness.spawn(fixture::gunner("test_wiggle"));
    std::vector<Entity> projectiles;
    for (int i = 0; i < 20; ++i) {
        ASSERT_TRUE(weapons.fireSlot(shooter, {1, 0, 0}, 0));
        projectiles.push_back(pool.entities().back());
        weapons.getWeapon(shooter, 0)->update(1.0f);
    }
    harness.step(1);
    std::vector<float> started;
    for (Entity projectile : projectiles) {
        started.push_back(harness.position(projectile).x);
    }
    harness.step(1);
    float slowest = 1e9f;
    float fastest = 0.0f;
    for (std::size_t i = 0; i < projectiles.size(); ++i) {
        const float speed = (harness.position(projectiles[i]).x - started[i]) / harness.frameSeconds();
        slowest = std::min(slowest, speed);
        fastest = std::max(fastest, speed);
    }
    EXPECT_GE(slowest, 90.0f - 0.01f);
    EXPECT_LE(fastest, 110.0f + 0.01f);
    EXPECT_GT(fastest - slowest, 1.0f) << "the speeds do vary";
    // Lifetimes of 1.8 s to 2.2 s: all gone after 67 frames, some before 60.
    harness.step(57);
    EXPECT_LT(pool.size(), projectiles.size());
    harness.step(8);
    EXPECT_EQ(pool.size(), 0u);
}

TEST_F(PoolTest, DispersionDeflectsSidewaysWithinItsLimit) {
    const Entity shooter = harness.spawn(fixture::gunner("test_scatter"));
    std::vector<Entity> projectiles;
    for (int i = 0; i < 20; ++i) {
        ASSERT_TRUE(weapons.fireSlot(shooter, {0, 0, -1}, 0));
        projectiles.push_back(pool.entities().back());
        weapons.getWeapon(shooter, 0)->update(1.0f);
    }
    harness.step(1);
    float widest = 0.0f;
    for (Entity projectile : projectiles) {
        const glm::vec3 p = harness.position(projectile);
        const float sideways = std::sqrt(p.x * p.x + p.y * p.y) / -p.z;
        widest = std::max(widest, sideways);
    }
    // The deflection is at most 0.2 times a unit cross product.
    EXPECT_LE(widest, 0.2f + 1e-4f);
    EXPECT_GT(widest, 0.0f);
}

} // namespace
} // namespace zorva

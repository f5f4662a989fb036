#include "game/gameplay/ProjectilePool.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "engine/controller/EngineController.h"
#include "engine/core/Random.h"
#include "engine/physics/PhysicsComponentProcessor.h"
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

// A bolt meets a ship in the frame it reaches it, at 20, 30, 60 or 144 frames
// a second, also when it flies 10 units in one physics substep, more than
// three times the ship's length (a slow one spends two substeps in the ship,
// which a frame of three substeps could step past unseen).
TEST(ProjectilePoolAtAnyFrameRate, ABoltHitsAShipInTheFrameItReachesIt) {
    struct Case {
        const char* gun;
        float speed;
    };
    for (const int fps : {20, 30, 60, 144}) {
        test::GameplayHarness harness(fixture::options(1.0f / static_cast<float>(fps)));
        auto& weapons = harness.processor<WeaponComponentProcessor>();
        auto& hits = harness.record<events::BulletCollision>();
        for (const Case c : {Case{"test_gun", 100.0f}, Case{"test_fast", 600.0f}}) {
            SCOPED_TRACE(testing::Message() << fps << " frames a second, " << c.gun);
            hits.clear();
            const Entity shooter = harness.spawn(fixture::gunner(c.gun), {0, 0, 0});
            const Entity target = harness.spawn(fixture::targetShip(1000), {0, 0, -60});
            ASSERT_TRUE(weapons.fireSlot(shooter, {0, 0, -1}, 0));
            int frames = 0;
            while (hits.empty() && frames < 3 * fps) {
                harness.step(1);
                ++frames;
            }
            ASSERT_EQ(hits.size(), 1u);
            EXPECT_EQ(hits[0].target, target);
            EXPECT_NEAR(hits[0].position.z, -60.0f, 1.6f) << "on the ship";
            // Its nose is 58.5 units away (the bolt starts up to 2 ahead of
            // the muzzle: its look's length and its radius); the first
            // substep comes with the frame after the shot.
            const float seconds = static_cast<float>(frames) * harness.frameSeconds();
            const float reached = 58.5f / c.speed;
            EXPECT_GE(seconds, reached - 2.0f / c.speed);
            EXPECT_LE(seconds, reached + harness.frameSeconds() + grelt::PhysicsComponentProcessor::kFixedTimeStep);
            harness.step(fps);
            EXPECT_EQ(hits.size(), 1u) << "one hit only";
            harness.world().destroy(shooter);
            harness.world().destroy(target);
        }
    }
}

// A bolt flies for its lifetime counted in physics time: as far at any frame
// rate. The test gun's bolt lives 2 s at 100 units a second.
TEST(ProjectilePoolAtAnyFrameRate, ABoltReachesAsFarAtAnyFrameRate) {
    for (const int fps : {20, 30, 60, 144}) {
        SCOPED_TRACE(testing::Message() << fps << " frames a second");
        test::GameplayHarness harness(fixture::options(1.0f / static_cast<float>(fps)));
        auto& weapons = harness.processor<WeaponComponentProcessor>();
        const auto& hits = harness.record<events::BulletCollision>();
        const Entity near = harness.spawn(fixture::gunner("test_gun"), {0, 0, 0});
        const Entity far = harness.spawn(fixture::gunner("test_gun"), {10, 0, 0});
        // Noses 197.5 and 202.5 units away.
        const Entity within = harness.spawn(fixture::targetShip(1000), {0, 0, -199});
        harness.spawn(fixture::targetShip(1000), {10, 0, 204});
        ASSERT_TRUE(weapons.fireSlot(near, {0, 0, -1}, 0));
        ASSERT_TRUE(weapons.fireSlot(far, {0, 0, 1}, 0));
        harness.step(3 * fps);
        ASSERT_EQ(hits.size(), 1u);
        EXPECT_EQ(hits[0].target, within);
    }
}

// A listener of a hit that destroys the target (as a mission script's does,
// through the world's safe point) and fires again leaves the rest of that
// frame's hits whole; they find the target already gone.
TEST_F(PoolTest, AListenerDestroyingTheTargetAndFiringMidWalkMissesNoHitOfThatFrame) {
    const Entity shooter = harness.spawn(fixture::gunner("test_triple"), {0, 0, 0});
    const Entity target = harness.spawn(fixture::targetShip(100), {0, 0, -50});
    std::vector<bool> targetAliveAtHit;
    bool refired = false;
    // Subscribed first, so it hears each hit before the listener below.
    EventBus::Subscription seen = harness.bus().subscribe<events::BulletCollision>(
        [this, &targetAliveAtHit](const events::BulletCollision& hit) {
            targetAliveAtHit.push_back(harness.world().alive(hit.target));
        });
    EventBus::Subscription watch = harness.bus().subscribe<events::BulletCollision>(
        [this, shooter, &refired](const events::BulletCollision& hit) {
            harness.world().destroyWhenSafe(hit.target, true);
            if (refired) return;
            // Whatever is left of the reload.
            weapons.getWeapon(shooter, 0)->update(1.0f);
            refired = weapons.fireSlot(shooter, {0, 0, -1}, 0);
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
    // The shot fired from the first delivery flies on.
    EXPECT_TRUE(refired);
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

/*
 * Checks projectile guns through the weapon component: when they fire, what a shot emits, where
 * they aim and which values an upgrade level picks. Tests spawn a shooter with a named gun, fire
 * it directly or through its slot, and read the outcome from the return value, the recorded
 * WeaponShot events and a sound counter. Reload time passes only where a test calls update on the
 * gun, since none of them steps the harness. Recorded events and sound counts build up during a
 * test, so they are cleared or compared with a running or earlier total.
 */
#include "game/gameplay/ProjectileWeapon.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include <BulletDynamics/Dynamics/btRigidBody.h>
#include <glm/geometric.hpp>

#include "engine/physics/PhysicsComponentProcessor.h"
#include "game/app/Events.h"
#include "game/gameplay/WeaponComponentProcessor.h"
#include "tests/game/gameplay/CombatFixture.h"

namespace zorva {
namespace {

using grelt::Entity;
namespace fixture = combat_fixture;

class GunTest : public ::testing::Test {
protected:
    // The event record is requested here, before a gun can fire, so a test sees its shots from the
    // first one on.
    GunTest()
        : harness(fixture::options()),
          weapons(harness.processor<WeaponComponentProcessor>()),
          shots(harness.record<events::WeaponShot>()) {}

    // Looks up slot 0 anew at each call, so after setWeapon it yields the gun that is in the slot
    // now.
    IWeapon& gunOf(Entity entity) {
        IWeapon* gun = weapons.getWeapon(entity, 0);
        EXPECT_NE(gun, nullptr);
        return *gun;
    }

    // Must stay the first member: the two references below are initialised from it and point into
    // what it owns.
    test::GameplayHarness harness;
    WeaponComponentProcessor& weapons;
    // Holds one entry per projectile, not per trigger pull: a gun with three projectiles adds
    // three entries for one shot.
    std::vector<events::WeaponShot>& shots;
};

struct ReloadCase {
    // Update time passed to the gun before this attempt.
    float waited;
    bool fires;
};

// One gun goes through the whole table, so each row depends on the rows before it. The waits are
// binary fractions that add up without rounding: 0.25 + 0.125 + 0.125 is exactly 0.5 and fires,
// while 0.375 is refused. After the wait of 1 s the gun fires once and refuses the next attempt,
// so a long pause does not save up a second shot.
TEST_F(GunTest, RefusesToFireUntilTheShotIntervalHasPassed) {
    // Half a second between shots.
    const ReloadCase attempts[] = {
        {0.0f, true},    {0.0f, false},  {0.25f, false}, {0.125f, false}, {0.125f, true},
        {0.375f, false}, {0.125f, true}, {1.0f, true},   {0.0f, false},   {10.0f, true},
    };
    const Entity shooter = harness.spawn(fixture::gunner("test_gun"));
    IWeapon& gun = gunOf(shooter);
    std::size_t expectedShots = 0;
    for (std::size_t i = 0; i < std::size(attempts); ++i) {
        SCOPED_TRACE(testing::Message() << "attempt " << i);
        // The first update passes 0 s, which shows that a new gun is ready without waiting.
        gun.update(attempts[i].waited);
        EXPECT_EQ(gun.fire({0, 0, 0}, {0, 0, -1}), attempts[i].fires);
        expectedShots += attempts[i].fires ? 1 : 0;
        EXPECT_EQ(shots.size(), expectedShots) << "a refused shot leaves no trace";
    }
}

// Held down for 11 s, a gun of 0.22 s between shots fires 50 times at any
// frame rate: a reload that ends inside a frame leaves the rest of it owed
// (at 20 frames a second a gun that waited for the next whole frame would
// fire every 0.25 s, 44 times).
TEST_F(GunTest, HeldDownItFiresEveryIntervalOnAverageAtAnyFrameRate) {
    for (const int fps : {20, 30, 60, 144}) {
        // A new shooter for each frame rate keeps the reload left over from one run out of the
        // next.
        const Entity shooter = harness.spawn(fixture::gunner("test_quick"));
        IWeapon& gun = gunOf(shooter);
        int fired = 0;
        for (int frame = 0; frame < 11 * fps; ++frame) {
            // Firing before the update puts the first shot at time 0. Shots are then due at 0,
            // 0.22, and so on up to 10.78 s, which makes 50; the next would fall at 11 s, just
            // past the end.
            fired += gun.fire({0, 0, 0}, {0, 0, -1}) ? 1 : 0;
            gun.update(1.0f / static_cast<float>(fps));
        }
        // The margin of one covers a shot at either end that shifts by a frame or by float
        // rounding.
        EXPECT_NEAR(fired, 50, 1) << fps << " frames a second";
    }
}

struct VolleyCase {
    const char* gun;
    std::size_t projectiles;
    int sounds;
    // The furthest a projectile may start from the muzzle.
    float spread;
};

TEST_F(GunTest, ProjectilesPerShot) {
    const VolleyCase cases[] = {
        {"test_gun", 1, 1, 0.0f},
        {"test_triple", 3, 1, 0.05f},
        {"test_empty_shot", 0, 0, 0.0f},
    };
    const glm::vec3 muzzle(4, 5, 6);
    for (const VolleyCase& c : cases) {
        SCOPED_TRACE(c.gun);
        const Entity shooter = harness.spawn(fixture::gunner(c.gun), muzzle);
        // Drops the events of the previous gun, so that the size below counts this shot alone.
        shots.clear();
        // The sound counter is not reset between cases, so only the difference belongs to this
        // shot.
        const int soundsBefore = harness.soundCount(fixture::kSingleSound);
        EXPECT_TRUE(weapons.fireSlot(shooter, {0, 0, -1}, 0)) << "a shot of no projectiles still counts as fired";
        ASSERT_EQ(shots.size(), c.projectiles);
        EXPECT_EQ(harness.soundCount(fixture::kSingleSound) - soundsBefore, c.sounds);
        for (const events::WeaponShot& shot : shots) {
            EXPECT_EQ(shot.shooter, shooter);
            EXPECT_LE(glm::length(shot.position - muzzle), c.spread + 1e-5f);
        }
        // No update has run since the first shot, so even the gun without projectiles must refuse
        // here.
        EXPECT_FALSE(weapons.fireSlot(shooter, {0, 0, -1}, 0)) << "and it reloads";
    }
}

TEST_F(GunTest, EachWeaponCyclesThroughItsLooksShotSounds) {
    const Entity first = harness.spawn(fixture::gunner("test_two_sounds"));
    const Entity second = harness.spawn(fixture::gunner("test_two_sounds"));
    for (int i = 0; i < 3; ++i) {
        ASSERT_TRUE(weapons.fireSlot(first, {0, 0, -1}, 0));
        // Lets the reload end; without it the next fireSlot would be refused and the test would
        // stop.
        gunOf(first).update(1.0f);
    }
    // If both guns shared one cycle, this fourth shot would play sound 2 and the counts would be 2
    // and 2 instead of 3 and 1.
    ASSERT_TRUE(weapons.fireSlot(second, {0, 0, -1}, 0));
    // First: sounds 1, 2, 1; second starts its own cycle at 1.
    EXPECT_EQ(harness.soundCount(fixture::kFirstOfTwoSounds), 3);
    EXPECT_EQ(harness.soundCount(fixture::kSecondOfTwoSounds), 1);
}

// Leading with the flight time refined three times lands on the intercept
// of a target flying at constant velocity.
TEST_F(GunTest, LeadsATargetAtConstantVelocity) {
    const Entity shooter = harness.spawn(fixture::gunner("test_gun"));
    const Entity target = harness.spawn(fixture::targetShip(), {0, 0, -50});
    btRigidBody* body = harness.world().physics<grelt::PhysicsComponentProcessor>().getBody(target);
    ASSERT_NE(body, nullptr);
    // The velocity is set on the body and no physics step follows, so the target is still at (0,
    // 0, -50) when the gun aims.
    body->setLinearVelocity(btVector3(10, 0, 0));
    // |(0, 0, -50) + (10, 0, 0) t| = 100 t.
    const float t = std::sqrt(2500.0f / 9900.0f);
    const glm::vec3 intercept(10.0f * t, 0.0f, -50.0f);
    const glm::vec3 aim = gunOf(shooter).getAimDirection({0, 0, 0}, target);
    EXPECT_NEAR(glm::length(aim), 1.0f, 1e-5f);
    EXPECT_GT(glm::dot(aim, glm::normalize(intercept)), std::cos(1e-4f));
}

TEST_F(GunTest, AimWithoutABodyOrWithoutSpeed) {
    const Entity still = harness.spawn(fixture::gunner("test_still"));
    const Entity gun = harness.spawn(fixture::gunner("test_gun"));
    const Entity bodiless = harness.spawn(R"({"components": []})", {0, 30, 0});
    const Entity ship = harness.spawn(fixture::targetShip(), {0, 0, -50});
    harness.world().physics<grelt::PhysicsComponentProcessor>().getBody(ship)->setLinearVelocity(btVector3(10, 0, 0));
    // Away from the origin, so that the direction to a point differs from the point's own
    // position: (0, 30, 0) is seen along (0, 30, -20).
    const glm::vec3 muzzle(0, 0, 20);
    const glm::vec3 direct = gunOf(gun).getAimDirection(muzzle, bodiless);
    EXPECT_LT(glm::length(direct - glm::normalize(glm::vec3(0, 30, -20))), 1e-6f)
        << "a target without a body is aimed at directly";
    // The ship at (0, 0, -50) lies on the same line as the origin, so this direction fits both.
    // The next check tells them apart: from a muzzle at the origin, aiming at the ship would give
    // (0, 0, -1), not zero.
    EXPECT_EQ(gunOf(still).getAimDirection(muzzle, ship), glm::vec3(0, 0, -1))
        << "projectiles without speed are aimed at the world origin";
    // Callers can get a zero vector here, so the result is not of unit length in every case.
    EXPECT_EQ(gunOf(still).getAimDirection({0, 0, 0}, ship), glm::vec3(0.0f))
        << "an aim point at the muzzle has no direction";
    EXPECT_EQ(gunOf(gun).getProjectileSpeed(), 100.0f);
    EXPECT_EQ(gunOf(gun).getLockOnDistance(), 150.0f);
}

// Levels count from 0, so level 3 takes the fourth element. The same slot is refilled for each
// level, which also shows that no value of the previous level remains.
TEST_F(GunTest, UpgradeLevelsPickTheirElementOfEachUpgradeList) {
    struct Level {
        std::int32_t level;
        float damage;
        float interval;
        float dispersion;
    };
    // pixel_gun: damage [4, 10, 12.5, 15], shotInterval [0.25, 0.23, 0.21, 0.2],
    // dispersion [0.02, 0.018, 0.015, 0.012].
    const Level levels[] = {{0, 4.0f, 0.25f, 0.02f}, {1, 10.0f, 0.23f, 0.018f}, {3, 15.0f, 0.2f, 0.012f}};
    const Entity ship = harness.spawn(R"({"components": [{"type": "weapon", "data": {"slots": [{}]}}]})");
    for (const Level& level : levels) {
        SCOPED_TRACE(level.level);
        ASSERT_TRUE(weapons.setWeapon(ship, grelt::Id("pixel_gun"), 0, grelt::Id("player_bullet"), level.level));
        // The description is read through the concrete type; the cast to a reference throws if the
        // slot holds another kind of weapon.
        const auto& gun = dynamic_cast<const ProjectileWeapon&>(gunOf(ship));
        EXPECT_FLOAT_EQ(gun.getDescription().bulletDamage, level.damage);
        EXPECT_FLOAT_EQ(gun.getDescription().shotInterval, level.interval);
        EXPECT_FLOAT_EQ(gun.getDescription().dispersion, level.dispersion);
    }
}

} // namespace
} // namespace zorva

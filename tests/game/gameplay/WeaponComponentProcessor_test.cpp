/*
 * Checks the weapon slots of entities: loading them from JSON, where they sit in the world, how
 * they aim and fire, and how weapons are swapped or removed. Most tests spawn ships in the
 * harness, call the weapon processor directly and read the outcome from its getters or from the
 * lists of shots and bullet hits. Shots are there as soon as the firing call returns, while hits
 * need frames to be stepped. A large part covers bad input, which has to be refused without harm
 * to the other slots or the rest of the entity.
 */
#include "game/gameplay/WeaponComponentProcessor.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include <BulletDynamics/Dynamics/btRigidBody.h>
#include <glm/geometric.hpp>

#include "engine/physics/PhysicsComponentProcessor.h"
#include "game/app/Events.h"
#include "game/gameplay/HealthComponentProcessor.h"
#include "game/gameplay/LaserWeapon.h"
#include "tests/game/gameplay/CombatFixture.h"

namespace zorva {
namespace {

using grelt::Entity;
namespace fixture = combat_fixture;

class WeaponsTest : public ::testing::Test {
protected:
    // Recording starts here, before a test can spawn or fire, so the lists cover the test from its
    // beginning.
    WeaponsTest()
        : harness(fixture::options()),
          weapons(harness.processor<WeaponComponentProcessor>()),
          hits(harness.record<events::BulletCollision>()),
          shots(harness.record<events::WeaponShot>()) {}

    static void expectNear(const glm::vec3& actual, const glm::vec3& expected, float tolerance) {
        EXPECT_LT(glm::length(actual - expected), tolerance)
            << "(" << actual.x << ", " << actual.y << ", " << actual.z << ") instead of (" << expected.x << ", "
            << expected.y << ", " << expected.z << ")";
    }

    void setVelocity(Entity entity, const glm::vec3& velocity) {
        // A failed ASSERT leaves only this helper and not the calling test, which would go on with
        // the target standing still.
        btRigidBody* body = harness.world().physics<grelt::PhysicsComponentProcessor>().getBody(entity);
        ASSERT_NE(body, nullptr);
        body->setLinearVelocity(btVector3(velocity.x, velocity.y, velocity.z));
    }

    // Must stay the first member: the references below are bound to things inside the harness, and
    // members are initialised in the order of their declaration.
    test::GameplayHarness harness;
    WeaponComponentProcessor& weapons;
    std::vector<events::BulletCollision>& hits;
    std::vector<events::WeaponShot>& shots;
};

// Three mounts: an armed one, an empty one and an armed one without a
// position, on a ship at (10, 0, 0) turned 90 degrees about Y (its local
// +X is world -Z).
constexpr const char* kThreeMounts = R"({"components": [{"type": "weapon", "data": {"slots": [
    {"position": [1, 0, 0], "gun": "test_gun", "collision_filter": "player_bullet"},
    {"position": [0, 1, 0]},
    {"gun": "pixel_gun", "collision_filter": "enemy_bullet"}]}}]})";

TEST_F(WeaponsTest, SlotsKeepTheirOrderAndMountPoints) {
    const Entity ship = harness.spawn(kThreeMounts, {10, 0, 0}, {0, 90, 0});
    ASSERT_TRUE(weapons.has(ship));
    // Counts armed slots only, so three mounts with one empty give 2.
    EXPECT_EQ(weapons.getWeaponsCount(ship), 2);
    // The offset turns with the ship: (1, 0, 0) turned by 90 degrees about Y is (0, 0, -1), and
    // added to (10, 0, 0) it gives (10, 0, -1). The second offset lies on the axis of rotation and
    // stays as it is.
    expectNear(weapons.getSlotPosition(ship, 0), {10, 0, -1}, 1e-5f);
    expectNear(weapons.getSlotPosition(ship, 1), {10, 1, 0}, 1e-5f);
    expectNear(weapons.getSlotPosition(ship, 2), {10, 0, 0}, 1e-5f);
    EXPECT_EQ(weapons.getWeapon(ship, 1), nullptr);
    // (150 + 180) / 2 = 165; counting the empty mount as a third slot would give 110.
    EXPECT_FLOAT_EQ(weapons.getLockOnDistance(ship), (150.0f + 180.0f) / 2) << "the mean over armed slots";
    const float gunReach = weapons.getWeapon(ship, 0)->getReach();
    const float pixelReach = weapons.getWeapon(ship, 2)->getReach();
    EXPECT_FLOAT_EQ(gunReach, 100.0f * 2.0f) << "its bolts' speed times their lifetime";
    // The component reaches only as far as its shortest weapon, so at this distance no armed slot
    // falls short.
    EXPECT_FLOAT_EQ(weapons.getReach(ship), std::min(gunReach, pixelReach)) << "how far every armed slot gets";
    auto* physics = &harness.world().physics<grelt::PhysicsComponentProcessor>();
    const grelt::CollisionGroup* enemyBullets = physics->findCollisionGroup(grelt::Id("enemy_bullet"));
    ASSERT_NE(enemyBullets, nullptr);
    EXPECT_EQ(weapons.getSlotCollisionFilter(ship, 2)->group, enemyBullets->group);
    EXPECT_EQ(weapons.getSlotCollisionFilter(ship, 2)->mask, enemyBullets->mask);
    EXPECT_EQ(weapons.getSlotCollisionFilter(ship, 1)->mask, 0) << "an empty mount has no filter";

    weapons.fire(ship, {0, 0, -1});
    ASSERT_EQ(shots.size(), 2u);
    expectNear(shots[0].position, {10, 0, -1}, 1e-5f);
    expectNear(shots[1].position, {10, 0, 0}, 1e-5f);
    // No frame has passed since the volley above, so the slot cannot have reloaded.
    EXPECT_FALSE(weapons.fireSlot(ship, {0, 0, -1}, 0)) << "reloading";
    EXPECT_FALSE(weapons.fireSlot(ship, {0, 0, -1}, 1)) << "empty";
}

// An empty slot list and a missing one both load as a component with nothing in it. Mean and
// minimum over no weapons have to come out as 0, and firing must simply do nothing.
TEST_F(WeaponsTest, AComponentWithoutSlotsDoesNothing) {
    const Entity ship = harness.spawn(R"({"components": [{"type": "weapon", "data": {"slots": []}}]})");
    const Entity bare = harness.spawn(R"({"components": [{"type": "weapon", "data": {}}]})");
    const Entity target = harness.spawn(fixture::targetShip(), {0, 0, -10});
    for (const Entity entity : {ship, bare}) {
        ASSERT_TRUE(weapons.has(entity));
        weapons.fire(entity, {0, 0, -1});
        weapons.fireAtTarget(entity, target);
        EXPECT_EQ(weapons.getWeaponsCount(entity), 0);
        EXPECT_EQ(weapons.getLockOnDistance(entity), 0.0f);
        EXPECT_EQ(weapons.getReach(entity), 0.0f);
        // Without a weapon there is no projectile speed to lead with, and the answer is the zero
        // vector, not the target's place at (0, 0, -10).
        EXPECT_EQ(weapons.getAimPoint(entity, target), glm::vec3(0.0f));
    }
    EXPECT_TRUE(shots.empty());
}

// Two refinements of the flight time from the shooter's origin come within
// a few hundredths of the exact intercept at a tenth of the projectile
// speed.
TEST_F(WeaponsTest, TheAimPointLeadsAMovingTarget) {
    const Entity shooter = harness.spawn(fixture::gunner("test_gun"));
    const Entity target = harness.spawn(fixture::targetShip(), {0, 0, -50});
    setVelocity(target, {10, 0, 0});
    // The exact intercept: the bolt covers 100 * t while the target, 50 away, moves 10 * t
    // sideways, so (100t)^2 = 50^2 + (10t)^2 and t^2 = 2500 / 9900. That makes t about 0.5025 and
    // the aim point about 5.03 to the side.
    const float t = std::sqrt(2500.0f / 9900.0f);
    expectNear(weapons.getAimPoint(shooter, target), {10.0f * t, 0.0f, -50.0f}, 0.02f);

    // An entity without components has no velocity to lead, so the aim point is exactly where it
    // stands.
    const Entity parked = harness.spawn(R"({"components": []})", {3, 4, 5});
    expectNear(weapons.getAimPoint(shooter, parked), {3, 4, 5}, 1e-6f);
}

// Leading is what makes the hit: the same target crossing at 10 units a
// second is missed by a shot at where it is.
TEST_F(WeaponsTest, ShotsAtACrossingTargetHitOnlyWhenLed) {
    struct Case {
        bool led;
        std::size_t hits;
    };
    for (const Case c : {Case{true, 1}, Case{false, 0}}) {
        SCOPED_TRACE(c.led ? "led" : "straight");
        // The list belongs to the harness and still holds the hit of the case before.
        hits.clear();
        const Entity shooter = harness.spawn(fixture::gunner("test_gun"), {0, 0, 0});
        // At 10 units a second the target needs half a second from x = -5 to x = 0, about as long
        // as a bolt of speed 100 needs for the 50 units. The led shot therefore goes almost
        // straight ahead, and the straight one arrives at x = -5 when the target is 5 units
        // further on.
        const Entity target = harness.spawn(fixture::targetShip(), {-5, 0, -50});
        setVelocity(target, {10, 0, 0});
        if (c.led) {
            ASSERT_TRUE(weapons.fireSlotAtTarget(shooter, target, 0));
        } else {
            // The shooter stands at the origin, so the target's position is also the direction to
            // it.
            ASSERT_TRUE(weapons.fireSlot(shooter, glm::normalize(harness.position(target)), 0));
        }
        harness.step(60);
        ASSERT_EQ(hits.size(), c.hits);
        if (c.hits > 0) {
            EXPECT_EQ(hits[0].target, target);
        }
        // Both ships go before the next case, which puts a new pair in the same places.
        harness.world().destroy(target);
        harness.world().destroy(shooter);
    }
}

TEST_F(WeaponsTest, SettingAWeaponReplacesTheSlotsAndKeepsAKnownFilter) {
    const Entity ship = harness.spawn(R"({"components": [{"type": "weapon", "data": {"slots": [{}, {}]}}]})");
    const auto* physics = &harness.world().physics<grelt::PhysicsComponentProcessor>();
    // Copied by value, so the comparison further down does not depend on the pointer staying
    // valid.
    const grelt::CollisionGroup playerBullets = *physics->findCollisionGroup(grelt::Id("player_bullet"));
    ASSERT_TRUE(weapons.setWeapon(ship, grelt::Id("test_gun"), 1, grelt::Id("player_bullet"), 0));
    IWeapon* first = weapons.getWeapon(ship, 1);
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(weapons.getWeapon(ship, 0), nullptr);

    // Only the filter is unknown: the new weapon is still mounted and takes over the filter of the
    // slot.
    ASSERT_TRUE(weapons.setWeapon(ship, grelt::Id("test_triple"), 1, grelt::Id("no_such_group"), 0));
    EXPECT_NE(weapons.getWeapon(ship, 1), first);
    EXPECT_EQ(weapons.getSlotCollisionFilter(ship, 1)->group, playerBullets.group) << "an unknown filter keeps the old";
    EXPECT_EQ(weapons.getSlotCollisionFilter(ship, 1)->mask, playerBullets.mask);

    // A laser replaces the gun; missile launchers are no weapons of the
    // component, so they empty the slot like an unknown id.
    ASSERT_TRUE(weapons.setWeapon(ship, grelt::Id("laser_red"), 1, grelt::Id("player_bullet"), 0));
    ASSERT_NE(dynamic_cast<LaserWeapon*>(weapons.getWeapon(ship, 1)), nullptr);
    EXPECT_TRUE(weapons.fireSlot(ship, {0, 0, -1}, 1));
    for (const char* other : {"missile_launcher_swarm_1", "no_such_weapon"}) {
        SCOPED_TRACE(other);
        // The slot is armed anew in each round, so that finding it empty afterwards is the work of
        // the next call and not left over from the round before.
        ASSERT_TRUE(weapons.setWeapon(ship, grelt::Id("test_gun"), 1, grelt::Id("player_bullet"), 0));
        // The result is true although the slot ends up empty: it says that the slot exists, not
        // that a weapon was made. A caller who needs to know that has to ask getWeapon.
        ASSERT_TRUE(weapons.setWeapon(ship, grelt::Id(other), 1, grelt::Id("player_bullet"), 0));
        EXPECT_EQ(weapons.getWeapon(ship, 1), nullptr);
        EXPECT_FALSE(weapons.fireSlot(ship, {0, 0, -1}, 1));
    }

    ASSERT_TRUE(weapons.setWeapon(ship, grelt::Id("test_gun"), 0, grelt::Id("player_bullet"), 0));
    weapons.removeWeapon(ship, 0);
    // Slot 1 was left empty by the last round above, so with slot 0 removed none is armed.
    EXPECT_EQ(weapons.getWeaponsCount(ship), 0);
}

// Slot indices past an entity's mounts, and entities without the
// component, are refused without touching anything.
TEST_F(WeaponsTest, SlotIndicesOutOfRangeAreRefused) {
    const Entity ship = harness.spawn(fixture::gunner("test_gun"), {7, 0, 0});
    const Entity unarmed = harness.spawn(R"({"components": []})", {0, 9, 0});
    const Entity target = harness.spawn(fixture::targetShip(), {0, 0, -10});
    struct Probe {
        Entity entity;
        std::int32_t slot;
    };
    // The ship has a single slot, so index 1 is the first one past the end. The last probe has a
    // valid index but no component to look it up in.
    for (const Probe probe : {Probe{ship, 1}, Probe{ship, -1}, Probe{ship, 1000000}, Probe{unarmed, 0}}) {
        SCOPED_TRACE(testing::Message() << "slot " << probe.slot);
        // Cast to std::size_t, -1 becomes a huge index, so the upper bound check has to catch it
        // here, while the signed calls below see a negative number.
        EXPECT_FALSE(weapons.setWeapon(probe.entity, grelt::Id("test_gun"), static_cast<std::size_t>(probe.slot),
                                       grelt::Id("player_bullet"), 0));
        weapons.removeWeapon(probe.entity, static_cast<std::size_t>(probe.slot));
        EXPECT_FALSE(weapons.fireSlot(probe.entity, {0, 0, -1}, probe.slot));
        EXPECT_FALSE(weapons.fireSlotAtTarget(probe.entity, target, probe.slot));
        EXPECT_EQ(weapons.getWeapon(probe.entity, probe.slot), nullptr);
        EXPECT_EQ(weapons.getSlotCollisionFilter(probe.entity, probe.slot), nullptr);
        EXPECT_EQ(weapons.getSlotPosition(probe.entity, probe.slot), harness.position(probe.entity))
            << "a missing slot answers the entity's origin";
    }
    weapons.fire(unarmed, {0, 0, -1});
    EXPECT_TRUE(shots.empty());
    EXPECT_EQ(weapons.getWeaponsCount(ship), 1) << "the real slot is untouched";
}

// One component text and what is expected of it. A refused component has no armed entries, and
// then only the check for a missing slot 0 applies.
struct LoadCase {
    const char* name;
    const char* data;
    bool loaded;
    // Armed slots, in order.
    std::vector<bool> armed;
    std::size_t reports;
};

TEST_F(WeaponsTest, LoaderTakesWhatItCanAndReportsTheRest) {
    // Wrong structure, such as a slot that is no object or a position of two numbers, refuses the
    // whole component. A wrong gun costs only its own slot, and an unknown filter not even that:
    // the slot is armed and the fault reported. A gun without a filter goes further: the good slot
    // after it has no weapon either, and there is still just one report.
    const LoadCase cases[] = {
        {"good", R"({"slots": [{"gun": "test_gun", "collision_filter": "player_bullet"}, {}]})", true, {true, false}, 0},
        {"not an object", R"("test_gun")", false, {}, 1},
        {"slots not an array", R"({"slots": {"gun": "test_gun"}})", false, {}, 1},
        {"a slot not an object", R"({"slots": [{}, 3]})", false, {}, 1},
        {"position of two numbers", R"({"slots": [{"position": [1, 2]}]})", false, {}, 1},
        {"position of text", R"({"slots": [{"position": ["1", "2", "3"]}]})", false, {}, 1},
        {"unknown weapon name", R"({"slots": [{"gun": "no_such_gun", "collision_filter": "player_bullet"},
                                              {"gun": "test_gun", "collision_filter": "player_bullet"}]})",
         true, {false, true}, 1},
        {"gun without a filter", R"({"slots": [{"gun": "test_gun", "collision_filter": "player_bullet"},
                                               {"gun": "test_gun"},
                                               {"gun": "test_gun", "collision_filter": "player_bullet"}]})",
         true, {true, false, false}, 1},
        {"gun not a text", R"({"slots": [{"gun": 7, "collision_filter": "player_bullet"}]})", true, {false}, 1},
        {"unknown filter", R"({"slots": [{"gun": "test_gun", "collision_filter": "nowhere"}]})", true, {true}, 1},
    };
    for (const LoadCase& c : cases) {
        SCOPED_TRACE(c.name);
        // Reports pile up across spawns, so they are cleared to count those of this case alone.
        harness.loaderReports().clear();
        const Entity entity = harness.spawn(
            std::string(R"({"components": [{"type": "health", "data": {"hp": 5}}, {"type": "weapon", "data": )") +
            c.data + "}]}");
        ASSERT_TRUE(entity.isValid()) << "the entity loads without what was refused";
        // The health component shares the entity with the weapon, so it shows that a refused
        // component leaves its neighbour in place.
        EXPECT_TRUE(harness.processor<HealthComponentProcessor>().has(entity));
        ASSERT_EQ(weapons.has(entity), c.loaded);
        for (std::size_t i = 0; i < c.armed.size(); ++i) {
            EXPECT_EQ(weapons.getWeapon(entity, static_cast<std::int32_t>(i)) != nullptr, c.armed[i]) << "slot " << i;
        }
        // The slot after the last expected one must have no weapon.
        EXPECT_EQ(weapons.getWeapon(entity, static_cast<std::int32_t>(c.armed.size())), nullptr);
        EXPECT_EQ(harness.loaderReports().size(), c.reports);
    }
}

TEST_F(WeaponsTest, RemovingTheComponentReleasesItsWeapons) {
    const Entity ship = harness.spawn(fixture::gunner("test_gun"));
    // createWeapon only makes a weapon and mounts it nowhere. The returned owner dies at the end
    // of this statement, so the weak pointer is expired unless the processor kept a reference of
    // its own.
    std::weak_ptr<IWeapon> gun = weapons.createWeapon(ship, grelt::Id("test_gun"), 0, grelt::Id("player_bullet"));
    EXPECT_TRUE(gun.expired()) << "nobody holds a weapon made and dropped";
    harness.world().destroy(ship);
    EXPECT_FALSE(weapons.has(ship));
}

} // namespace
} // namespace zorva

/*
 * Fires missile launchers inside a simulated game world and checks volley counting, hits, loss of
 * lock, player warnings and loading from entity data. The fixture builds launchers from weapons
 * defined in a small script. Most tests fire at a spawned target or at the player, then advance
 * the world frame by frame. Outcomes are read from the launcher processor and from two lists in
 * which the harness records rocket explosions and simple events. Tests that need the player spawn
 * it and step one frame before looking it up by name.
 */
#include "game/gameplay/MissileLauncherComponentProcessor.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "engine/scene/Camera.h"
#include "engine/scene/SceneGraphComponentProcessor.h"
#include "engine/world/World.h"
#include "game/app/DataComponentProcessor.h"
#include "game/app/Events.h"
#include "game/database/GameDatabase.h"
#include "game/gameplay/HealthComponentProcessor.h"
#include "game/visuals/TrailsComponentProcessor.h"
#include "tests/support/GameplayHarness.h"

namespace zorva {
namespace {

using grelt::Entity;

// Launchers without jitter, so that missiles fly straight at their target.
constexpr const char* kMissileScript = R"(
local testTrails = zorva.TrailsCreationParams();
testTrails.startColor = grelt.vec4(1.0, 0.6, 0.2, 1.0);
testTrails.pointsCount = 10;
function TestLauncher(count) {
    return { kind = WeaponKind.MissileLauncher, data = {
        level_required = 1, trails = testTrails, count = count, damage = 25.0, missile_radius = 0.3,
        missile_mass = 1.0, rand_force_min = 0.0, warhead_vfx = "data/vfx/warhead_2.vfx" } };
}
g_weaponData.test_volley <- TestLauncher(3);
g_weaponData.test_single <- TestLauncher(1);
)";

// The script has to be part of the harness options because the fixture later asks the database for
// these weapons by id. The resources are the mesh used by the target body and the effect named by
// the weapons.
test::GameplayHarness::Options missileOptions() {
    test::GameplayHarness::Options options;
    options.resources = {"data/meshes/ship.mesh", "data/vfx/warhead_2.vfx"};
    options.script = kMissileScript;
    return options;
}

constexpr const char* kLauncherBody = R"({"components": [{"type": "scenegraph", "data": {}}]})";
constexpr const char* kPlayerBody = R"({"components": [{"type": "scenegraph", "data": {"name": "entity_name_player"}},
    {"type": "data", "data": {}}]})";

// The hit points are spliced into the JSON text, so 100 ends the body with "hp": 100 and the
// closing brackets. Health is included so that damage can be measured after a hit.
std::string missileTarget(int hitPoints) {
    return R"({"components": [
        {"type": "mesh", "data": {"path": "data/meshes/ship.mesh"}},
        {"type": "physics", "data": {"mesh": "data/meshes/ship.mesh", "shape": "convex_hull", "mass": 0,
                                     "collisionGroup": "enemy"}},
        {"type": "data", "data": {}},
        {"type": "health", "data": {"hp": )" +
           std::to_string(hitPoints) + "}}]}";
}

class MissileTest : public ::testing::Test {
protected:
    // Both event lists are hooked up here, before a test body runs, so events from the very first
    // shot are recorded.
    MissileTest()
        : harness(missileOptions()),
          launchers(harness.processor<MissileLauncherComponentProcessor>()),
          explosions(harness.record<events::RocketExplosion>()),
          simple(harness.record<events::SimpleEvent>()) {
        // Looking down -Z from behind the launchers.
        harness.world().setCamera(std::make_shared<grelt::Camera>(glm::vec3(0, 0, 40), 60.0f, 1.0f, 1000.0f));
    }

    // Works on its own copy of the weapon description, so changing the volley count for one
    // launcher leaves the database entry as it was. The count is in volleys, not missiles: 2 with
    // test_volley allows six missiles. The last argument to add is the launch offset from the
    // launcher.
    Entity launcher(const char* weapon, int volleys, const glm::vec3& position = glm::vec3(0.0f),
                    const char* group = "player_bullet") {
        const Entity entity = harness.spawn(kLauncherBody, position);
        MissileLauncherWeaponDescription description =
            harness.database().getWeapon(grelt::Id(weapon))->getMissileLauncherParams();
        description.maxMissiles = volleys;
        launchers.add(entity, description, grelt::Id(group), {0, -1, 1});
        return entity;
    }

    // Reduces the recorded events to their ids in recorded order, so one comparison checks which
    // events came, how often and in what sequence.
    std::vector<std::int32_t> simpleIds() const {
        std::vector<std::int32_t> ids;
        for (const events::SimpleEvent& event : simple) {
            ids.push_back(event.id);
        }
        return ids;
    }

    // Must stay the first member: members are initialised in declaration order, and the references
    // below are obtained from the harness.
    test::GameplayHarness harness;
    MissileLauncherComponentProcessor& launchers;
    std::vector<events::RocketExplosion>& explosions;
    std::vector<events::SimpleEvent>& simple;
};

TEST_F(MissileTest, AVolleyOfThreeCostsOneVolleyAndPlaysOneSound) {
    const Entity shooter = launcher("test_volley", 2, {0, 0, 0});
    const Entity target = harness.spawn(missileTarget(100), {0, 0, -30});
    ASSERT_TRUE(launchers.fire(shooter, target));
    // Three missiles leave, but only one of the two volleys is used up.
    EXPECT_EQ(launchers.getMissilesLeft(shooter), 1);
    ASSERT_EQ(launchers.getMissiles().size(), 3u);
    for (const auto& missile : launchers.getMissiles()) {
        // No frame has been stepped and the launcher is at the origin, so each missile still sits
        // exactly at the launch offset.
        EXPECT_EQ(harness.position(missile->getEntity()), glm::vec3(0, -1, 1));
        EXPECT_TRUE(harness.processor<TrailsComponentProcessor>().has(missile->getEntity()));
    }
    EXPECT_EQ(harness.soundCount(MissileLauncherComponentProcessor::kLaunchSound), 1);

    ASSERT_TRUE(launchers.fire(shooter, target));
    EXPECT_FALSE(launchers.fire(shooter, target)) << "no volley left";
    EXPECT_EQ(launchers.getMissiles().size(), 6u);
    EXPECT_EQ(harness.soundCount(MissileLauncherComponentProcessor::kLaunchSound), 2);
}

TEST_F(MissileTest, AHitExplodesOnceDamagesAndIsGoneAtTheNextUpdate) {
    const Entity shooter = launcher("test_single", 1);
    const Entity target = harness.spawn(missileTarget(100), {0, 0, -20});
    ASSERT_TRUE(launchers.fire(shooter, target));
    // The entity is kept now because the missile is expected to be gone from the list by the end
    // of the test.
    const Entity missile = launchers.getMissiles().front()->getEntity();
    int frames = 0;
    // The frame limit keeps a miss from looping forever; 120 frames correspond to the 4 s in the
    // message below.
    while (explosions.empty() && frames < 120) {
        harness.step(1);
        ++frames;
    }
    ASSERT_EQ(explosions.size(), 1u) << "no hit in 4 s";
    EXPECT_EQ(explosions[0].shooter, shooter);
    EXPECT_EQ(explosions[0].hitEntity, target);
    EXPECT_EQ(explosions[0].damage, 25.0f);
    // 100 hit points less 25 damage leaves 75, a share of 0.75.
    EXPECT_FLOAT_EQ(harness.processor<HealthComponentProcessor>().getHealthPercent(target), 0.75f);
    harness.step(1);
    EXPECT_EQ(explosions.size(), 1u);
    EXPECT_TRUE(launchers.getMissiles().empty());
    EXPECT_FALSE(harness.world().alive(missile));
}

TEST_F(MissileTest, FiringNeedsALiveTargetAndAVolley) {
    const Entity shooter = launcher("test_single", 0);
    const Entity target = harness.spawn(missileTarget(100), {0, 0, -20});
    EXPECT_FALSE(launchers.fire(shooter, target));
    // With a volley available, the refusals that follow can only come from the target.
    launchers.setMissilesLeft(shooter, 1);
    EXPECT_FALSE(launchers.fire(shooter, Entity())) << "no target";
    harness.world().destroy(target);
    EXPECT_FALSE(launchers.fire(shooter, target)) << "a dead target";
    // A refused shot must not use up the volley.
    EXPECT_EQ(launchers.getMissilesLeft(shooter), 1);
    EXPECT_TRUE(launchers.getMissiles().empty());
    EXPECT_EQ(harness.soundCount(MissileLauncherComponentProcessor::kLaunchSound), 0);
}

TEST_F(MissileTest, ABoostBreaksTheLockOnceAndNoAllClearFollows) {
    harness.spawn(kPlayerBody, {0, 0, -200});
    harness.step(1);
    const Entity player = harness.world().sceneGraph().getByName(grelt::Id("entity_name_player"));
    const Entity shooter = launcher("test_single", 2, {0, 0, -10}, "enemy_bullet");
    ASSERT_TRUE(launchers.fire(shooter, player));
    ASSERT_TRUE(launchers.fire(shooter, player));
    // Id 21 is published once for each missile fired at the player.
    EXPECT_EQ(simpleIds(), (std::vector<std::int32_t>{21, 21}));

    harness.bus().publish(events::AccelerationEnabled{true, 3.0f});
    // The event takes effect without a step, and two broken locks still give a single 22.
    EXPECT_EQ(simpleIds(), (std::vector<std::int32_t>{21, 21, 22}));
    for (const auto& missile : launchers.getMissiles()) {
        EXPECT_FALSE(missile->isHoming());
    }
    // Destroying the shooter gets rid of its missiles within two frames. No 23 follows, unlike in
    // the next test, because the lock was already broken.
    harness.world().destroy(shooter);
    harness.step(2);
    EXPECT_TRUE(launchers.getMissiles().empty());
    EXPECT_EQ(simpleIds(), (std::vector<std::int32_t>{21, 21, 22}));
}

TEST_F(MissileTest, WhenTheLastMissileAtThePlayerGoesTheWarningEnds) {
    harness.spawn(kPlayerBody, {0, 0, -200});
    harness.step(1);
    const Entity player = harness.world().sceneGraph().getByName(grelt::Id("entity_name_player"));
    const Entity shooter = launcher("test_single", 1, {0, 0, -10}, "enemy_bullet");
    ASSERT_TRUE(launchers.fire(shooter, player));
    // Two more frames show that 21 is not repeated while the missile flies.
    harness.step(2);
    EXPECT_EQ(simpleIds(), (std::vector<std::int32_t>{21}));
    harness.world().destroy(shooter);
    harness.step(2);
    EXPECT_EQ(simpleIds(), (std::vector<std::int32_t>{21, 23}));
}

TEST_F(MissileTest, AMissileWithoutLockEndsOneFrameAfterItLeavesTheView) {
    harness.spawn(kPlayerBody, {0, 0, -200});
    harness.step(1);
    const Entity player = harness.world().sceneGraph().getByName(grelt::Id("entity_name_player"));
    const Entity shooter = launcher("test_single", 1, {0, 0, -10}, "enemy_bullet");
    ASSERT_TRUE(launchers.fire(shooter, player));
    harness.bus().publish(events::AccelerationEnabled{true, 3.0f});
    harness.step(5);
    ASSERT_EQ(launchers.getMissiles().size(), 1u) << "in view it keeps chasing";
    // A positive lifetime is the baseline for the change of sign checked below.
    EXPECT_GT(launchers.getMissiles().front()->getLifetime(), 0.0f);

    // The camera turns to look the other way.
    harness.world().setCamera(std::make_shared<grelt::Camera>(glm::vec3(0, 0, -60), 60.0f, 1.0f, 30.0f));
    // The camera now stands at z = -60, while the missile set off from z = -9, so it is out of
    // view. This step turns the lifetime negative but keeps the missile in the list; the next one
    // removes it.
    harness.step(1);
    ASSERT_EQ(launchers.getMissiles().size(), 1u);
    EXPECT_LT(launchers.getMissiles().front()->getLifetime(), 0.0f);
    harness.step(1);
    EXPECT_TRUE(launchers.getMissiles().empty());
}

TEST_F(MissileTest, AMissileWhoseTargetIsDyingFliesOnWithoutSteeringAtIt) {
    const Entity shooter = launcher("test_single", 1);
    const Entity target = harness.spawn(missileTarget(100), {0, 0, -500});
    ASSERT_TRUE(launchers.fire(shooter, target));
    // The flag alone makes the target invalid at once, although its entity still exists.
    harness.processor<DataComponentProcessor>().setBool(target, grelt::Id("npc_dying"), true);
    EXPECT_FALSE(launchers.getMissiles().front()->isTargetValid());
    harness.step(10);
    ASSERT_EQ(launchers.getMissiles().size(), 1u);
    // An invalid target and a broken lock are separate states: homing stays on here, whereas a
    // boost switches it off.
    EXPECT_TRUE(launchers.getMissiles().front()->isHoming());
}

TEST_F(MissileTest, ALauncherFromAnEntityFileStartsWithNoVolleys) {
    const Entity loaded = harness.spawn(R"({"components": [{"type": "scenegraph", "data": {}},
        {"type": "missile_launcher", "data": {"id": "test_volley", "collisionGroup": "enemy_bullet"}}]})");
    ASSERT_TRUE(launchers.has(loaded));
    EXPECT_EQ(launchers.getMissilesLeft(loaded), 0);
    const Entity target = harness.spawn(missileTarget(100), {0, 0, -20});
    // The target is alive, so the refusal comes from the empty launcher.
    EXPECT_FALSE(launchers.fire(loaded, target));

    const Entity unknown = harness.spawn(R"({"components": [{"type": "scenegraph", "data": {}},
        {"type": "missile_launcher", "data": {"id": "pixel_gun"}}]})");
    // The script above defines no pixel_gun; the entity is left without a launcher and the loader
    // files one report.
    EXPECT_FALSE(launchers.has(unknown));
    EXPECT_EQ(harness.loaderReports().size(), 1u);
}

} // namespace
} // namespace zorva

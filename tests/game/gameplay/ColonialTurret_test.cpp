/*
 * Builds turrets directly in a harness world and watches them through their brain state, the
 * bodies and the recorded shot and hit events. A turret is made of a health proxy, a rack and a
 * barrel; hits on the last two are passed on to the proxy, which decides whether the turret lives.
 * Its brain switches between idle and attack with the distance to the target, and in attack spends
 * bursts of ammo through weapon slots, each with a cooldown. Tests call onUpdate() before every
 * world step, mostly through frame(). Many leave the meshes out, so the turret has no bodies and
 * its barrel does not turn.
 */
#include "game/gameplay/ColonialTurret.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include <BulletDynamics/ConstraintSolver/btHingeConstraint.h>
#include <BulletDynamics/ConstraintSolver/btPoint2PointConstraint.h>
#include <BulletDynamics/Dynamics/btRigidBody.h>
#include <glm/geometric.hpp>
#include <json/value.h>

#include "engine/core/JsonUtils.h"
#include "engine/scene/SceneGraphComponentProcessor.h"
#include "engine/world/World.h"
#include "game/app/DataComponentProcessor.h"
#include "game/app/Events.h"
#include "game/gameplay/HealthComponentProcessor.h"
#include "tests/game/gameplay/CombatFixture.h"

namespace zorva {
namespace {

using grelt::Entity;

namespace colonial_turret_test {

// A gun that is always ready at the frame rate, slow enough that its shots
// cannot pass through a crate between two physics substeps.
const std::string kScript = std::string(combat_fixture::kWeaponsScript) +
                            "g_weaponData.turret_gun <- TestGun({ shotInterval = 0.01, impulseMagnitude = 40.0 });\n";

// Serves the fixture as it stands. The pacing test takes it as a base and adds a slower gun, a
// seed and its own frame time.
test::GameplayHarness::Options options() {
    test::GameplayHarness::Options options;
    options.resources = {"data/meshes/turret_rack.mesh", "data/meshes/turret_gun.mesh", "data/meshes/crate.mesh"};
    options.script = kScript;
    return options;
}

ColonialTurretConfig configOf(const std::string& json) {
    return ColonialTurretConfig::fromJson(grelt::JsonUtils::fromString(json));
}

// The scale is the same on all axes, and the rotation keeps its default.
grelt::Transform placedAt(const glm::vec3& position, float scale = 1.0f) {
    grelt::Transform transform;
    transform.position = position;
    transform.scale = glm::vec3(scale);
    return transform;
}

// A turret without bodies: it cannot turn, so its barrel keeps looking
// along -z, and everything else of the brain shows plainly.
constexpr const char* kBodilessGunner = R"({"weapons": [{"id": "turret_gun", "collision_group": "enemy_bullet"}],
    "ammo": [1.5, 1.5], "reloadTime": [0.5, 0.5]})";

} // namespace colonial_turret_test

namespace turret_fixture = colonial_turret_test;

class ColonialTurretTest : public ::testing::Test {
protected:
    ColonialTurretTest()
        : harness(turret_fixture::options()),
          shots(harness.record<events::WeaponShot>()),
          hits(harness.record<events::BulletCollision>()) {}

    grelt::SceneGraphComponentProcessor& sceneGraph() {
        return harness.world().sceneGraph<grelt::SceneGraphComponentProcessor>();
    }
    HealthComponentProcessor& health() { return harness.processor<HealthComponentProcessor>(); }

    // One game frame: the turret's brain, then the world.
    void frame(ColonialTurret& turret, int count = 1) {
        // The turret is a plain object owned by the test, so its brain runs because onUpdate() is
        // called here. The order lets the world step see what the brain has just decided.
        for (int i = 0; i < count; ++i) {
            turret.onUpdate(harness.frameSeconds());
            harness.step();
        }
    }

    // Shots are recorded with the barrel entity as shooter, and the record runs on through a whole
    // test. Filtering by barrel keeps the turrets of different cases apart.
    int shotsBy(const ColonialTurret& turret) const {
        int count = 0;
        for (const events::WeaponShot& shot : shots) {
            count += shot.shooter == turret.getGun() ? 1 : 0;
        }
        return count;
    }

    // Has a position but no body, so a turret can aim at it while its bullets find nothing to
    // strike there.
    Entity pointAt(const glm::vec3& position) {
        const Entity entity = harness.world().spawn();
        sceneGraph().setPosition(entity, position);
        return entity;
    }

    // A crate-sized static body of the group, maybe tagged.
    Entity crateAt(const glm::vec3& position, const std::string& group, const std::string& tag = "") {
        // With no tag given the whole tags component is left out, not added with an empty list.
        const std::string tags = tag.empty() ? "" : R"(, {"type": "tags", "data": {"tags": [")" + tag + R"("]}})";
        return harness.spawn(R"({"components": [
            {"type": "physics", "data": {"mesh": "data/meshes/crate.mesh", "shape": "box", "mass": 0,
                                         "collisionGroup": ")" +
                                 group + R"("}})" + tags + "]}",
                             position);
    }

    test::GameplayHarness harness;
    // Both lists are obtained from harness and must be declared after it. Clearing one here clears
    // the record itself.
    std::vector<events::WeaponShot>& shots;
    std::vector<events::BulletCollision>& hits;
};

TEST_F(ColonialTurretTest, DescriptionKeepsItsDefaultsForAbsentOrMistypedKeys) {
    const ColonialTurretConfig defaults;
    // Covers input that is no object, an object without keys, and keys of the wrong type. A pair
    // with one number and a vector with one text component fall back as a whole, not part by part.
    for (const char* text : {"null", "[]", "{}",
                             R"({"rackMass": "heavy", "ammo": [3], "hingeGunLimits": "wide", "hingeAxisGun": [1, "y", 0],
                                 "weapons": {"id": "pixel_gun"}, "gunMesh": 4})"}) {
        const ColonialTurretConfig config = turret_fixture::configOf(text);
        EXPECT_FLOAT_EQ(config.rackMass, defaults.rackMass) << text;
        EXPECT_EQ(config.ammo, defaults.ammo) << text;
        // In degrees; the hinge test finds the same limits in radians.
        EXPECT_EQ(config.hingeGunLimits, glm::vec2(-60.0f, 60.0f)) << text;
        EXPECT_EQ(config.hingeAxisGun, glm::vec3(1, 0, 0)) << text;
        EXPECT_EQ(config.gunTipLocalPivot, glm::vec3(0, 0, -1)) << text;
        EXPECT_TRUE(config.gunMesh.empty()) << text;
        EXPECT_TRUE(config.weapons.empty()) << text;
        EXPECT_FLOAT_EQ(config.accuracy, 0.6f) << text;
        EXPECT_FLOAT_EQ(config.awareRadius, 100.0f) << text;
        EXPECT_FLOAT_EQ(config.minDistWhenShoot, 1.0f) << text;
        EXPECT_FLOAT_EQ(config.heath, 1.0f) << text;
    }

    const ColonialTurretConfig given = turret_fixture::configOf(R"({"rackMesh": "data/meshes/turret_rack.mesh",
        "rackMass": 4, "hingeGunLimits": [-10, 45], "reloadTime": [0.5, 0.75], "heath": 40, "accuracy": 0.9,
        "weapons": [7, {"local_pos": [0, 0, -2], "id": "pixel_gun", "collision_group": "enemy_bullet",
                        "upgrade_level": 2}, {}]})");
    EXPECT_EQ(given.rackMesh, grelt::Id("data/meshes/turret_rack.mesh"));
    EXPECT_FLOAT_EQ(given.rackMass, 4.0f);
    EXPECT_EQ(given.hingeGunLimits, glm::vec2(-10.0f, 45.0f));
    EXPECT_EQ(given.reloadTime, glm::vec2(0.5f, 0.75f));
    // Sets the hit points of the proxy, the barrel and the rack alike.
    EXPECT_FLOAT_EQ(given.heath, 40.0f);
    EXPECT_FLOAT_EQ(given.accuracy, 0.9f);
    ASSERT_EQ(given.weapons.size(), 2u) << "an entry that is no object is left out";
    EXPECT_EQ(given.weapons[0].localPos, glm::vec3(0, 0, -2));
    EXPECT_EQ(given.weapons[0].id, grelt::Id("pixel_gun"));
    EXPECT_EQ(given.weapons[0].collisionGroup, grelt::Id("enemy_bullet"));
    EXPECT_EQ(given.weapons[0].upgradeLevel, 2);
    // The empty object is the third entry of the text but the second slot, as the 7 was dropped.
    // An object without keys still makes a slot, with an empty id and level 0.
    EXPECT_TRUE(given.weapons[1].id.empty());
    EXPECT_EQ(given.weapons[1].upgradeLevel, 0);
}

TEST_F(ColonialTurretTest, DefaultDescriptionBuildsUnitBodiesAndALimitedHinge) {
    ColonialTurret turret(harness.world(), turret_fixture::placedAt({0, 0, 0}),
                          turret_fixture::configOf(R"({"rackMesh": "data/meshes/turret_rack.mesh",
                                                "gunMesh": "data/meshes/turret_gun.mesh"})"));
    ASSERT_NE(turret.getRackBody(), nullptr);
    ASSERT_NE(turret.getGunBody(), nullptr);
    for (const btRigidBody* body : {turret.getRackBody(), turret.getGunBody()}) {
        // Bullet stores the inverse of the mass, so 1 here means a mass of 1.
        EXPECT_FLOAT_EQ(body->getInvMass(), 1.0f);
        // A damping of 1 removes all carried-over velocity at each physics step, so the parts do
        // not coast once nothing drives them.
        EXPECT_FLOAT_EQ(body->getLinearDamping(), 1.0f);
        EXPECT_FLOAT_EQ(body->getAngularDamping(), 1.0f);
    }
    btHingeConstraint* hinge = turret.getHinge();
    ASSERT_NE(hinge, nullptr);
    // 60 degrees times pi / 180 is 1.0471975 radians.
    EXPECT_NEAR(hinge->getLowerLimit(), -1.0471975f, 1e-5f);
    EXPECT_NEAR(hinge->getUpperLimit(), 1.0471975f, 1e-5f);
    EXPECT_FLOAT_EQ(hinge->getLimitSoftness(), 0.9f);
    EXPECT_FLOAT_EQ(hinge->getLimitBiasFactor(), 0.3f);
    EXPECT_FLOAT_EQ(hinge->getLimitRelaxationFactor(), 1.0f);
    ASSERT_NE(turret.getTipConstraint(), nullptr);
    // The length of the default tip pivot (0, 0, -1).
    EXPECT_FLOAT_EQ(turret.getTipDistance(), 1.0f);
    EXPECT_TRUE(turret.getSlots().empty());
    for (const Entity part : {turret.getHealthProxy(), turret.getGun(), turret.getRack()}) {
        EXPECT_FLOAT_EQ(health().getMaxHealth(part), 1.0f);
        // A part at zero hit points stays in the world instead of being removed, so the turret's
        // entities remain there to be asked about.
        EXPECT_FALSE(health().getDestroyWhenNoHealth(part));
    }
}

TEST_F(ColonialTurretTest, PlacementScaleStretchesThePivots) {
    ColonialTurret turret(harness.world(), turret_fixture::placedAt({0, 0, 0}, 2.0f),
                          turret_fixture::configOf(R"({"rackMesh": "data/meshes/turret_rack.mesh",
                                                "gunMesh": "data/meshes/turret_gun.mesh"})"));
    // The default tip pivot (0, 0, -1) times 2 is (0, 0, -2), at a distance of 2.
    EXPECT_FLOAT_EQ(turret.getTipDistance(), 2.0f);
    ASSERT_NE(turret.getTipConstraint(), nullptr);
    EXPECT_EQ(turret.getTipConstraint()->getPivotInA(), btVector3(0, 0, -2));
    ASSERT_NE(turret.getHinge(), nullptr);
    EXPECT_EQ(turret.getHinge()->getFrameOffsetA().getOrigin(), btVector3(0, 2, 0));
    // The barrel's own pivot lies at its origin, which scaling does not move.
    EXPECT_EQ(turret.getHinge()->getFrameOffsetB().getOrigin(), btVector3(0, 0, 0));
}

TEST_F(ColonialTurretTest, HitsOnTheBarrelOrRackReachTheProxy) {
    struct Case {
        const char* name;
        int part;  // 0 proxy, 1 barrel, 2 rack
    };
    for (const Case& c : {Case{"barrel", 1}, Case{"rack", 2}, Case{"proxy", 0}}) {
        // A fresh turret for each case, so every part starts from 20 again.
        ColonialTurret turret(harness.world(), turret_fixture::placedAt({0, 0, 0}), turret_fixture::configOf(R"({"heath": 20})"));
        // The order must match the numbering of Case::part.
        const Entity parts[] = {turret.getHealthProxy(), turret.getGun(), turret.getRack()};
        health().applyDamage(parts[c.part], Entity(), 5.0f);
        // The health percentage is a fraction from 0 to 1: after 5 damage it is 0.75, and 0.75 *
        // 20 gives 15.
        const auto hitPoints = [&](Entity e) { return health().getHealthPercent(e) * health().getMaxHealth(e); };
        EXPECT_FLOAT_EQ(hitPoints(turret.getHealthProxy()), 15.0f) << c.name;
        EXPECT_FLOAT_EQ(hitPoints(parts[c.part]), 15.0f) << c.name;
        // Starts at 1 because the proxy has been checked above. Damage travels one way, from
        // barrel or rack to proxy, so a hit on the proxy leaves both others at 20.
        for (int other = 1; other < 3; ++other) {
            if (other != c.part) {
                EXPECT_FLOAT_EQ(hitPoints(parts[other]), 20.0f) << c.name << ": part " << other << " untouched";
            }
        }
    }
}

TEST_F(ColonialTurretTest, AliveExactlyWhileTheProxyHasHitPoints) {
    ColonialTurret turret(harness.world(), turret_fixture::placedAt({0, 0, 0}), turret_fixture::configOf(R"({"heath": 10})"));
    EXPECT_TRUE(turret.isAlive());
    health().applyDamage(turret.getGun(), Entity(), 6.0f);
    EXPECT_TRUE(turret.isAlive());
    // The proxy took 6 by way of the barrel and now 4 by way of the rack, which uses up its 10.
    // The barrel still has 4 left and the rack 6, so neither of them decides.
    health().applyDamage(turret.getRack(), Entity(), 4.0f);
    EXPECT_FALSE(turret.isAlive()) << "the rack's hit landed on the proxy too";

    // Giving hit points back to a dead turret makes it count as alive again.
    turret.setHealth(30.0f);
    EXPECT_TRUE(turret.isAlive());
    turret.setGodMode(true);
    // Far more than the 30 hit points it has, so only god mode can keep it alive.
    health().applyDamage(turret.getHealthProxy(), Entity(), 100.0f);
    EXPECT_TRUE(turret.isAlive());
    EXPECT_TRUE(health().isGodMode(turret.getGun()));
    EXPECT_TRUE(health().isGodMode(turret.getRack()));
}

TEST_F(ColonialTurretTest, FightsOnlyATargetStrictlyInsideItsRange) {
    struct Case {
        glm::vec3 where;
        bool destroyed;
        grelt::Id mode;
    };
    // Offsets from the turret, which stands away from the origin so that distances measured from
    // the wrong point would show. A fight needs a distance strictly between 1 and 100. All cases
    // share one turret, so the idle ones after an attack also check that it stops fighting.
    const Case cases[] = {
        {{0, 0, -50}, false, ColonialTurret::kAttackTag},
        {{0, 100, 0}, false, ColonialTurret::kIdleTag},  // exactly the aware radius
        {{0, 0, -99.9f}, false, ColonialTurret::kAttackTag},
        {{1, 0, 0}, false, ColonialTurret::kIdleTag},  // exactly the shortest distance
        {{0, 0.5f, 0}, false, ColonialTurret::kIdleTag},
        {{0, 0, -50}, true, ColonialTurret::kIdleTag},
    };
    ColonialTurret turret(harness.world(), turret_fixture::placedAt({3, 4, 5}), turret_fixture::configOf("{}"));
    for (const Case& c : cases) {
        const Entity target = pointAt(glm::vec3(3, 4, 5) + c.where);
        if (c.destroyed) {
            // The handle is still given to the turret afterwards: a dead target at a good distance
            // must not be fought.
            harness.world().destroy(target);
        }
        turret.setTarget(target);
        frame(turret);
        EXPECT_EQ(turret.getBrainTag(), c.mode) << c.where.x << ", " << c.where.y << ", " << c.where.z;
        harness.world().destroy(target);
    }
}

TEST_F(ColonialTurretTest, FightStartsWithAFreshBurstAndShootsOnTheNextFrame) {
    ColonialTurret turret(harness.world(), turret_fixture::placedAt({0, 0, 0}), turret_fixture::configOf(turret_fixture::kBodilessGunner));
    ASSERT_EQ(turret.getSlots().size(), 1u);
    // Alive but out of range for a second: the slot's cooldown runs out.
    const Entity target = pointAt({0, 0, -150});
    turret.setTarget(target);
    // At 150 the target is beyond the radius of 100, but the cooldown runs down all the same.
    frame(turret, 30);
    EXPECT_EQ(turret.getBrainTag(), ColonialTurret::kIdleTag);
    EXPECT_FLOAT_EQ(turret.getSlots()[0].cooldown, 0.0f);

    sceneGraph().setPosition(target, {0, 0, -20});
    // One frame switches to attack, passes through the reload and draws a burst of 1.5; no shot is
    // left for this frame.
    frame(turret);
    EXPECT_EQ(turret.getBrainTag(), ColonialTurret::kAttackTag);
    EXPECT_EQ(turret.getBrainState(), grelt::Id("attack")) << "the reload was used up at once";
    EXPECT_FLOAT_EQ(turret.getAmmoLeft(), 1.5f);
    EXPECT_EQ(shotsBy(turret), 0);
    frame(turret);
    EXPECT_EQ(shotsBy(turret), 1);
}

TEST_F(ColonialTurretTest, TargetThatJustAppearedWaitsForTheSlotCooldown) {
    ColonialTurret turret(harness.world(), turret_fixture::placedAt({0, 0, 0}), turret_fixture::configOf(turret_fixture::kBodilessGunner));
    // A third of a second without a target. It does not shorten the wait measured below, unlike
    // time spent with a target that is out of range.
    frame(turret, 10);
    turret.setTarget(pointAt({0, 0, -20}));
    int frames = 0;
    // The cap of 100 frames lets a turret that never shoots fail the upper bound instead of
    // hanging the test.
    while (shotsBy(turret) == 0 && frames < 100) {
        frame(turret);
        ++frames;
    }
    const float waited = static_cast<float>(frames) * harness.frameSeconds();
    EXPECT_GE(waited, 0.7f);
    // Two frames of slack, since the wait ends on whole frames and the fight itself takes one to
    // start.
    EXPECT_LE(waited, 0.9f + 2.0f * harness.frameSeconds());
}

TEST_F(ColonialTurretTest, BurstsCountTheShotsOfAllSlots) {
    struct Case {
        const char* name;
        const char* weapons;
        // Shots of each of the first two bursts, and frames from the first
        // shot of one burst to the first of the next.
        int shotsPerBurst;
        int framesPerBurst;
    };
    // With two slots both shots fall in the same frame, taking 1.5 to -0.5 at once. The burst is
    // then one frame shorter: 15 frames of reload and one to start make 16, against 17 for a
    // single slot.
    const Case cases[] = {
        // 1.5, 0.5, then -0.5 ends it; 0.5 s of reload, then a frame to start.
        {"one slot", R"([{"id": "turret_gun", "collision_group": "enemy_bullet"}])", 2, 17},
        {"two slots", R"([{"id": "turret_gun", "collision_group": "enemy_bullet"},
                          {"local_pos": [1, 0, 0], "id": "turret_gun", "collision_group": "enemy_bullet"}])", 2, 16},
    };
    for (const Case& c : cases) {
        ColonialTurret turret(harness.world(), turret_fixture::placedAt({0, 0, 0}),
                              turret_fixture::configOf(std::string(R"({"ammo": [1.5, 1.5], "reloadTime": [0.5, 0.5],
                                                                 "weapons": )") + c.weapons + "}"));
        const Entity target = pointAt({0, 0, -150});
        turret.setTarget(target);
        // Uses up the slot cooldowns out of range, so the first burst is not delayed by them.
        frame(turret, 30);
        sceneGraph().setPosition(target, {0, 0, -20});
        std::vector<int> shotsPerFrame;
        for (int i = 0; i < 40; ++i) {
            const int before = shotsBy(turret);
            frame(turret);
            shotsPerFrame.push_back(shotsBy(turret) - before);
        }
        std::vector<int> burstStarts;
        std::vector<int> burstShots;
        for (int i = 0; i < static_cast<int>(shotsPerFrame.size()); ++i) {
            if (shotsPerFrame[i] == 0) {
                continue;
            }
            // A burst begins at a shooting frame that follows a quiet one; shooting frames in a
            // row belong to the same burst.
            if (i == 0 || shotsPerFrame[i - 1] == 0) {
                burstStarts.push_back(i);
                burstShots.push_back(0);
            }
            burstShots.back() += shotsPerFrame[i];
        }
        // Has to stop the test on failure, because the second burst is indexed below.
        ASSERT_GE(burstStarts.size(), 2u) << c.name;
        // Frame 0 goes into entering the attack, so the first shot comes in frame 1.
        EXPECT_EQ(burstStarts[0], 1) << c.name;
        EXPECT_EQ(burstShots[0], c.shotsPerBurst) << c.name;
        EXPECT_EQ(burstShots[1], c.shotsPerBurst) << c.name;
        EXPECT_NEAR(burstStarts[1] - burstStarts[0], c.framesPerBurst, 1) << c.name;
        harness.world().destroy(target);
    }
}

TEST_F(ColonialTurretTest, ShareOfAimedShotsFollowsAccuracyAndTheTargetsBoost) {
    struct Case {
        bool boosting;
        float expected;
    };
    // Accuracy is left at its default of 0.6, and a boosting target cuts the aimed share to a
    // quarter: 0.6 / 4 = 0.15.
    for (const Case& c : {Case{false, 0.6f}, Case{true, 0.15f}}) {
        // The barrel looks along -z and may fire anywhere; the target sits
        // off to +x, so only shots aimed at it can hit it.
        ColonialTurret turret(harness.world(), turret_fixture::placedAt({0, 0, 0}),
                              turret_fixture::configOf(R"({"dotWhenCanFire": 2.5, "reloadTime": [0, 0],
                                  "weapons": [{"id": "turret_gun", "collision_group": "enemy_bullet"}]})"));
        // Needs a real body, unlike pointAt(), because hits are counted by bullet collisions.
        const Entity target = crateAt({20, 0, 0}, "player");
        harness.world().findProcessor<DataComponentProcessor>()->setBool(target, grelt::Id("target_accelerating"),
                                                                       c.boosting);
        turret.setTarget(target);
        const int shotsBefore = shotsBy(turret);
        // Only the hits are cleared. Shots are counted from a starting value instead.
        hits.clear();
        // With 400 shots at a share of 0.6 the standard deviation is about 0.024, so the tolerance
        // of 0.07 spans nearly three of them. Fewer shots would call for a wider tolerance.
        constexpr int kShots = 400;
        while (shotsBy(turret) - shotsBefore < kShots) {
            frame(turret);
        }
        const int fired = shotsBy(turret) - shotsBefore;
        // Ends the firing, and the next 30 frames give bullets still in the air time to land, so
        // that they count among the hits.
        turret.setTarget(Entity());
        frame(turret, 30);
        int onTarget = 0;
        for (const events::BulletCollision& hit : hits) {
            onTarget += hit.target == target ? 1 : 0;
        }
        const float share = static_cast<float>(onTarget) / static_cast<float>(fired);
        EXPECT_NEAR(share, c.expected, 0.07f) << (c.boosting ? "boosting" : "cruising");
        harness.world().destroy(target);
    }
}

TEST_F(ColonialTurretTest, ObstacleInTheLineOfFireHoldsTheSlot) {
    struct Case {
        const char* tag;
        bool blocks;
    };
    // Both rocks stand in the same place and group; the tag alone decides whether the slot holds
    // its fire.
    for (const Case& c : {Case{"OBSTACLE_TAG", true}, Case{"NPC_TAG", false}}) {
        ColonialTurret turret(harness.world(), turret_fixture::placedAt({0, 0, 0}),
                              turret_fixture::configOf(R"({"reloadTime": [0, 0],
                                  "weapons": [{"id": "turret_gun", "collision_group": "enemy_bullet"}]})"));
        const Entity target = pointAt({0, 0, -150});
        turret.setTarget(target);
        frame(turret, 30);
        // Placed between the two before the target comes into range, so the very first shot
        // already meets it.
        const Entity rock = crateAt({0, 0, -10}, "asteroid", c.tag);
        sceneGraph().setPosition(target, {0, 0, -30});
        const int before = shotsBy(turret);
        frame(turret, 30);
        EXPECT_EQ(shotsBy(turret) > before, !c.blocks) << c.tag;

        harness.world().destroy(rock);
        const int afterRock = shotsBy(turret);
        int frames = 0;
        // At most 60 frames, two seconds, which is well past the longest cooldown.
        while (shotsBy(turret) == afterRock && frames < 60) {
            frame(turret);
            ++frames;
        }
        if (c.blocks) {
            const float waited = static_cast<float>(frames) * harness.frameSeconds();
            EXPECT_GE(waited, 0.6f) << "a cooldown of 0.7 to 0.9 s was drawn on the last blocked frame";
            EXPECT_LE(waited, 0.9f + 2.0f * harness.frameSeconds());
        } else {
            // This slot was never held back, so it goes on shooting almost at once.
            EXPECT_LE(frames, 2);
        }
        harness.world().destroy(target);
    }
}

// A plain test without the fixture, because each frame time needs a harness of its own.
TEST(ColonialTurretPacingTest, ShotsAndHoldsOffCountAlikeInTheSameGameTimeAtEveryFrameTime) {
    // Bursts of two shots from a gun ready every 0.1 s, half a second of
    // reload between (a burst every 0.6 s, not a frame later each), and a
    // rock in the line of fire for 0.3 s of every two seconds, holding back
    // a burst it meets for 0.7 to 0.9 s after it.
    std::vector<int> counts;
    for (const float frame : {1.0f / 30.0f, 1.0f / 45.0f, 1.0f / 60.0f, 1.0f / 90.0f}) {
        SCOPED_TRACE(frame);
        test::GameplayHarness::Options options = turret_fixture::options();
        options.script += "g_weaponData.turret_slow_gun <- TestGun({ shotInterval = 0.1, impulseMagnitude = 40.0 });\n";
        options.frameSeconds = frame;
        // The same seed for each frame time, so differences in the counts come from the pacing and
        // not from another starting point.
        options.seed = 3;
        test::GameplayHarness harness(options);
        const std::vector<events::WeaponShot>& shots = harness.record<events::WeaponShot>();
        ColonialTurret turret(harness.world(), turret_fixture::placedAt({0, 0, 0}),
                              turret_fixture::configOf(R"({"ammo": [1.5, 1.5], "reloadTime": [0.5, 0.5],
                                  "weapons": [{"id": "turret_slow_gun", "collision_group": "enemy_bullet"}]})"));
        const Entity target = harness.world().spawn();
        harness.world().sceneGraph().setPosition(target, {0, 0, -30});
        turret.setTarget(target);
        // An invalid entity means that no rock stands in the way at present.
        Entity rock;
        // Eight seconds at each rate: 240, 360, 480 and 720 frames. Rounding matters because the
        // float division can land just below the whole number, and cutting it would lose a frame.
        const int frames = static_cast<int>(std::lround(8.0f / frame));
        for (int i = 0; i < frames; ++i) {
            // Multiplied out instead of summed, so rounding errors do not pile up and the rock
            // comes and goes at nearly the same game time at each rate.
            const float clock = static_cast<float>(i) * frame;
            // True from 1.0 to 1.3 s, and again from 3.0, 5.0 and 7.0 s.
            const bool blocked = std::fmod(clock, 2.0f) >= 1.0f && std::fmod(clock, 2.0f) < 1.3f;
            if (blocked && !rock.isValid()) {
                rock = harness.spawn(R"({"components": [
                    {"type": "physics", "data": {"mesh": "data/meshes/crate.mesh", "shape": "box", "mass": 0,
                                                 "collisionGroup": "asteroid"}},
                    {"type": "tags", "data": {"tags": ["OBSTACLE_TAG"]}}]})",
                                     {0, 0, -10});
            } else if (!blocked && rock.isValid()) {
                harness.world().destroy(rock);
                // Forgetting the handle is what allows the next blocked stretch to spawn a new
                // rock.
                rock = Entity();
            }
            turret.onUpdate(frame);
            harness.step();
        }
        int fired = 0;
        for (const events::WeaponShot& shot : shots) {
            fired += shot.shooter == turret.getGun() ? 1 : 0;
        }
        counts.push_back(fired);
    }
    for (std::size_t i = 1; i < counts.size(); ++i) {
        // Two shots are one burst, which is as far as any rate may stray from the count at 30
        // frames a second.
        EXPECT_NEAR(counts[i], counts[0], 2) << "frame time " << i;
    }
    // Bursts held back: fewer than the 12 bursts of an open line.
    EXPECT_LT(counts[0], 22);
    // A blocked stretch can cost 0.3 + 0.9 = 1.2 s, or two bursts, so the turret must still get a
    // fair number of shots out between the rocks.
    EXPECT_GT(counts[0], 8);
}

TEST_F(ColonialTurretTest, PhysicalTurretTurnsOntoItsTargetAndScansWithout) {
    // The sample description with the rack held in place, free only to
    // swivel about y. The barrel's hinge angle grows as it dips: -60 to 10
    // degrees lets it look up to 60 degrees and down to 10.
    ColonialTurret turret(harness.world(), turret_fixture::placedAt({0, 0, 0}), turret_fixture::configOf(R"({
        "rackMesh": "data/meshes/turret_rack.mesh", "gunMesh": "data/meshes/turret_gun.mesh",
        "rackMass": 4, "hingePivotOnRack": [0, 0, 0], "gunTipLocalPivot": [0, 0, -2], "hingeGunLimits": [-60, 10],
        "rackLinearFactor": [0, 0, 0], "rackAngularFactor": [0, 1, 0]})"));
    ASSERT_NE(turret.getHinge(), nullptr);
    const auto barrel = [&] { return sceneGraph().getWorldDirection(turret.getGun()); };

    const glm::vec3 where(12, 6, 10);  // behind, to the right and above
    turret.setTarget(pointAt(where));
    // Three seconds for the bodies to swing round to a target that starts behind the barrel.
    frame(turret, 90);
    // Measured from the barrel, not from the turret's origin, since that is where the aim starts.
    const glm::vec3 wanted = glm::normalize(where - sceneGraph().getWorldPosition(turret.getGun()));
    // A dot product of 0.99 allows about 8 degrees of error.
    EXPECT_GT(glm::dot(barrel(), wanted), 0.99f);
    EXPECT_LT(glm::length(sceneGraph().getWorldPosition(turret.getRack())), 1e-3f) << "the rack stays put";

    // Scanning: the barrel keeps turning, within its pitch limits, and the
    // idle machine goes round its states.
    turret.setTarget(Entity());
    std::vector<grelt::Id> states;
    glm::vec3 last = barrel();
    float turned = 0.0f;
    for (int i = 0; i < 300; ++i) {
        frame(turret);
        // Notes a state only when it differs from the last one, so each entry is one visit however
        // many frames it lasted.
        if (states.empty() || states.back() != turret.getBrainState()) {
            states.push_back(turret.getBrainState());
        }
        // Adds up the angle between the directions of successive frames. Rounding can push the dot
        // product of two equal directions just above 1, where acos gives no number; fmin prevents
        // that.
        turned += std::acos(std::fmin(1.0f, glm::dot(last, barrel())));
        last = barrel();
        // The limits are soft and the tip constraint pulls against them.
        EXPECT_GT(turret.getHinge()->getHingeAngle(), -1.047f - 0.15f);
        // 10 degrees is 0.175 radians, with 0.15 radians, about 9 degrees, of give.
        EXPECT_LT(turret.getHinge()->getHingeAngle(), 0.175f + 0.15f);
    }
    EXPECT_EQ(turret.getBrainTag(), ColonialTurret::kIdleTag);
    EXPECT_GT(turned, 1.0f) << "radians turned over ten seconds of scanning";
    // Two visits to the same state mean that the machine has come full circle at least once.
    EXPECT_GE(std::count(states.begin(), states.end(), grelt::Id("choose_new_target")), 2);
    EXPECT_GE(std::count(states.begin(), states.end(), grelt::Id("aim_at_target")), 2);
}

} // namespace
} // namespace zorva

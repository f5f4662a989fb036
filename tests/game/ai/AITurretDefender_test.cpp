/*
 * Runs the turret defender's whole behaviour in a harness world and judges it from outside: by the
 * entries its tree writes into the agent state, by the ship's velocity and by the missiles its
 * launchers have left. A test builds a DefenderRig with the "ai" keys it needs, steps the world so
 * that the tree runs, then reads or overwrites state entries between steps. Zero waits and fixed
 * ranges such as [1, 1] take the chance out of the timings, so that frames can be counted.
 */
#include "game/ai/AITurretDefender.h"

#include <gtest/gtest.h>

#include <set>
#include <string>
#include <tuple>
#include <vector>

#include <glm/geometric.hpp>

#include "engine/world/TagComponentProcessor.h"
#include "game/app/GlobalIds.h"
#include "game/gameplay/AIComponentProcessor.h"
#include "game/gameplay/MissileLauncherComponentProcessor.h"
#include "game/gameplay/ShipMovementComponentProcessor.h"
#include "tests/game/ai/AiFixture.h"

namespace zorva {
namespace {

using grelt::Entity;

// The sample defender at the origin, facing -Z, with some of its "ai" keys
// replaced; its target sits still where the case puts it. One at a time.
struct DefenderRig {
    // The order matters: the target must exist before it can be handed to the AI processor, and
    // the processor is added before the defender is spawned, whose description carries an "ai"
    // component.
    DefenderRig(const glm::vec3& targetPosition, const std::string& aiChanges)
        : harness(ai_fixture::turretShipOptions()) {
        target = harness.spawn(combat_fixture::targetShip(1000), targetPosition);
        harness.world().tags().add(target, PLAYER_TAG);
        ai = &harness.addAiProcessor(target);
        defender = harness.world().spawnFromJson(ai_fixture::changedDescription(
            harness, ai_fixture::kTurretDefenderFile, R"({"ai": )" + aiChanges + "}"));
        ai->setTargetsTag(defender, PLAYER_TAG);
        // As the level arms the enemies it places.
        harness.processor<ShipMovementComponentProcessor>().setMaxSpeed(defender, 12.0f);
    }

    AIAgentState& state() { return *ai->getAgentState(defender); }
    // Adds up what is left in the launchers the behaviour itself lists, so one salvo from two
    // launchers lowers the sum by 2. The cast to a reference throws if the defender was given some
    // other behaviour.
    int volleysLeft() {
        const auto& launchers = harness.processor<MissileLauncherComponentProcessor>();
        int left = 0;
        for (const Entity launcher : dynamic_cast<AITurretDefender&>(*ai->getBehaviour(defender)).getMissileLaunchers()) {
            left += launchers.getMissilesLeft(launcher);
        }
        return left;
    }

    test::GameplayHarness harness;
    Entity target;
    // Borrowed from the harness, so it is valid for as long as the rig is.
    AIComponentProcessor* ai = nullptr;
    Entity defender;
};

// Still, and with only the entries the case looks at written by the tree.
constexpr const char* kStill = R"("force_moving": 0, "facing": 0, "maintain_up": 0)";

TEST(TurretDefenderTest, ATargetExactlyAtTheAwarenessRadiusIsNotEngaged) {
    for (const auto& [distance, engaged] : {std::tuple{100.0f, false}, std::tuple{99.5f, true}}) {
        SCOPED_TRACE(distance);
        DefenderRig rig({0, 0, -distance}, std::string("{") + kStill + R"(, "aware_rad": 100})");
        rig.harness.step();
        EXPECT_FLOAT_EQ(rig.state().distanceToTarget, distance);
        // The presence of the entry is the evidence, not its value: the attack branch writes these
        // two keys, so a count of 0 means that the branch was not entered.
        EXPECT_EQ(rig.state().floats.count("FaceToTarget_coeff"), engaged ? 1u : 0u);
        EXPECT_EQ(rig.state().floats.count("AttackCurrentTarget_minShootingDist"), engaged ? 1u : 0u);
    }
}

TEST(TurretDefenderTest, AMoveWithinTenUnitsCompletesAtOnceAndAFartherOneIsPushedTowards) {
    // The ship sits on its base, so the radius is also its distance to the point. At 9.5 the move
    // is already complete and, with no timeout, a new point is drawn on the next tick; at 50 the
    // first point is held through the six frames.
    for (const auto& [radius, arrivesAtOnce] : {std::tuple{9.5f, true}, std::tuple{50.0f, false}}) {
        SCOPED_TRACE(radius);
        DefenderRig rig({0, 0, -1000}, R"({"force_moving": 6, "facing": 0, "maintain_up": 0, "moving_timeout": [0, 0],
                                         "radius_moving": )" + std::to_string(radius) + "}");
        // A set drops repeats, so its size is the number of different points drawn.
        std::set<std::tuple<float, float, float>> points;
        for (int i = 0; i < 6; ++i) {
            rig.harness.step();
            // The far-off default makes a missing entry fail the radius check below.
            const glm::vec3 p = rig.state().getVec3("Turret_MoveToPoint_targetPt", glm::vec3(1e9f));
            EXPECT_NEAR(glm::length(p), radius, 1e-3f) << "around the default base, the origin";
            points.emplace(p.x, p.y, p.z);
        }
        if (arrivesAtOnce) {
            EXPECT_EQ(points.size(), 6u) << "a new point every tick";
            continue;
        }
        ASSERT_EQ(points.size(), 1u);
        const auto [x, y, z] = *points.begin();
        const glm::vec3 velocity = rig.harness.processor<ShipMovementComponentProcessor>().getLinearVelocity(rig.defender);
        EXPECT_GT(glm::dot(velocity, glm::vec3(x, y, z)), 0.0f) << "pushed towards its point";
    }
}

TEST(TurretDefenderTest, TheBasePositionAScriptSetsCentresThePatrol) {
    DefenderRig rig({0, 0, -1000}, R"({"force_moving": 0, "moving_timeout": [0, 0], "radius_moving": 5})");
    rig.harness.step();
    // A radius of 5 is inside the ten-unit arrival distance, so the move about the old base is
    // complete at once and does not hold back a point drawn about the new one.
    rig.state().setVec3("base_pos", glm::vec3(200, 0, 0));
    rig.harness.step(2);
    const glm::vec3 p = rig.state().getVec3("Turret_MoveToPoint_targetPt", glm::vec3(0.0f));
    EXPECT_NEAR(glm::distance(p, glm::vec3(200, 0, 0)), 5.0f, 1e-3f);
}

TEST(TurretDefenderTest, MissilesFollowOnlyACompletedPassItsWaitAndTheChance) {
    struct Case {
        const char* what;
        glm::vec3 targetPosition;
        std::string ai;
        // -1: no volley within 120 frames.
        int firstVolleyFrame;
    };
    const std::string wait = R"("attack_wait": [1, 1], "dist_start_shoot": [200, 200], )";
    const Case cases[] = {
        {"a pass that ends at once, then a 1 s wait", {0.5f, 0, -60},
         std::string("{") + kStill + ", " + wait + R"("attack_shoot_time": [0, 0], "missile_launcher_data": {"probability": 1, "max_shots": [3, 3]}})",
         30},
        {"no chance", {0.5f, 0, -60},
         std::string("{") + kStill + ", " + wait + R"("attack_shoot_time": [0, 0], "missile_launcher_data": {"probability": 0, "max_shots": [3, 3]}})",
         -1},
        {"a pass that never ends (target behind)", {0.5f, 0, 60},
         std::string("{") + kStill + ", " + wait + R"("attack_shoot_time": [2, 2], "missile_launcher_data": {"probability": 1, "max_shots": [3, 3]}})",
         -1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        DefenderRig rig(c.targetPosition, c.ai);
        rig.harness.step();
        const int full = rig.volleysLeft();
        ASSERT_EQ(full, 6) << "two launchers, three volleys each";
        int firstVolley = -1;
        // Frame 1 was the step above, so counting goes on from 2. The limit of 120 frames is 4 s,
        // long enough for the third case to mean something: if its 2 s of shooting time alone
        // ended the pass, the 1 s wait would be over near frame 90 and a volley would show.
        for (int frame = 2; frame <= 120 && firstVolley < 0; ++frame) {
            rig.harness.step();
            if (rig.volleysLeft() < full) {
                firstVolley = frame;
                EXPECT_EQ(rig.volleysLeft(), full - 2) << "one volley from each launcher";
            }
        }
        if (c.firstVolleyFrame < 0) {
            EXPECT_EQ(firstVolley, -1);
        } else {
            // The lower bound proves that the wait was kept: 1 s at 1/30 s a frame is 30 frames.
            // Two more are allowed for the steps around it.
            EXPECT_GE(firstVolley, c.firstVolleyFrame);
            EXPECT_LE(firstVolley, c.firstVolleyFrame + 2);
        }
    }
}

TEST(TurretDefenderTest, ATargetLeavingMidPassRestartsThePassAtItsFirstDataLeaf) {
    DefenderRig rig({0.5f, 0, -60}, std::string("{") + kStill +
                                        R"(, "dist_start_shoot": [70, 90], "attack_shoot_time": [30, 30]})");
    const Entity far = rig.harness.spawn(combat_fixture::targetShip(1000), {0, 0, -900});
    rig.harness.step(3);
    constexpr const char* key = "AttackCurrentTarget_distWhenStartShoot";
    // A mark the tree cannot draw itself, since its range is 70 to 90: while -1 stands, the first
    // data leaf has not run again. The 30 s shooting time keeps the pass from ending by itself
    // within these few frames.
    rig.state().setFloat(key, -1.0f);
    rig.harness.step(3);
    EXPECT_FLOAT_EQ(rig.state().getFloat(key, 0.0f), -1.0f) << "a running pass does not write its data again";

    rig.ai->setTarget(rig.defender, far);
    rig.harness.step();
    EXPECT_FLOAT_EQ(rig.state().getFloat(key, 0.0f), -1.0f) << "out of reach: the pass stops";
    rig.ai->setTarget(rig.defender, rig.target);
    rig.harness.step();
    const float drawn = rig.state().getFloat(key, 0.0f);
    EXPECT_GE(drawn, 70.0f);
    EXPECT_LT(drawn, 90.0f);
}

TEST(TurretDefenderTest, ALauncherShotOffIsPassedOver) {
    DefenderRig rig({0.5f, 0, -60}, std::string("{") + kStill +
                                        R"(, "attack_wait": [0, 0], "attack_shoot_time": [0, 0], "dist_start_shoot": [200, 200],
                                           "missile_launcher_data": {"probability": 1, "max_shots": [5, 5]}})");
    rig.harness.step();
    // A copy taken before the launcher is destroyed, so launchers[1] still names the survivor
    // whatever becomes of the behaviour's own list.
    const std::vector<Entity> launchers =
        dynamic_cast<AITurretDefender&>(*rig.ai->getBehaviour(rig.defender)).getMissileLaunchers();
    ASSERT_EQ(launchers.size(), 2u);
    rig.harness.world().destroyWithChildren(launchers[0]);
    rig.harness.step(4);
    EXPECT_LT(rig.harness.processor<MissileLauncherComponentProcessor>().getMissilesLeft(launchers[1]), 5);
}

} // namespace
} // namespace zorva

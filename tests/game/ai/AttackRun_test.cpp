/*
 * Checks the numbers that addAttackRunData and addBreakawayData put into an agent's state. Each
 * test lets one builder add its leaves to a sequence, ticks that sequence through run(), and reads
 * the keys back with value(). The same sequence is run repeatedly because the ranges are drawn
 * again on each pass. Seeding the generator first makes the draws repeatable.
 */
#include "game/ai/AttackRun.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include <glm/geometric.hpp>

#include "engine/core/Random.h"
#include "game/ai/AIAgent.h"
#include "game/ai/AIDataKeys.h"
#include "game/ai/tree/Blackboard.h"
#include "game/gameplay/AIAgentState.h"

namespace zorva {
namespace {

using S = BrainTree::Node::Status;

// Runs the data the builders write over an agent without a world: the data
// leaves need only its state.
class AttackRunTest : public ::testing::Test {
protected:
    AttackRunTest() : agent(nullptr) {
        agent.setState(&state);
        tree.getBlackboard().setAgent(&agent);
    }

    // One call is one tick. The root needs the blackboard before update(), since the leaves reach
    // the agent's state through it.
    S run(const AIBuilderNode& root) {
        root.node->setBlackboard(&tree.getBlackboard());
        tree.setRoot(root.node);
        return tree.update();
    }
    // The tests set no negative values, so -1 means that the key was not written.
    float value(grelt::Id key) const { return state.getFloat(key, -1.0f); }

    // Declared before the agent, which keeps its address, so it is destroyed after it.
    AIAgentState state;
    AIAgent agent;
    BrainTree::BehaviorTree tree;
};

TEST_F(AttackRunTest, TheAttackRunWritesItsSettingsAndDrawsItsRangesOnEveryPass) {
    grelt::utils::srand(3);
    for (const bool withUp : {false, true}) {
        SCOPED_TRACE(withUp);
        // Assigning in place keeps the agent's pointer valid and clears the keys of the previous
        // round.
        state = AIAgentState();
        AIBuilderNode pass = AISequence();
        addAttackRunData(pass, {drawFrom({60.0f, 80.0f}), drawFrom({1.5f, 2.5f}), 25.0f, 20.0f, 12.0f,
                                withUp ? std::optional<float>(3.0f) : std::nullopt});
        float firstThrust = 0.0f;
        for (int i = 0; i < 2; ++i) {
            ASSERT_EQ(run(pass), S::Success);
            EXPECT_GE(value(ai_keys::AttackCurrentTarget_distWhenStartShoot), 60.0f);
            EXPECT_LE(value(ai_keys::AttackCurrentTarget_distWhenStartShoot), 80.0f);
            EXPECT_GE(value(ai_keys::AttackCurrentTarget_shootTime), 1.5f);
            EXPECT_LE(value(ai_keys::AttackCurrentTarget_shootTime), 2.5f);
            EXPECT_EQ(value(ai_keys::AttackCurrentTarget_minShootingDist), 25.0f);
            EXPECT_EQ(value(ai_keys::ApproachToTarget_tooNearThreshold), 20.0f);
            EXPECT_EQ(value(ai_keys::ApproachToTarget_facingCoeff), 12.0f);
            // Full cruising thrust 30 to 40 units from the target.
            const float thrust = value(ai_keys::ApproachToTarget_thrustCoeff);
            // A coefficient of 1/40 = 0.025 reaches 1 at 40 units, and 1/30 reaches it at 30.
            EXPECT_GE(thrust, 1.0f / 40.0f);
            EXPECT_LE(thrust, 1.0f / 30.0f);
            // The second pass must differ from the first; a value drawn once when the tree was
            // built would repeat.
            if (i == 0) firstThrust = thrust;
            else EXPECT_NE(thrust, firstThrust) << "drawn anew";
            // Without an up coefficient the key stays unwritten and reads as -1.
            EXPECT_EQ(value(ai_keys::MaintainTargetUp_coeff), withUp ? 3.0f : -1.0f);
        }
    }
}

TEST_F(AttackRunTest, TheBreakawayPointLiesItsMagnitudeOutAndItsWaitIsTheFlightThere) {
    grelt::utils::srand(5);
    struct Case {
        const char* name;
        BreakawaySettings::Heading heading;
        glm::vec3 velocity;
        float wait;  // negative: the magnitude over the speed
    };
    // At speed 20 a magnitude of 80 to 120 gives a wait of 4 to 6. At rest there is no speed to
    // divide by and the wait is 1. At speed 1 the flight would take 80 to 120, and the wait is
    // held at 12.
    const Case cases[] = {
        {"ahead, flying", BreakawaySettings::Heading::AHEAD, {0, 0, -20}, -1.0f},
        {"anywhere, flying", BreakawaySettings::Heading::ANY, {0, 0, -20}, -1.0f},
        {"ahead, at rest", BreakawaySettings::Heading::AHEAD, {0, 0, 0}, 1.0f},
        {"too slow to get there in time", BreakawaySettings::Heading::ANY, {0, 0, -1}, 12.0f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        state = AIAgentState();
        state.position = glm::vec3(100, 0, 0);
        state.direction = glm::vec3(0, 0, -1);
        state.velocity = c.velocity;
        AIBuilderNode pass = AISequence();
        addBreakawayData(pass, state, {{80.0f, 120.0f}, 15.0f, 1.5f, 12.0f, c.heading, 12.0f, 1.0f});
        for (int i = 0; i < 20; ++i) {
            ASSERT_EQ(run(pass), S::Success);
            const float m = value(ai_keys::tmp_breakaway_magn);
            ASSERT_GE(m, 80.0f);
            ASSERT_LE(m, 120.0f);
            EXPECT_EQ(value(ai_keys::MoveToPoint_tooNearThreshold), 15.0f);
            EXPECT_EQ(value(ai_keys::MoveToPoint_thrustMult), 1.5f);
            EXPECT_EQ(value(ai_keys::MoveToPoint_facingCoeff), 12.0f);
            // The stored point is in world space, so the ship's position at x = 100 has to come
            // off before lengths are compared.
            const glm::vec3 away = state.getVec3(ai_keys::MoveToPoint_toPos, glm::vec3(0.0f)) - state.position;
            if (c.heading == BreakawaySettings::Heading::ANY) {
                EXPECT_NEAR(glm::length(away), m, 1e-3f);
            } else {
                // The direction plus a unit vector: at most twice out, never behind.
                EXPECT_LE(glm::length(away), 2.0f * m + 1e-3f);
                // The ship faces -z. Adding a unit vector to (0, 0, -1) gives a z between -2 and
                // 0, so the point can fall beside the ship but not behind it.
                EXPECT_LE(away.z, 1e-3f);
            }
            const float wait = value(ai_keys::Wait_waitTime);
            // Uses the magnitude read in this same pass: the point and the wait must come from one
            // draw, or the wait would not match the flight.
            EXPECT_NEAR(wait, c.wait < 0.0f ? m / glm::length(c.velocity) : c.wait, 1e-4f);
        }
    }
}

} // namespace
} // namespace zorva

/*
 * Ticks the approach leaf by hand with chosen distances, first to see when it reports arrival,
 * then to read the thrust it gives a real ship. The distance is written straight into the shared
 * state, so the ship never has to move.
 */
#include "game/ai/AIState_ApproachToTarget.h"

#include <gtest/gtest.h>

#include "game/gameplay/ShipMovementComponentProcessor.h"
#include "tests/game/ai/AiFixture.h"

namespace zorva {
namespace {

using S = BrainTree::Node::Status;

TEST(AIState_ApproachToTargetTest, ArrivesOnlyStrictlyInsideItsThresholdAndSlowsAsItCloses) {
    struct Case {
        float distance;
        S want;
    };
    const Case cases[] = {{10.5f, S::Running}, {10.0f, S::Running}, {9.5f, S::Success}};
    for (const Case& c : cases) {
        // A fresh rig per case keeps one result from affecting the next; it has no world, as only
        // the returned status matters here.
        ai_fixture::LeafRig rig;
        rig.state.distanceToTarget = c.distance;
        rig.state.setFloat("ApproachToTarget_tooNearThreshold", 10.0f);
        EXPECT_EQ(rig.make<AIState_ApproachToTarget>()->tick(), c.want) << c.distance;
    }

    test::GameplayHarness harness(ai_fixture::options());
    const grelt::Entity ship = ai_fixture::spawnFighter(harness, {0, 0, 0});
    ai_fixture::LeafRig rig(&harness.world());
    rig.state.self = ship;
    rig.state.defaultThrust = 20.0f;
    rig.state.setFloat("ApproachToTarget_thrustCoeff", 1.0f / 35.0f);
    auto leaf = rig.make<AIState_ApproachToTarget>();
    auto& movement = harness.processor<ShipMovementComponentProcessor>();
    rig.state.distanceToTarget = 70.0f;
    leaf->tick();
    // The thrust follows distance times coefficient times default thrust: 70 / 35 * 20 = 40, and
    // 35 / 35 * 20 = 20 at half the distance.
    EXPECT_FLOAT_EQ(movement.getThrust(ship), 40.0f);
    rig.state.distanceToTarget = 35.0f;
    leaf->tick();
    EXPECT_FLOAT_EQ(movement.getThrust(ship), 20.0f);
}

} // namespace
} // namespace zorva

#include "game/ai/AIState_MoveToPoint.h"

#include <gtest/gtest.h>

#include "game/gameplay/ShipMovementComponentProcessor.h"
#include "tests/game/ai/AiFixture.h"

namespace zorva {
namespace {

using S = BrainTree::Node::Status;

TEST(AIState_MoveToPointTest, ArrivesOnlyStrictlyInsideItsThreshold) {
    struct Case {
        float threshold;
        S want;
    };
    // The point is exactly 10 away.
    const Case cases[] = {{9.5f, S::Running}, {10.0f, S::Running}, {10.5f, S::Success}};
    for (const Case& c : cases) {
        ai_fixture::LeafRig rig;
        rig.state.position = glm::vec3(0, 0, 0);
        rig.state.setVec3("MoveToPoint_toPos", {0, 6, -8});
        rig.state.setFloat("MoveToPoint_tooNearThreshold", c.threshold);
        EXPECT_EQ(rig.make<AIState_MoveToPoint>()->tick(), c.want) << c.threshold;
    }
}

TEST(AIState_MoveToPointTest, FliesAtItsThrustUntilItArrivesThenStops) {
    test::GameplayHarness harness(ai_fixture::options());
    const grelt::Entity ship = ai_fixture::spawnFighter(harness, {0, 0, 0});
    auto& movement = harness.processor<ShipMovementComponentProcessor>();
    ai_fixture::LeafRig rig(&harness.world());
    rig.state.self = ship;
    rig.state.defaultThrust = 20.0f;
    rig.state.setVec3("MoveToPoint_toPos", {0, 0, -60});
    rig.state.setFloat("MoveToPoint_tooNearThreshold", 5.0f);
    rig.state.setFloat("MoveToPoint_thrustMult", 1.5f);
    auto leaf = rig.make<AIState_MoveToPoint>();

    int frames = 0;
    S status = S::Running;
    while (status == S::Running && frames < 300) {
        rig.state.position = harness.position(ship);
        status = leaf->tick();
        if (status == S::Running) {
            EXPECT_EQ(movement.getThrust(ship), 30.0f);
        }
        harness.step();
        ++frames;
    }
    EXPECT_EQ(status, S::Success);
    EXPECT_EQ(movement.getThrust(ship), 0.0f);
}

} // namespace
} // namespace zorva

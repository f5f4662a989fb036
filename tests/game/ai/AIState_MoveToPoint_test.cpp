/*
 * Ticks the move-to-point leaf by hand and judges it by the status it returns, the thrust it sets
 * and whether a simulated ship gets to its point. No driver refreshes the rig's state, so the
 * flying tests do that work in their loops: copy the ship's pose from the harness into the state,
 * tick the leaf, then step the world. The copy has to come before the tick, or the leaf would
 * decide from where the ship was a frame earlier.
 */
#include "game/ai/AIState_MoveToPoint.h"

#include <gtest/gtest.h>

#include <BulletDynamics/Dynamics/btRigidBody.h>

#include "engine/physics/PhysicsComponentProcessor.h"
#include "game/gameplay/EngineAccess.h"
#include "game/gameplay/ShipMovementComponentProcessor.h"
#include "tests/game/ai/AiFixture.h"
#include "tests/game/ai/DroneFixture.h"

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
        // 6² + 8² = 100, so the distance comes out as exactly 10 and the middle case really tests
        // equality: 10 is not below a threshold of 10, so the leaf keeps running.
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
    // The cap of 300 frames, 10 seconds at 1/30 s each, turns a leaf that never arrives into a
    // failed status check instead of an endless loop.
    while (status == S::Running && frames < 300) {
        rig.state.position = harness.position(ship);
        status = leaf->tick();
        if (status == S::Running) {
            // The default thrust of 20 times the multiplier of 1.5.
            EXPECT_EQ(movement.getThrust(ship), 30.0f);
        }
        harness.step();
        ++frames;
    }
    EXPECT_EQ(status, S::Success);
    EXPECT_EQ(movement.getThrust(ship), 0.0f);
}

// A heavy ship at its top speed turns more slowly than it flies: with the
// point near and off its nose, full thrust only carries it round the point
// on a circle wider than the arrival distance. The Daar boss, flying to its
// charger's approach point, is that ship.
TEST(AIState_MoveToPointTest, AShipThatTurnsWideStillReachesAPointOffItsNose) {
    struct Case {
        const char* name;
        glm::vec3 point;
    };
    // The ship starts at the origin, heading along -z at its top speed.
    const Case cases[] = {
        {"abeam", {40, 0, 0}},
        {"ahead and aside", {30, 0, -30}},
        {"behind", {0, 0, 45}},
        {"above and behind", {0, 35, 20}},
    };
    for (const Case& c : cases) {
        test::GameplayHarness harness(drone_fixture::options());
        const grelt::Entity ship = harness.spawnFile(drone_fixture::kDaarFile, {0, 0, 0});
        auto& values = harness.processor<DataComponentProcessor>();
        const float maxSpeed = values.getFloat(ship, "max_speed", 0.0f);
        // The top speed is set both as the ship's limit and as its present velocity, so the
        // approach begins at full speed with no run-up.
        harness.processor<ShipMovementComponentProcessor>().setMaxSpeed(ship, maxSpeed);
        physicsOf(harness.world())->getBody(ship)->setLinearVelocity(
            btVector3(0.0f, 0.0f, -maxSpeed));

        ai_fixture::LeafRig rig(&harness.world());
        rig.state.self = ship;
        rig.state.defaultThrust = values.getFloat(ship, "default_thrust", 0.0f);
        // The boss's charging approach: its breakaway thrust and turning.
        rig.state.setVec3("MoveToPoint_toPos", c.point);
        // The points start about 40, 42.4, 45 and 40.3 away, beyond this distance of 25, so no
        // case can succeed on its first tick.
        rig.state.setFloat("MoveToPoint_tooNearThreshold", 25.0f);
        rig.state.setFloat("MoveToPoint_thrustMult", 1.3f);
        rig.state.setFloat("MoveToPoint_facingCoeff", 40.0f);
        auto leaf = rig.make<AIState_MoveToPoint>();

        const int limit = static_cast<int>(30.0f / harness.frameSeconds());
        int frames = 0;
        S status = S::Running;
        // Serves the failure message alone: it tells a ship that circled just outside the
        // threshold from one that flew off.
        float nearest = glm::length(c.point);
        while (status == S::Running && frames < limit) {
            rig.state.position = harness.position(ship);
            rig.state.direction = harness.world().sceneGraph().getWorldDirection(ship);
            rig.state.velocity = harness.processor<ShipMovementComponentProcessor>().getLinearVelocity(ship);
            nearest = std::min(nearest, glm::length(c.point - rig.state.position));
            status = leaf->tick();
            harness.step();
            ++frames;
        }
        EXPECT_EQ(status, S::Success) << c.name << ": came no nearer than " << nearest;
    }
}

} // namespace
} // namespace zorva

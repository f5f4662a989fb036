/*
 * Flies a ship straight ahead while ticking the barrel roll leaf, and adds up how far it turns and
 * in how many ticks the leaf changed its spin. Every flight builds its own harness, so runs at
 * different frame rates share nothing and can be compared.
 */
#include "game/ai/AIState_DoBarrelRoll.h"

#include <gtest/gtest.h>

#include <BulletDynamics/Dynamics/btRigidBody.h>
#include <glm/geometric.hpp>

#include "game/gameplay/EngineAccess.h"
#include "game/gameplay/ShipMovementComponentProcessor.h"
#include "tests/game/ai/AiFixture.h"

namespace zorva {
namespace {

// A fighter hull that keeps its speed and lets a spin die down.
constexpr const char* kRoller = R"({"components": [
    {"type": "mesh", "data": {"path": "data/meshes/fighter.mesh"}},
    {"type": "physics", "data": {"mesh": "data/meshes/fighter.mesh", "shape": "convex_hull", "mass": 1,
                                 "collisionGroup": "enemy", "disableDeactivation": true, "angularDamping": 0.6}},
    {"type": "movement", "data": {}}]})";

struct Roll {
    // Degrees turned about the nose.
    float angle = 0.0f;
    int rollFrames = 0;
};

// Flies the roller at 20 units a second along -Z for four seconds at the
// given frame rate, with a roll towards the destination (by default 100
// ahead, with a certain roll).
Roll flyRoll(float frameSeconds, float probability = 1.0f, const glm::vec3& destination = {0, 0, -100}) {
    test::GameplayHarness harness(ai_fixture::options(frameSeconds, 7));
    const grelt::Entity ship = harness.spawn(kRoller);
    harness.processor<ShipMovementComponentProcessor>().setMaxSpeed(ship, 100.0f);
    btRigidBody& body = *physicsOf(harness.world())->getBody(ship);
    body.setLinearVelocity(btVector3(0, 0, -20));

    ai_fixture::LeafRig rig(&harness.world());
    // The leaf's frame time must match the harness's step, or the roll would be timed differently
    // from the physics.
    rig.agent.setFrameTime(frameSeconds);
    rig.state.self = ship;
    rig.state.setVec3("DoBarrelRoll_destPos", destination);
    rig.state.setFloat("DoBarrelRoll_probability", probability);
    rig.state.setFloat("DoBarrelRoll_impulseMagnZ", 0.3f);
    auto leaf = rig.make<AIState_DoBarrelRoll>(0.5f);

    Roll roll;
    // Adding a half rounds to the nearest frame; plain truncation could lose one when the division
    // lands just under 120.
    const int frames = static_cast<int>(4.0f / frameSeconds + 0.5f);
    for (int i = 0; i < frames; ++i) {
        rig.state.position = harness.position(ship);
        // Copied before the tick and compared before the step, so that only the leaf's own change
        // counts and not the damping.
        const btVector3 spinBefore = body.getAngularVelocity();
        EXPECT_EQ(leaf->tick(), BrainTree::Node::Status::Running);
        roll.rollFrames += body.getAngularVelocity() != spinBefore ? 1 : 0;
        harness.step();
        roll.angle += glm::degrees(body.getAngularVelocity().z()) * frameSeconds;
    }
    return roll;
}

TEST(AIState_DoBarrelRollTest, ARollTurnsTheSameAngleAtThirtyAndSixtyFramesASecond) {
    const Roll at30 = flyRoll(1.0f / 30.0f);
    const Roll at60 = flyRoll(1.0f / 60.0f);
    // Both counts make half a second, the length given to the leaf: 15 / 30 and 30 / 60.
    EXPECT_EQ(at30.rollFrames, 15);
    EXPECT_EQ(at60.rollFrames, 30);
    EXPECT_GT(std::fabs(at30.angle), 90.0f);
    EXPECT_NEAR(at60.angle, at30.angle, std::fabs(at30.angle) * 0.05f);
}

TEST(AIState_DoBarrelRollTest, NoRollWithoutTheChanceOrWhenFlyingAwayFromThePoint) {
    EXPECT_EQ(flyRoll(1.0f / 30.0f, 0.0f).rollFrames, 0);
    // The ship flies along -Z, so a point at +100 is behind it from the start.
    EXPECT_EQ(flyRoll(1.0f / 30.0f, 1.0f, {0, 0, 100}).rollFrames, 0);
}

} // namespace
} // namespace zorva

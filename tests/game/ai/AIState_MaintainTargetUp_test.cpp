/*
 * Ticks the leaf that rolls a ship towards its target's up vector and reads the torque it puts on
 * the physics body. The world is never stepped, so the ship keeps its pose and each case sees just
 * one tick's torque.
 */
#include "game/ai/AIState_MaintainTargetUp.h"

#include <gtest/gtest.h>

#include <cmath>

#include <BulletDynamics/Dynamics/btRigidBody.h>
#include <glm/geometric.hpp>

#include "game/gameplay/EngineAccess.h"
#include "tests/game/ai/AiFixture.h"

namespace zorva {
namespace {

TEST(AIState_MaintainTargetUpTest, RollsTowardsTheTargetsUpAndNeverEnds) {
    test::GameplayHarness harness(ai_fixture::options());
    ai_fixture::LeafRig rig(&harness.world());
    rig.state.self = ai_fixture::spawnFighter(harness, {0, 0, 0});
    btRigidBody& body = *physicsOf(harness.world())->getBody(rig.state.self);
    rig.state.up = glm::vec3(0, 1, 0);
    rig.state.direction = glm::vec3(0, 0, -1);
    struct Case {
        const char* name;
        float coeff;
        glm::vec3 targetUp;
        glm::vec3 torque;
    };
    const Case cases[] = {
        {"switched off", 0.0f, {0, -1, 0}, {0, 0, 0}},
        {"already matching", 5.0f, {0, 1, 0}, {0, 0, 0}},
        // Upside down: a full roll about the nose, never a NaN.
        {"upside down", 5.0f, {0, -1, 0}, {0, 0, -5}},
        {"on its side", 5.0f, {1, 0, 0}, {0, 0, -5 * 0.3499f}},
    };
    for (const Case& c : cases) {
        rig.state.targetUp = c.targetUp;
        rig.state.setFloat("MaintainTargetUp_coeff", c.coeff);
        auto leaf = rig.make<AIState_MaintainTargetUp>();
        // Torque adds up on the body until it is cleared, so without this a case would include the
        // one before.
        body.clearForces();
        EXPECT_EQ(leaf->tick(), BrainTree::Node::Status::Running) << c.name;
        const glm::vec3 torque = fromBullet(body.getTotalTorque());
        // Comparing the length of the difference checks size and direction together, and a NaN
        // torque fails it too.
        EXPECT_NEAR(glm::length(torque - c.torque), 0.0f, 1e-3f) << c.name;
    }
}

} // namespace
} // namespace zorva

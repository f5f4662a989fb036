#include "engine/physics/PhysicsComponentMotionState.h"

#include <gtest/gtest.h>

#include <BulletDynamics/Dynamics/btDiscreteDynamicsWorld.h>

#include "PhysicsTestSupport.h"

namespace grelt {
namespace {

void expectNear(const glm::vec3& actual, const glm::vec3& expected, float tolerance = 1e-4f) {
    EXPECT_NEAR(actual.x, expected.x, tolerance);
    EXPECT_NEAR(actual.y, expected.y, tolerance);
    EXPECT_NEAR(actual.z, expected.z, tolerance);
}

glm::vec3 originOf(const btTransform& transform) {
    const btVector3& o = transform.getOrigin();
    return glm::vec3(o.x(), o.y(), o.z());
}

class MotionStateTest : public test::PhysicsTest {
protected:
    void SetUp() override {
        addMesh("ball.mesh", test::makeBoxMesh(glm::vec3(-0.5f), glm::vec3(0.5f), 0.5f));
        // A parent moved, turned a quarter about y and scaled: a child's
        // local frame is far from world space.
        graph.setPosition(parent, glm::vec3(10.0f, 20.0f, 30.0f));
        graph.rotateYaw(parent, 90.0f);
        graph.setScale(parent, 2.0f);
        graph.attachChild(parent, child);
        graph.setPosition(child, glm::vec3(1.0f, 0.0f, 0.0f));
    }

    PhysicsComponentCreationParams sphere() {
        PhysicsComponentCreationParams params;
        params.setShape("sphere");
        return params;
    }

    WorldBuiltins builtins = makeBuiltins();
    World world{builtins};
    SceneGraphComponentProcessor& graph = world.sceneGraph();
    PhysicsComponentProcessor& physics = world.physics();
    Entity parent = world.spawn();
    Entity child = world.spawn();
};

TEST_F(MotionStateTest, ReadsTheEntityWorldPlacement) {
    PhysicsComponentMotionState state(world, child);
    btTransform transform;
    state.getWorldTransform(transform);
    // Local (1, 0, 0) turned to (0, 0, -1) and doubled.
    expectNear(originOf(transform), glm::vec3(10.0f, 20.0f, 28.0f));
    expectNear(graph.getWorldPosition(child), glm::vec3(10.0f, 20.0f, 28.0f));
    const btVector3 forward = transform.getBasis() * btVector3(0.0f, 0.0f, -1.0f);
    EXPECT_NEAR(forward.x(), -1.0f, 1e-5f);
}

TEST_F(MotionStateTest, ABodyOnAChildStartsAndStaysInWorldSpace) {
    physics.add(child, sphere(), Id("ball.mesh"));
    btRigidBody* body = physics.getBody(child);
    ASSERT_NE(body, nullptr);
    expectNear(originOf(body->getWorldTransform()), glm::vec3(10.0f, 20.0f, 28.0f));

    // Body to scene graph: a step with a moving body puts the child where
    // the body is, not at the body position read as a local offset.
    body->setLinearVelocity(btVector3(0.0f, 6.0f, 0.0f));
    for (int i = 0; i < 5; ++i) {
        physics.stepSimulation(0.1f);
    }
    // 0.5 s at 6 units/s upwards; the scene graph gets the interpolated
    // placement, the body keeps the last substep's; both are in world
    // space, within the last substep of each other.
    const glm::vec3 bodyAt = originOf(body->getWorldTransform());
    expectNear(graph.getWorldPosition(child), glm::vec3(10.0f, 23.0f, 28.0f), 0.11f);
    expectNear(graph.getWorldPosition(child), bodyAt, 0.11f);
    EXPECT_NEAR(bodyAt.x, 10.0f, 1e-4f);
    EXPECT_NEAR(bodyAt.z, 28.0f, 1e-4f);
    EXPECT_NEAR(bodyAt.y, 23.0f, 0.11f);
    EXPECT_EQ(graph.getParent(child), parent);
    expectNear(graph.getLocalScale(child), glm::vec3(1.0f));
    const btVector3 forward = body->getWorldTransform().getBasis() * btVector3(0.0f, 0.0f, -1.0f);
    const glm::vec3 graphForward = graph.getWorldDirection(child);
    expectNear(graphForward, glm::vec3(forward.x(), forward.y(), forward.z()), 1e-4f);
}

TEST_F(MotionStateTest, MovingAChildInTheSceneGraphMovesItsBodyInWorldSpace) {
    physics.add(child, sphere(), Id("ball.mesh"));
    btRigidBody* body = physics.getBody(child);
    graph.setPosition(child, glm::vec3(0.0f, 1.0f, 0.0f));
    expectNear(originOf(body->getWorldTransform()), glm::vec3(10.0f, 22.0f, 30.0f));
    graph.translate(child, glm::vec3(1.0f, 0.0f, 0.0f));
    expectNear(originOf(body->getWorldTransform()), graph.getWorldPosition(child));
    expectNear(originOf(body->getWorldTransform()), glm::vec3(10.0f, 22.0f, 28.0f));

    graph.setOrientation(child, glm::quat(1.0f, 0.0f, 0.0f, 0.0f));
    // The child's own orientation is the identity; in world space it keeps
    // the parent's quarter turn.
    const btVector3 forward = body->getWorldTransform().getBasis() * btVector3(0.0f, 0.0f, -1.0f);
    EXPECT_NEAR(forward.x(), -1.0f, 1e-5f);

    // Moving the parent leaves a child's dynamic body where the simulation
    // has it; the next step writes that placement back.
    physics.stepSimulation(0.0f);
    expectNear(graph.getWorldPosition(child), glm::vec3(10.0f, 22.0f, 28.0f), 1e-3f);
}

}  // namespace
}  // namespace grelt

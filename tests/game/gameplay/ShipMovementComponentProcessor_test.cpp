/*
 * Checks the component that drives ships: its update pushes a body along the ship's own forward
 * axis by the thrust and limits its speed, while impulses, torques and stop act at once. Each ship
 * has a record of thrust, maximum speed and a disabled flag, and its motion lives in the Bullet
 * body of the physics component. Tests that call update alone see forces and the cap without any
 * movement; those that step the harness also run the physics. A new record has maximum speed 0, so
 * a test that wants a ship to keep moving under updates must raise the cap or disable the update.
 */
#include "game/gameplay/ShipMovementComponentProcessor.h"

#include <gtest/gtest.h>

#include <BulletDynamics/Dynamics/btRigidBody.h>

#include "engine/physics/PhysicsComponentProcessor.h"
#include "tests/support/GameplayHarness.h"

namespace zorva {
namespace {

using grelt::Entity;

// A dynamic ship body of mass 1 with the movement component and nothing else.
constexpr const char* kBareShip = R"({"components": [
    {"type": "mesh", "data": {"path": "data/meshes/ship.mesh"}},
    {"type": "physics", "data": {"mesh": "data/meshes/ship.mesh", "shape": "convex_hull", "mass": 1,
                                 "collisionGroup": "enemy", "disableDeactivation": true}},
    {"type": "movement", "data": {}}]})";

class MovementTest : public ::testing::Test {
protected:
    MovementTest() : harness(options()), movement(harness.processor<ShipMovementComponentProcessor>()) {}

    // Static because the constructor calls it to build the harness, before any member exists.
    static test::GameplayHarness::Options options() {
        test::GameplayHarness::Options options;
        options.resources = {"data/meshes/ship.mesh"};
        return options;
    }

    btRigidBody& body(Entity ship) {
        btRigidBody* found = harness.world().physics<grelt::PhysicsComponentProcessor>().getBody(ship);
        EXPECT_NE(found, nullptr);
        return *found;
    }

    static glm::vec3 toGlm(const btVector3& v) { return glm::vec3(v.x(), v.y(), v.z()); }

    // Must stay ahead of the reference below, which is taken from it.
    test::GameplayHarness harness;
    ShipMovementComponentProcessor& movement;
};

// One velocity given to the body and the one expected after a single update under the cap.
struct SpeedCapCase {
    const char* name;
    float maxSpeed;
    glm::vec3 velocity;
    glm::vec3 expected;
};

// All cases use one ship. That works because each sets both the cap and the velocity, and the
// thrust stays 0. A velocity above the cap is multiplied by cap / speed: (12, 16, 0) has speed 20,
// so a cap of 10 halves it to (6, 8, 0). At rest under cap 0 that quotient would be 0 / 0, and the
// result must still be zero.
TEST_F(MovementTest, SpeedCap) {
    const SpeedCapCase cases[] = {
        {"below the cap", 10, {0, 0, -5}, {0, 0, -5}},
        {"exactly at the cap", 10, {6, 0, -8}, {6, 0, -8}},
        {"above: scaled to the cap, direction kept", 10, {12, 16, 0}, {6, 8, 0}},
        {"far above", 1, {0, -300, 400}, {0, -0.6f, 0.8f}},
        {"cap 0 stops", 0, {1, 2, 3}, {0, 0, 0}},
        {"at rest under cap 0", 0, {0, 0, 0}, {0, 0, 0}},
    };
    const Entity ship = harness.spawn(kBareShip);
    ASSERT_TRUE(movement.has(ship));
    for (const SpeedCapCase& c : cases) {
        SCOPED_TRACE(c.name);
        movement.setMaxSpeed(ship, c.maxSpeed);
        body(ship).setLinearVelocity(btVector3(c.velocity.x, c.velocity.y, c.velocity.z));
        // No physics step runs, so the cap is the only thing that can change the velocity.
        movement.update(harness.frameSeconds());
        const glm::vec3 velocity = movement.getLinearVelocity(ship);
        EXPECT_NEAR(velocity.x, c.expected.x, 1e-5f);
        EXPECT_NEAR(velocity.y, c.expected.y, 1e-5f);
        EXPECT_NEAR(velocity.z, c.expected.z, 1e-5f);
    }
}

// A new record holds thrust 0 and maximum speed 0: whatever pushes the ship,
// the next frame leaves it at rest.
TEST_F(MovementTest, ANewShipComesToAStandstill) {
    const glm::vec3 impulses[] = {{5, 0, 0}, {0, -3, 2}, {1000, 0, -1000}, {0, 0, 0}};
    const Entity ship = harness.spawn(kBareShip, {0, 0, 0});
    EXPECT_EQ(movement.getThrust(ship), 0.0f);
    EXPECT_EQ(movement.getMaxSpeed(ship), 0.0f);
    for (const glm::vec3& impulse : impulses) {
        SCOPED_TRACE(testing::Message() << impulse.x << " " << impulse.y << " " << impulse.z);
        // The ship is at rest before each impulse, since the previous round ended with a velocity
        // of zero; only then does the velocity equal the impulse.
        movement.applyImpulse(ship, impulse);
        EXPECT_EQ(movement.getLinearVelocity(ship), impulse) << "mass 1: the impulse is the velocity";
        // A whole frame this time, which shows that the harness step runs the movement update by
        // itself.
        harness.step(1);
        EXPECT_EQ(movement.getLinearVelocity(ship), glm::vec3(0.0f));
    }
}

// A turn of 90 degrees about Y takes local -Z to world -X, so a thrust of 10 becomes the force
// (-10, 0, 0).
TEST_F(MovementTest, ForwardForceFollowsTheShipsLocalMinusZ) {
    const Entity turned = harness.spawn(kBareShip, {0, 0, 0}, {0, 90, 0});
    // With the initial cap of 0 the ship would be brought to rest and the velocity check at the
    // end could not hold.
    movement.setMaxSpeed(turned, 100);
    movement.setThrust(turned, 10);
    movement.update(harness.frameSeconds());
    const glm::vec3 force = toGlm(body(turned).getTotalForce());
    EXPECT_NEAR(force.x, -10.0f, 1e-4f);
    EXPECT_NEAR(force.y, 0.0f, 1e-4f);
    EXPECT_NEAR(force.z, 0.0f, 1e-4f);
    // The force acts in the next physics step: 10 / s^2 for one frame.
    harness.step(1);
    const glm::vec3 velocity = movement.getLinearVelocity(turned);
    // Bullet adds up forces until a step clears them. The expected value has the thrust in it
    // once, so only the update called above may have pushed the body by the time the physics moves
    // it.
    EXPECT_NEAR(velocity.x, -10.0f * harness.frameSeconds(), 1e-4f);
    EXPECT_NEAR(velocity.z, 0.0f, 1e-4f);
}

// The ship is not turned, so -4 along local -Z is +4 along world Z.
TEST_F(MovementTest, NegativeThrustPushesBackwards) {
    const Entity ship = harness.spawn(kBareShip);
    movement.setMaxSpeed(ship, 100);
    movement.setThrust(ship, -4);
    movement.update(harness.frameSeconds());
    EXPECT_NEAR(body(ship).getTotalForce().z(), 4.0f, 1e-5f);
}

TEST_F(MovementTest, DisabledUpdateLeavesThrustAndCapButNotTheOperations) {
    const Entity ship = harness.spawn(kBareShip);
    // The record keeps thrust 10 and cap 0. With the update running, the ship would get a force
    // and lose its speed of 50.
    movement.setUpdateDisabled(ship, true);
    movement.setThrust(ship, 10);
    movement.applyImpulse(ship, {0, 0, -50});
    movement.update(harness.frameSeconds());
    EXPECT_EQ(toGlm(body(ship).getTotalForce()), glm::vec3(0.0f)) << "no thrust";
    EXPECT_EQ(movement.getLinearVelocity(ship), glm::vec3(0, 0, -50)) << "no cap";
    // Acts on the body directly, so the disabled update does not hold it back.
    movement.applyLocalTorqueImpulse(ship, {0, 1, 0});
    EXPECT_GT(glm::length(toGlm(body(ship).getAngularVelocity())), 0.0f);
    // Clears the thrust in the record as well as both velocities of the body; the thrust would
    // otherwise push the ship again once updates are enabled.
    movement.stop(ship);
    EXPECT_EQ(movement.getThrust(ship), 0.0f);
    EXPECT_EQ(movement.getLinearVelocity(ship), glm::vec3(0.0f));
    EXPECT_EQ(toGlm(body(ship).getAngularVelocity()), glm::vec3(0.0f));
}

// Bullet keeps the total torque in world axes, so a torque given in the ship's axes has to be
// rotated by its orientation first.
TEST_F(MovementTest, LocalTorqueIsTurnedIntoTheWorldFrame) {
    const Entity ship = harness.spawn(kBareShip, {0, 0, 0}, {0, 90, 0});
    movement.applyLocalTorque(ship, {1, 0, 0});
    const glm::vec3 torque = toGlm(body(ship).getTotalTorque());
    // Local +X of a ship turned 90 degrees about Y is world -Z.
    EXPECT_NEAR(torque.x, 0.0f, 1e-5f);
    EXPECT_NEAR(torque.z, -1.0f, 1e-5f);
    // A world torque is added as it is. No step runs in between, so it joins the earlier torque,
    // which had no part along Y.
    movement.applyWorldTorque(ship, {0, 2, 0});
    EXPECT_NEAR(body(ship).getTotalTorque().y(), 2.0f, 1e-5f);
}

// Thrust can be set and cleared without a body, while an impulse is dropped and the velocity reads
// as zero.
TEST_F(MovementTest, WithoutABodyOnlyTheRecordChanges) {
    const Entity ghost = harness.spawn(R"({"components": [{"type": "movement", "data": {}}]})");
    ASSERT_TRUE(movement.has(ghost));
    movement.setThrust(ghost, 5);
    movement.applyImpulse(ghost, {1, 0, 0});
    movement.update(harness.frameSeconds());
    EXPECT_EQ(movement.getLinearVelocity(ghost), glm::vec3(0.0f));
    movement.stop(ghost);
    EXPECT_EQ(movement.getThrust(ghost), 0.0f);
}

// The record keeps its body only while the physics component still owns it.
TEST_F(MovementTest, ABodyRemovedSinceIsNoLongerUsed) {
    const Entity ship = harness.spawn(kBareShip);
    harness.world().physics<grelt::PhysicsComponentProcessor>().remove(ship);
    // The cap is above 0 so that the zero at the end cannot come from it: a body still in use
    // would read (0, 0, 1) after the update.
    movement.setMaxSpeed(ship, 1);
    movement.applyImpulse(ship, {0, 0, 5});
    movement.update(harness.frameSeconds());
    EXPECT_EQ(movement.getLinearVelocity(ship), glm::vec3(0.0f));
}

// Removing the first of three is the hard case for a store that moves records to fill the gap. The
// later ships have different values, so a mix-up would show.
TEST_F(MovementTest, RemovingARecordKeepsTheOthersUnderTheirOwnEntities) {
    const Entity first = harness.spawn(kBareShip, {0, 0, 0});
    const Entity middle = harness.spawn(kBareShip, {10, 0, 0});
    const Entity last = harness.spawn(kBareShip, {20, 0, 0});
    movement.setThrust(middle, 2);
    movement.setThrust(last, 3);
    movement.setMaxSpeed(last, 30);
    movement.remove(first);
    EXPECT_FALSE(movement.has(first));
    EXPECT_EQ(movement.getThrust(middle), 2.0f);
    EXPECT_EQ(movement.getThrust(last), 3.0f);
    EXPECT_EQ(movement.getMaxSpeed(last), 30.0f);
    // Checks that the bodies still match too: the impulse must reach the last ship and leave the
    // middle one at rest. Without an update in between, the cap plays no part.
    movement.applyImpulse(last, {0, 1, 0});
    EXPECT_EQ(movement.getLinearVelocity(last), glm::vec3(0, 1, 0));
    EXPECT_EQ(movement.getLinearVelocity(middle), glm::vec3(0.0f));
}

} // namespace
} // namespace zorva

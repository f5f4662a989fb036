/*
 * Builds rigid bodies from several settings and reads the values back through Bullet's own
 * getters. Each case spawns an entity, makes a sphere shape, builds the body, compares every
 * setting and finally adds the body to the physics processor. Values that the settings do not
 * cover are compared with Bullet's defaults, so a builder that changed them would be noticed.
 */
#include "game/app/RigidBodies.h"

#include <gtest/gtest.h>

#include <string>

#include <BulletCollision/CollisionShapes/btSphereShape.h>
#include <BulletDynamics/Dynamics/btRigidBody.h>

#include "engine/physics/PhysicsComponentMotionState.h"
#include "engine/physics/PhysicsComponentMotionStateKinematic.h"
#include "engine/physics/PhysicsComponentProcessor.h"
#include "tests/game/app/EngineFixture.h"

namespace zorva {
namespace {

class RigidBodiesTest : public test::EngineTest {
protected:
    // Passes a failed engine start on as a fatal failure, so the test body does not run without a
    // world.
    void SetUp() override { ASSERT_NO_FATAL_FAILURE(startEngine()); }
    static grelt::PhysicsComponentProcessor& physics() { return world().physics<grelt::PhysicsComponentProcessor>(); }
};

TEST_F(RigidBodiesTest, ABodyHasTheSettingsItWasBuiltWithAndBulletsDefaultsBeyond) {
    struct Case {
        const char* name;
        RigidBodySettings settings;
    };
    const RigidBodySettings pickup = RigidBodySettings::pickup();
    // The kinematic case, with the three flags switched on. Its mass is not set here, so it keeps
    // the default of the settings type.
    RigidBodySettings anchor;
    anchor.linearDamping = 0.9f;
    anchor.angularDamping = 0.9f;
    anchor.friction = 0.0f;
    anchor.kinematic = true;
    anchor.noContactResponse = true;
    anchor.alwaysActive = true;
    // The case without any flags set here. Its mass, damping and restitution values all differ, so
    // two fields mixed up by the builder would show.
    RigidBodySettings crate;
    crate.mass = 4.0f;
    crate.linearDamping = 0.2f;
    crate.angularDamping = 0.3f;
    crate.restitution = 0.25f;
    for (const Case& c : {Case{"pickup", pickup}, Case{"anchor", anchor}, Case{"crate", crate}}) {
        SCOPED_TRACE(c.name);
        const RigidBodySettings& s = c.settings;
        // Demands a mass of 1 of the pickup alone. The other cases pass through the second half of
        // the condition.
        ASSERT_TRUE(s.mass == 1.0f || std::string(c.name) != "pickup");
        const grelt::Entity entity = world().spawn();
        btCollisionShape* shape = physics().createSphereShape(2.0f);
        btRigidBody* body = buildRigidBody(physics(), entity, shape, s);
        ASSERT_NE(body, nullptr);
        EXPECT_EQ(body->getCollisionShape(), shape);
        // Bullet stores the inverse mass, with 0 standing for a body that forces cannot move. The
        // crate's mass of 4 gives 0.25.
        EXPECT_FLOAT_EQ(body->getInvMass(), s.mass > 0.0f ? 1.0f / s.mass : 0.0f);
        // A solid sphere's inertia: 2/5 m r^2.
        const float inertia = 0.4f * s.mass * 4.0f;
        // The radius is 2, so r^2 is the 4 in the formula. For the crate that is 0.4 * 4 * 4 =
        // 6.4, stored as its inverse 0.15625.
        EXPECT_FLOAT_EQ(body->getInvInertiaDiagLocal().x(), inertia > 0.0f ? 1.0f / inertia : 0.0f);
        EXPECT_FLOAT_EQ(body->getLinearDamping(), s.linearDamping);
        EXPECT_FLOAT_EQ(body->getAngularDamping(), s.angularDamping);
        EXPECT_FLOAT_EQ(body->getFriction(), s.friction);
        EXPECT_FLOAT_EQ(body->getRestitution(), s.restitution);
        // This and the two sleeping thresholds have no field in the comparison with the settings:
        // 0, 0.8 and 1 are Bullet's defaults.
        EXPECT_FLOAT_EQ(body->getRollingFriction(), 0.0f);
        EXPECT_FLOAT_EQ(body->getLinearSleepingThreshold(), 0.8f);
        EXPECT_FLOAT_EQ(body->getAngularSleepingThreshold(), 1.0f);
        EXPECT_EQ(body->isKinematicObject(), s.kinematic);
        // The two casts together demand exactly one kind of motion state. They also rely on the
        // kinematic class not deriving from the ordinary one, or the second check would fail for
        // the anchor.
        EXPECT_EQ(dynamic_cast<grelt::PhysicsComponentMotionStateKinematic*>(body->getMotionState()) != nullptr,
                  s.kinematic);
        EXPECT_EQ(dynamic_cast<grelt::PhysicsComponentMotionState*>(body->getMotionState()) != nullptr, !s.kinematic);
        // The flags are a bit set that also holds the kinematic bit, so the one bit is masked out
        // before comparing.
        EXPECT_EQ((body->getCollisionFlags() & btCollisionObject::CF_NO_CONTACT_RESPONSE) != 0, s.noContactResponse);
        // In this state Bullet never puts the body to sleep, however long it rests.
        EXPECT_EQ(body->getActivationState() == DISABLE_DEACTIVATION, s.alwaysActive);
        EXPECT_TRUE(physics().addBody(entity, body, grelt::Id("obstacle")));
    }
}

} // namespace
} // namespace zorva

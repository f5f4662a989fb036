/*
 * Checks each modifier by its effect on velocity, position or angle after steps of 0.25. A test
 * usually gets a particle from movingParticle(), which has already run the birth step, then adds
 * the modifier and updates again, so expected values count only the steps after that.
 * StepSettingsGuard has to be created before the first update, because clamping at 0.1 would
 * shorten the 0.25 steps and change the numbers.
 */
#include "SparkTestSupport.h"

#include <glm/gtc/matrix_transform.hpp>
#include <gtest/gtest.h>

using namespace SPK;
using spktest::LogCapture;
using spktest::OneGroup;
using spktest::StepSettingsGuard;

namespace {

// One particle at `position` moving with `velocity`, after its birth step.
OneGroup movingParticle(const Vector3D& position, const Vector3D& velocity) {
    const float speed = glm::length(velocity);
    // A zero velocity has no direction, so a unit x axis stands in for it and the speed of 0 keeps
    // the particle at rest. Equal minimum and maximum speeds leave nothing to chance.
    auto emitter = StraightEmitter::create(speed > 0 ? velocity : Vector3D(1, 0, 0), Point::create(position), true, 1,
                                           -1.0f, speed, speed);
    OneGroup fx(emitter, 10, 100.0f);
    // The particle is born here, before the caller can add a modifier, so the modifier first acts
    // in the caller's next update.
    fx.system->updateParticles(0.25f);
    return fx;
}

TEST(Modifier, GravityAcceleratesBeforeMotion) {
    StepSettingsGuard steps;
    OneGroup fx = movingParticle(Vector3D(0), Vector3D(0));
    fx.group->addModifier(Gravity::create(Vector3D(0, -8, 0)));
    fx.system->updateParticles(0.25f);
    // Velocity becomes -8 * 0.25 = -2 first, and the position then moves by the new velocity, -2 *
    // 0.25 = -0.5. The next step gives -4 and adds -1, for -1.5. Moving before accelerating would
    // leave the position at 0 after the first step.
    EXPECT_FLOAT_EQ(fx.group->getVelocities()[0].y, -2.0f);
    EXPECT_FLOAT_EQ(fx.group->getPositions()[0].y, -0.5f);
    fx.system->updateParticles(0.25f);
    EXPECT_FLOAT_EQ(fx.group->getVelocities()[0].y, -4.0f);
    EXPECT_FLOAT_EQ(fx.group->getPositions()[0].y, -1.5f);
}

TEST(Modifier, FrictionScalesVelocityByMass) {
    StepSettingsGuard steps;
    struct Case {
        float friction;
        float mass; // 0: no mass parameter
        float factor;
    };
    // The factor is 1 - friction * dt / mass, with a missing mass counting as 1. Friction 2 over
    // 0.25 gives 0.5, and with mass 2 it gives 0.75. Friction 8 would give -1, which must stop at
    // 0 so that the particle does not reverse.
    const Case cases[] = {{2.0f, 0.0f, 0.5f}, {2.0f, 2.0f, 0.75f}, {8.0f, 0.0f, 0.0f}, {0.0f, 0.0f, 1.0f}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.friction);
        OneGroup fx = movingParticle(Vector3D(0), Vector3D(4, 0, 0));
        if (c.mass > 0) fx.group->setParamInterpolator(PARAM_MASS, DefaultInitializer<float>::create(c.mass));
        fx.group->addModifier(Friction::create(c.friction));
        fx.system->updateParticles(0.25f);
        EXPECT_FLOAT_EQ(fx.group->getVelocities()[0].x, 4.0f * c.factor);
    }
}

TEST(Modifier, PointMassPullsTowardsItsPlacedPosition) {
    StepSettingsGuard steps;
    OneGroup fx = movingParticle(Vector3D(0), Vector3D(0));
    // The point mass sits at local (1, 0, 0); the system is moved so it ends up at world (0, 3, 0).
    fx.system->setTransform(glm::translate(glm::mat4(1.0f), Vector3D(-1, 3, 0)));
    // The particle was born before the system moved and stays at the world origin, so only the
    // mass is displaced.
    fx.group->addModifier(PointMass::create(Vector3D(1, 0, 0), 9.0f, 0.0f));
    fx.system->updateParticles(0.25f);
    const Vector3D v = fx.group->getVelocities()[0];
    // Distance 3: acceleration 9 / 9 = 1 towards +y.
    EXPECT_NEAR(v.x, 0.0f, 1e-6f);
    EXPECT_FLOAT_EQ(v.y, 0.25f);
}

TEST(Modifier, RotatorTurnsByRotationSpeed) {
    StepSettingsGuard steps;
    OneGroup fx = movingParticle(Vector3D(0), Vector3D(0));
    fx.group->setParamInterpolator(PARAM_ANGLE, DefaultInitializer<float>::create(1.0f));
    fx.group->setParamInterpolator(PARAM_ROTATION_SPEED, DefaultInitializer<float>::create(2.0f));
    fx.group->addModifier(Rotator::create());
    fx.system->updateParticles(0.25f);
    fx.system->updateParticles(0.25f);
    // The angle starts at 1 and gains 2 * 0.25 in each of two steps. The initializer must not
    // reset it between steps.
    EXPECT_FLOAT_EQ(fx.group->getParticle(0).getParam(PARAM_ANGLE), 2.0f);
}

TEST(Modifier, RotatorWithoutItsParametersReportsOnce) {
    StepSettingsGuard steps;
    LogCapture log;
    OneGroup fx = movingParticle(Vector3D(0), Vector3D(0));
    fx.group->setParamInterpolator(PARAM_ANGLE, DefaultInitializer<float>::create(1.0f));
    fx.group->addModifier(Rotator::create());
    // Three updates run into the same missing parameter, yet one message is expected and the angle
    // keeps its initial value.
    for (int i = 0; i < 3; ++i) fx.system->updateParticles(0.25f);
    EXPECT_EQ(fx.group->getParticle(0).getParam(PARAM_ANGLE), 1.0f);
    EXPECT_EQ(log.messages, (std::vector<std::string>{"Rotator::modify(Group&,DataSet*,float) - PARAM_ANGLE and "
                                                      "PARAM_ROTATION_SPEED must be enabled to use a rotator"}));
}

TEST(Modifier, RandomForceStaysInItsBoxAndChangesWithItsPeriod) {
    StepSettingsGuard steps;
    OneGroup fx(StaticEmitter::create(Point::create(), true, 100, -1.0f), 100);
    fx.system->updateParticles(0.25f);
    fx.group->addModifier(RandomForce::create(Vector3D(1, -2, 0), Vector3D(2, 2, 0), 0.5f, 0.5f));
    fx.system->updateParticles(0.25f);
    std::vector<Vector3D> first = fx.group->getVelocities();
    for (const Vector3D& v : first) {
        // Force times step gives the bounds: x from 1 * 0.25 to 2 * 0.25, y from -2 * 0.25 to 2 *
        // 0.25. The z range is empty, so z stays exactly 0.
        EXPECT_GE(v.x, 0.25f);
        EXPECT_LE(v.x, 0.5f);
        EXPECT_GE(v.y, -0.5f);
        EXPECT_LE(v.y, 0.5f);
        EXPECT_EQ(v.z, 0.0f);
    }
    // Same force for the rest of the period: the second step adds the same change again.
    fx.system->updateParticles(0.25f);
    for (std::size_t i = 0; i < first.size(); ++i) EXPECT_NEAR(fx.group->getVelocities()[i].x, 2 * first[i].x, 1e-5f);
    // The period is over: new forces are drawn, so the third change differs from the first for most particles.
    fx.system->updateParticles(0.25f);
    // A new draw can land close to the old one by chance, so the test asks for more than half of
    // the 100 particles to differ, not for all.
    int changed = 0;
    for (std::size_t i = 0; i < first.size(); ++i)
        if (std::fabs(fx.group->getVelocities()[i].x - 3 * first[i].x) > 1e-4f) ++changed;
    EXPECT_GT(changed, 50);
}

} // namespace

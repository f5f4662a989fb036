/*
 * Checks how many particles an emitter gives birth to and with what velocity, by running a system
 * in fixed steps and reading its group back. Most tests create an emitter, hand it to a OneGroup,
 * call updateParticles and compare counts, positions or velocities. Births follow the flow, in
 * particles per second with the fraction kept between steps, and the tank, which limits the total
 * unless it is negative. A flow of -1 with a finite tank releases the whole tank in one step,
 * which gives many tests a known number at once. The last test runs no step and checks setters and
 * their messages.
 */
#include "SparkTestSupport.h"

#include <glm/gtc/matrix_transform.hpp>
#include <gtest/gtest.h>

#include <cmath>
#include <set>

using namespace SPK;
using spktest::LogCapture;
using spktest::OneGroup;
using spktest::StepSettingsGuard;

namespace {

TEST(Emitter, EmissionCountsByFlowTankAndStep) {
    struct Case {
        const char* name;
        float flow;
        int tank;
        bool active;
        float dt;
        int steps;
        std::size_t expected;
    };
    // Where the flow is positive, the count is the whole part of flow * dt * steps, capped by the
    // tank: 4 * 0.0625 gives 0.25 a step, so 8 steps make 2 particles and 3 steps make none. At
    // 100 * 0.25 the first step already asks for 25, so the tank of 5 decides. The step lengths
    // are powers of two, which keeps the sums exact.
    const Case cases[] = {
        {"whole particles per step", 16.0f, -1, true, 0.0625f, 16, 16},
        {"fraction carried across steps", 4.0f, -1, true, 0.0625f, 8, 2},
        {"fraction not yet whole", 4.0f, -1, true, 0.0625f, 3, 0},
        {"zero flow", 0.0f, -1, true, 0.25f, 20, 0},
        {"tank caps the flow", 100.0f, 5, true, 0.25f, 4, 5},
        {"negative flow empties the tank at once", -1.0f, 7, true, 0.0625f, 1, 7},
        {"negative flow with no limit emits nothing", -1.0f, -1, true, 0.0625f, 4, 0},
        {"inactive emitter", 16.0f, -1, false, 0.0625f, 16, 0},
        {"empty tank", 16.0f, 0, true, 0.0625f, 16, 0},
    };
    StepSettingsGuard steps;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Emitter and group are built anew for each row, so no carried fraction or spent tank
        // reaches the next one.
        auto emitter = StaticEmitter::create(Point::create(), true, c.tank, c.flow);
        emitter->setActive(c.active);
        OneGroup fx(emitter);
        for (int i = 0; i < c.steps; ++i) fx.system->updateParticles(c.dt);
        EXPECT_EQ(fx.group->getNbParticles(), c.expected);
    }
}

// Counts are compared after each step because births are uneven: the 0.25 left over after step 3
// lets step 4 reach 3, while step 5 adds nobody. If the remainder were dropped the group would
// stay empty, as 0.75 alone never makes a whole particle.
TEST(Emitter, FlowFractionIsCarriedStepByStep) {
    StepSettingsGuard steps;
    OneGroup fx(StaticEmitter::create(Point::create(), true, -1, 3.0f));
    std::vector<std::size_t> counts;
    for (int i = 0; i < 8; ++i) {
        fx.system->updateParticles(0.25f);
        counts.push_back(fx.group->getNbParticles());
    }
    // 0.75 per step: totals 0.75, 1.5, 2.25, 3, 3.75, 4.5, 5.25, 6.
    EXPECT_EQ(counts, (std::vector<std::size_t>{0, 1, 2, 3, 3, 4, 5, 6}));
}

TEST(Emitter, InactiveEmitterStopsAndResumes) {
    StepSettingsGuard steps;
    auto emitter = StaticEmitter::create(Point::create(), true, -1, 16.0f);
    OneGroup fx(emitter);
    fx.system->updateParticles(0.25f);
    EXPECT_EQ(fx.group->getNbParticles(), 4u);
    // The idle step must add nothing and build up no backlog. At 16 * 0.25 = 4 births a step, a
    // final count of 12 would mean the paused time had been paid out on resuming.
    emitter->setActive(false);
    fx.system->updateParticles(0.25f);
    EXPECT_EQ(fx.group->getNbParticles(), 4u);
    emitter->setActive(true);
    fx.system->updateParticles(0.25f);
    EXPECT_EQ(fx.group->getNbParticles(), 8u);
}

// The tank counts particles released, not particles stored: of the 10 released in one step, 4 fit
// the capacity and 6 are lost, yet the tank ends at 0.
TEST(Emitter, FullGroupDropsParticlesButSpendsTheTank) {
    StepSettingsGuard steps;
    auto emitter = StaticEmitter::create(Point::create(), true, 10, -1.0f);
    OneGroup fx(emitter, 4);
    fx.system->updateParticles(0.1f);
    EXPECT_EQ(fx.group->getNbParticles(), 4u);
    EXPECT_EQ(emitter->getCurrentTank(), 0);
    EXPECT_FALSE(emitter->canEmit());
}

TEST(Emitter, ResetTankRefillsIt) {
    StepSettingsGuard steps;
    auto emitter = StaticEmitter::create(Point::create(), true, 3, -1.0f);
    OneGroup fx(emitter);
    fx.system->updateParticles(0.1f);
    fx.system->updateParticles(0.1f);
    EXPECT_EQ(fx.group->getNbParticles(), 3u);
    EXPECT_EQ(emitter->getCurrentTank(), 0);
    // Refilling returns to the configured 3 but creates nothing by itself; the next step releases
    // them, giving 3 + 3 = 6. The first three must still be alive for this sum to hold.
    emitter->resetTank();
    EXPECT_EQ(emitter->getCurrentTank(), 3);
    fx.system->updateParticles(0.1f);
    EXPECT_EQ(fx.group->getNbParticles(), 6u);
}

TEST(Emitter, RandomTankIsDrawnWithinBounds) {
    StepSettingsGuard steps;
    std::set<std::size_t> seen;
    for (std::uint64_t seed = 0; seed < 40; ++seed) {
        auto emitter = StaticEmitter::create(Point::create(), true, -1, -1.0f);
        emitter->setTank(3, 6);
        OneGroup fx(emitter);
        // Seeding comes before the first step, so each pass makes its births from a different
        // seed.
        fx.system->setSeed(seed);
        fx.system->updateParticles(0.1f);
        const std::size_t n = fx.group->getNbParticles();
        EXPECT_GE(n, 3u);
        EXPECT_LE(n, 6u);
        seen.insert(n);
    }
    // A tank stuck at 4 would pass both bounds each time, so at least two distinct counts are
    // needed to show a draw.
    EXPECT_GT(seen.size(), 1u);
}

TEST(Emitter, StraightEmitterSpeedAndDirectionFollowTheTransform) {
    StepSettingsGuard steps;
    auto emitter = StraightEmitter::create(Vector3D(0, 0, 2), Point::create(Vector3D(1, 0, 0)), true, 50, -1.0f, 2.0f, 3.0f);
    EXPECT_FLOAT_EQ(emitter->getDirection().z, 1.0f);
    OneGroup fx(emitter);
    // Rotate a quarter turn about y, then move by (10, 0, 0): local +z becomes world +x.
    glm::mat4 t = glm::translate(glm::mat4(1.0f), Vector3D(10, 0, 0));
    // glm::rotate multiplies on the right, so points are turned first and moved second: the birth
    // point (1, 0, 0) becomes (0, 0, -1), then (10, 0, -1).
    t = glm::rotate(t, glm::half_pi<float>(), Vector3D(0, 1, 0));
    fx.system->setTransform(t);
    fx.system->updateParticles(0.1f);
    ASSERT_EQ(fx.group->getNbParticles(), 50u);
    for (std::size_t i = 0; i < 50; ++i) {
        const Particle p = fx.group->getParticle(i);
        // Newborns are not moved in their birth step. At a speed of at least 2 along +x, 0.1 s of
        // motion would already put x at 10.2.
        EXPECT_NEAR(p.position().x, 10.0f, 1e-5f);
        EXPECT_NEAR(p.position().z, -1.0f, 1e-5f);
        const float speed = glm::length(p.velocity());
        EXPECT_GE(speed, 2.0f);
        EXPECT_LE(speed, 3.0f);
        EXPECT_NEAR(p.velocity().x / speed, 1.0f, 1e-5f);
    }
}

TEST(Emitter, KindsGiveTheirDirections) {
    StepSettingsGuard steps;
    const float pi = glm::pi<float>();
    struct Case {
        const char* name;
        Ref<Emitter> emitter;
        // Accepts the unit velocity of a particle born at position p.
        std::function<bool(const Vector3D& dir, const Vector3D& p)> check;
    };
    const Vector3D axis(0, 1, 0);
    // Spheric angles are full apertures, so the checks use half of them: pi / 2 allows up to pi /
    // 4 from the axis, and pi to 2 * pi covers the opposite half space. The spheres are centred on
    // the origin, which makes the normalised position the outward normal.
    const std::vector<Case> cases = {
        {"spheric inner cone", SphericEmitter::create(axis, 0.0f, pi / 2),
         [&](const Vector3D& d, const Vector3D&) { return std::acos(glm::dot(d, axis)) <= pi / 4 + 1e-4f; }},
        {"spheric band", SphericEmitter::create(axis, pi, 2 * pi),
         [&](const Vector3D& d, const Vector3D&) { return glm::dot(d, axis) <= 1e-4f; }},
        {"normal on sphere", NormalEmitter::create(nullptr, false, Sphere::create(Vector3D(0), 2.0f)),
         [](const Vector3D& d, const Vector3D& p) { return glm::dot(d, glm::normalize(p)) > 0.9999f; }},
        {"inverted normal on sphere", NormalEmitter::create(nullptr, true, Sphere::create(Vector3D(0), 2.0f)),
         [](const Vector3D& d, const Vector3D& p) { return glm::dot(d, glm::normalize(p)) < -0.9999f; }},
        {"random", RandomEmitter::create(),
         [](const Vector3D& d, const Vector3D&) { return std::fabs(glm::length(d) - 1.0f) < 1e-4f; }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Equal force bounds of 1 give velocities of length 1, so the checks can use them directly
        // as directions.
        c.emitter->setForce(1.0f, 1.0f);
        c.emitter->setTank(300);
        c.emitter->setFlow(-1.0f);
        OneGroup fx(c.emitter);
        fx.system->updateParticles(0.1f);
        ASSERT_EQ(fx.group->getNbParticles(), 300u);
        for (std::size_t i = 0; i < 300; ++i) {
            const Particle p = fx.group->getParticle(i);
            ASSERT_TRUE(c.check(p.velocity(), p.position())) << "particle " << i;
        }
    }
}

TEST(Emitter, StaticEmitterBirthsAtRest) {
    StepSettingsGuard steps;
    // The force range 3 to 4 is given on purpose: it must have no effect on the velocity.
    auto emitter = StaticEmitter::create(Sphere::create(Vector3D(0), 1.0f), true, 20, -1.0f, 3.0f, 4.0f);
    OneGroup fx(emitter);
    fx.system->updateParticles(0.1f);
    ASSERT_EQ(fx.group->getNbParticles(), 20u);
    for (const Vector3D& v : fx.group->getVelocities()) EXPECT_EQ(v, Vector3D(0.0f));
}

TEST(Emitter, BadSetterInputIsCorrectedWithAMessage) {
    LogCapture log;
    auto straight = StraightEmitter::create();
    straight->setForce(5.0f, 2.0f);
    EXPECT_EQ(straight->getForceMin(), 2.0f);
    EXPECT_EQ(straight->getForceMax(), 5.0f);
    // NaN becomes 0, and 0 is below 1, so no swap message follows this call.
    straight->setForce(NAN, 1.0f);
    EXPECT_EQ(straight->getForceMin(), 0.0f);
    straight->setTank(9, 4);
    EXPECT_EQ(straight->getMinTank(), 4);
    EXPECT_EQ(straight->getMaxTank(), 9);
    // One negative bound makes the tank infinite, which is read back as -1.
    straight->setTank(-1, 4);
    EXPECT_EQ(straight->getCurrentTank(), -1);
    straight->setDirection(Vector3D(0.0f));
    EXPECT_EQ(straight->getDirection(), Vector3D(0, 0, -1));
    auto spheric = SphericEmitter::create();
    spheric->setAngles(2.0f, 1.0f);
    EXPECT_EQ(spheric->getAngleA(), 1.0f);
    EXPECT_EQ(spheric->getAngleB(), 2.0f);
    // Comparing the whole list fixes the order of the messages and also proves that the create
    // calls log nothing.
    EXPECT_EQ(log.messages, (std::vector<std::string>{
        "Emitter::setForce(float,float) - minForce is greater than maxForce - Values are swapped",
        "Emitter::setForce(float,float) - a force is not a number - it is set to 0",
        "Emitter::setTank(int,int) - minTank is greater than maxTank - Values are swapped",
        "Emitter::setTank(int,int) - only one bound is negative - the tank is set to infinite",
        "StraightEmitter::setDirection(const Vector3D&) - the direction is null - it is set to (0,0,-1)",
        "SphericEmitter::setAngles(float,float) - angleA is greater than angleB - Values are swapped",
    }));
}

} // namespace

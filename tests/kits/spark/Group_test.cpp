/*
 * Checks what a group does with its particles between birth and death: ageing, slot reuse,
 * movement, interpolated colours and parameters, sorting and setter corrections. Most tests
 * configure a OneGroup, advance its system in fixed steps and read the group's arrays or a
 * Particle after one or more steps. Within a step, living particles age and the dead are removed
 * before newborns enter at age 0, and many expected values rest on that order. Settings that shape
 * births, such as life time, are made before the first step, because a particle takes them up when
 * it is born.
 */
#include "SparkTestSupport.h"

#include <gtest/gtest.h>

using namespace SPK;
using spktest::LogCapture;
using spktest::OneGroup;
using spktest::StepSettingsGuard;

namespace {

// One particle born in the first step, in a group of the given life time.
OneGroup singleParticle(float life) {
    // A tank of 1 with a negative flow gives one birth in the first step and none later. The
    // capacity of 10 is only slack.
    OneGroup fx(StaticEmitter::create(Point::create(), true, 1, -1.0f), 10, life);
    return fx;
}

// Steps of 0.25 add up exactly in binary, so the age hits 1.0 in step 5 and not a step later.
// Death comes on reaching the life time, not on passing it. With the particle gone and the tank
// spent, the system is no longer alive.
TEST(Group, ParticleLivesItsLifeTime) {
    StepSettingsGuard steps;
    OneGroup fx = singleParticle(1.0f);
    std::vector<std::size_t> counts;
    for (int i = 0; i < 6; ++i) {
        fx.system->updateParticles(0.25f);
        counts.push_back(fx.group->getNbParticles());
    }
    // Born in step 1 at age 0; ages 0.25, 0.5, 0.75 after steps 2-4; reaches 1.0 and dies in step 5.
    EXPECT_EQ(counts, (std::vector<std::size_t>{1, 1, 1, 1, 0, 0}));
    EXPECT_FALSE(fx.system->isAlive());
}

TEST(Group, LifeTimesAreDrawnInTheirRange) {
    StepSettingsGuard steps;
    OneGroup fx(StaticEmitter::create(Point::create(), true, 200, -1.0f), 200);
    fx.group->setLifeTime(2.0f, 3.0f);
    fx.system->updateParticles(0.1f);
    ASSERT_EQ(fx.group->getNbParticles(), 200u);
    // Both start values lie outside the range 2 to 3, so the first particle replaces them.
    float lo = 10, hi = 0;
    for (float life : fx.group->getLifeTimes()) {
        lo = std::min(lo, life);
        hi = std::max(hi, life);
    }
    EXPECT_GE(lo, 2.0f);
    EXPECT_LT(hi, 3.0f);
    // Constant life times would pass the two bounds above; the spread shows that particles get
    // their own draws.
    EXPECT_GT(hi - lo, 0.5f);
}

// At 0.25 births a step, a whole particle is due every fourth step, just when the previous one
// reaches age 1. The dead particle must leave first: if births came first, the full group would
// drop the newborn and the count would fall to 0 at step 8.
TEST(Group, FullGroupReusesSlotsFreedInTheSameStep) {
    // Capacity 1, one particle per second, each living one second: a steady single light.
    StepSettingsGuard steps;
    OneGroup fx(StaticEmitter::create(Point::create(), true, -1, 1.0f), 1, 1.0f);
    std::vector<std::size_t> counts;
    for (int i = 0; i < 15; ++i) {
        fx.system->updateParticles(0.25f);
        counts.push_back(fx.group->getNbParticles());
    }
    // Births at steps 4, 8 and 12; each particle dies in the step its successor is born.
    EXPECT_EQ(counts, (std::vector<std::size_t>{0, 0, 0, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1}));
    // The current particle was born in step 12 and has aged through steps 13 to 15, 3 * 0.25 =
    // 0.75.
    EXPECT_FLOAT_EQ(fx.group->getAges()[0], 0.75f);
}

TEST(Group, ImmortalAndStillGroups) {
    StepSettingsGuard steps;
    auto emitter = StraightEmitter::create(Vector3D(1, 0, 0), Point::create(), true, 1, -1.0f, 2.0f, 2.0f);
    OneGroup fx(emitter, 10, 0.5f);
    fx.group->setImmortal(true);
    fx.group->setStill(true);
    // Ten steps run far past the life time of 0.5, so survival depends on the immortal flag, and
    // the life ratio must stop at 1 instead of growing with age.
    for (int i = 0; i < 10; ++i) fx.system->updateParticles(0.25f);
    ASSERT_EQ(fx.group->getNbParticles(), 1u);
    EXPECT_EQ(fx.group->getPositions()[0], Vector3D(0.0f));
    EXPECT_FLOAT_EQ(fx.group->getParticle(0).getLifeRatio(), 1.0f);
    // Being still suspends movement but keeps the velocity: the next step moves the particle by 2
    // * 0.25 = 0.5, without catching up on the earlier steps.
    fx.group->setStill(false);
    fx.system->updateParticles(0.25f);
    EXPECT_FLOAT_EQ(fx.group->getPositions()[0].x, 0.5f);
}

TEST(Group, ColourFollowsItsInterpolatorOverLife) {
    StepSettingsGuard steps;
    OneGroup fx = singleParticle(1.0f);
    fx.group->setColorInterpolator(SimpleInterpolator<Color>::create(Color(255, 0, 0, 255), Color(0, 0, 255, 0)));
    std::vector<Color> colours;
    // The loop ends after four steps because the particle dies in the fifth, which would leave no
    // colour at index 0. The ratios are 0, 0.25, 0.5 and 0.75, and channels are rounded to
    // nearest: 255 * 0.75 = 191.25 gives 191, 255 * 0.5 = 127.5 gives 128.
    for (int i = 0; i < 4; ++i) {
        fx.system->updateParticles(0.25f);
        colours.push_back(fx.group->getColors()[0]);
    }
    EXPECT_EQ(colours, (std::vector<Color>{Color(255, 0, 0, 255), Color(191, 0, 64, 191), Color(128, 0, 128, 128),
                                           Color(64, 0, 191, 64)}));
}

TEST(Group, ParametersDefaultUntilEnabled) {
    StepSettingsGuard steps;
    OneGroup fx = singleParticle(1.0f);
    fx.system->updateParticles(0.25f);
    // The particle is fetched once and reused below, so it must read the group's current values
    // rather than hold a copy from this moment.
    const Particle p = fx.group->getParticle(0);
    EXPECT_FALSE(fx.group->isEnabled(PARAM_SCALE));
    EXPECT_EQ(p.getParam(PARAM_SCALE), 1.0f);
    EXPECT_EQ(p.getParam(PARAM_MASS), 1.0f);
    EXPECT_EQ(p.getParam(PARAM_ANGLE), 0.0f);
    EXPECT_EQ(p.getColor(), Color(255, 255, 255, 255));

    // Enabling a parameter sets the live particles up as if born now.
    fx.group->setParamInterpolator(PARAM_SCALE, SimpleInterpolator<float>::create(2.0f, 4.0f));
    EXPECT_TRUE(fx.group->hasParam(PARAM_SCALE));
    EXPECT_EQ(p.getParam(PARAM_SCALE), 2.0f);
    fx.system->updateParticles(0.25f);
    // Age 0.25 of a life of 1 gives 2 + 0.25 * (4 - 2) = 2.5.
    EXPECT_FLOAT_EQ(p.getParam(PARAM_SCALE), 2.5f);

    // Removing it restores the default.
    fx.group->setParamInterpolator(PARAM_SCALE, nullptr);
    EXPECT_FALSE(fx.group->isEnabled(PARAM_SCALE));
    EXPECT_EQ(p.getParam(PARAM_SCALE), 1.0f);
}

TEST(Group, ReplacedInitializerOnlyAffectsNewborns) {
    StepSettingsGuard steps;
    OneGroup fx(StaticEmitter::create(Point::create(), true, -1, 4.0f), 100);
    fx.group->setParamInterpolator(PARAM_TEXTURE_INDEX, RandomInitializer<float>::create(0.0f, 2.0f));
    fx.system->updateParticles(1.0f);
    ASSERT_EQ(fx.group->getNbParticles(), 4u);
    // This has to be a copy: a reference into the group could change along with it and make the
    // comparisons below meaningless.
    const std::vector<float> before = fx.group->getParamValues(PARAM_TEXTURE_INDEX);
    // The new range does not overlap the old one, so a value alone tells which initializer
    // produced it.
    fx.group->setParamInterpolator(PARAM_TEXTURE_INDEX, RandomInitializer<float>::create(5.0f, 6.0f));
    EXPECT_EQ(fx.group->getParamValues(PARAM_TEXTURE_INDEX), before);
    fx.system->updateParticles(1.0f);
    ASSERT_EQ(fx.group->getNbParticles(), 8u);
    for (std::size_t i = 0; i < 8; ++i) {
        const float v = fx.group->getParamValues(PARAM_TEXTURE_INDEX)[i];
        // Nobody has died, so the first four keep their indices and the newborns follow them.
        if (i < 4) {
            EXPECT_EQ(v, before[i]);
        } else {
            EXPECT_TRUE(v >= 5.0f && v < 6.0f) << v;
        }
    }
}

TEST(Group, DeathsKeepPerParticleDataWithItsParticle) {
    // Random interpolators keep per-particle ends; when earlier particles die and slots are reused,
    // each survivor must still follow its own line.
    StepSettingsGuard steps;
    // One birth a step and life times from 0.5 to 1.5 let later particles die before earlier ones,
    // so slots are freed in mixed order during the 40 steps.
    OneGroup fx(StaticEmitter::create(Point::create(), true, -1, 8.0f), 100);
    fx.group->setLifeTime(0.5f, 1.5f);
    fx.group->setParamInterpolator(PARAM_MASS, RandomInterpolator<float>::create(0.0f, 1.0f, 10.0f, 11.0f));
    for (int i = 0; i < 40; ++i) {
        fx.system->updateParticles(0.125f);
        for (std::size_t k = 0; k < fx.group->getNbParticles(); ++k) {
            const Particle p = fx.group->getParticle(k);
            const float r = p.getLifeRatio();
            const float m = p.getParam(PARAM_MASS);
            // birth in [0,1), death in [10,11): the value must lie between the two lines at this ratio.
            ASSERT_GE(m, 10.0f * r - 1e-4f);
            ASSERT_LE(m, 1.0f + 10.0f * r + 1e-4f);
        }
    }
}

TEST(Group, SortingOrdersBackToFront) {
    StepSettingsGuard steps;
    auto emitter = StaticEmitter::create(Box::create(Vector3D(0), Vector3D(10.0f)), true, 50, -1.0f);
    OneGroup fx(emitter, 100);
    fx.group->enableSorting(true);
    fx.system->setCameraPosition(Vector3D(20, 0, 0));
    fx.system->updateParticles(0.1f);
    fx.system->updateParticles(0.1f);
    const auto& d = fx.group->getSqrDistances();
    ASSERT_EQ(d.size(), 50u);
    for (std::size_t i = 0; i < 50; ++i) {
        const Vector3D off = fx.group->getPositions()[i] - Vector3D(20, 0, 0);
        // Recomputing the distance from the position at the same index shows that sorting moved
        // both arrays together. Ties are allowed in the order check below.
        EXPECT_FLOAT_EQ(d[i], glm::dot(off, off));
        if (i > 0) {
            EXPECT_GE(d[i - 1], d[i]);
        }
    }
}

TEST(Group, BadSetterInputIsCorrectedWithAMessage) {
    LogCapture log;
    auto group = Group::create(10);
    group->setLifeTime(3.0f, 1.0f);
    EXPECT_EQ(group->getMinLifeTime(), 1.0f);
    EXPECT_EQ(group->getMaxLifeTime(), 3.0f);
    group->setLifeTime(-1.0f, 2.0f);
    EXPECT_EQ(group->getMinLifeTime(), 0.0f);
    // A negative radius is replaced by its absolute value, and this one call sets both the
    // graphical and the physical radius.
    group->setRadius(-2.0f);
    EXPECT_EQ(group->getGraphicalRadius(), 2.0f);
    EXPECT_EQ(group->getPhysicalRadius(), 2.0f);
    // Three corrected calls yield four messages, so callers cannot count on one message per call.
    EXPECT_EQ(log.messages.size(), 4u);
    EXPECT_EQ(log.messages[0], "Group::setLifeTime(float,float) - minLife is greater than maxLife - Values are swapped");
}

TEST(Group, HugeCapacityCostsNothingUntilUsed) {
    StepSettingsGuard steps;
    // At 2^40 slots, even one float per slot would take 4 TiB, so storage has to grow with the
    // particles present, not with the capacity. The cast comes before the shift because shifting a
    // 32-bit int by 40 is undefined.
    OneGroup fx(StaticEmitter::create(Point::create(), true, -1, 10.0f), std::size_t(1) << 40);
    fx.system->updateParticles(1.0f);
    EXPECT_EQ(fx.group->getNbParticles(), 10u);
    EXPECT_EQ(fx.group->getCapacity(), std::size_t(1) << 40);
}

} // namespace

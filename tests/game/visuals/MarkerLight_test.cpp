/*
 * Steps a marker light frame by frame and reads its particle group directly: the colour stays
 * fixed while the alpha is above zero only in the first fifth of the particle's life. The second
 * test makes the same call without the glow texture among the harness resources and expects the
 * entity to get no effect.
 */
#include "game/visuals/MarkerLight.h"

#include <gtest/gtest.h>

#include "SPK/Group.h"
#include "engine/particles/ParticleSystemComponentProcessor.h"
#include "engine/world/World.h"
#include "tests/support/GameplayHarness.h"

namespace zorva {
namespace {

TEST(MarkerLightTest, ALightIsLitOnlyInTheFirstFifthOfEachPeriod) {
    test::GameplayHarness::Options options;
    options.frameSeconds = 0.05f;
    options.resources = {kMarkerLightGlow};
    test::GameplayHarness harness(options);
    const grelt::Entity light = harness.world().spawn();
    // A period of 1.5 s is 30 frames of 0.05 s, lit for about six of them; the 200 frames below
    // span 10 s, over six periods.
    createMarkerLight(harness.world(), light, glm::vec3(1.0f, 0.5f, 0.0f), 1.5f);
    const SPK::Ref<SPK::System> system = harness.world().vfx().getSystem(light);
    ASSERT_NE(system, nullptr);
    ASSERT_EQ(system->getNbGroups(), 1u);
    const SPK::Group& group = *system->getGroup(0);
    EXPECT_EQ(group.getName(), "main_marker_light_group");
    EXPECT_EQ(group.getCapacity(), 1u);
    EXPECT_FLOAT_EQ(group.getMinLifeTime(), 1.5f);
    EXPECT_FLOAT_EQ(group.getMaxLifeTime(), 1.5f);

    int litFrames = 0;
    int particles = 0;
    for (int frame = 0; frame < 200; ++frame) {
        harness.step(1);
        if (group.getNbParticles() == 0) continue;
        ++particles;
        const float lifeFraction = group.getAges()[0] / group.getLifeTimes()[0];
        const SPK::Color colour = group.getColors()[0];
        EXPECT_EQ(colour.r, 255);
        // Green 0.5 gives 0.5 * 255 = 127.5, which is cut to 127, not rounded up.
        EXPECT_EQ(colour.g, 127);
        EXPECT_EQ(colour.b, 0);
        if (lifeFraction >= 0.2f) {
            EXPECT_EQ(colour.a, 0) << "dark at " << lifeFraction << " of its life";
        } else if (lifeFraction > 0.0f) {
            EXPECT_GT(colour.a, 0) << "lit at " << lifeFraction;
            ++litFrames;
        }
    }
    EXPECT_GT(particles, 100);
    EXPECT_GT(litFrames, 10);
}

TEST(MarkerLightTest, NoGlowTextureNoLight) {
    test::GameplayHarness harness;
    const grelt::Entity light = harness.world().spawn();
    createMarkerLight(harness.world(), light, glm::vec3(1.0f), 1.0f);
    EXPECT_FALSE(harness.world().vfx().has(light));
}

} // namespace
} // namespace zorva

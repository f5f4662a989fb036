/*
 * Steps a big ship's death animation at a fixed frame time and checks when, where and how large
 * its explosions are asked for. The fixture hands the animation to the visuals with a callback
 * that sets done, and tests read the requests from the recording environment. Recorded effects
 * burn until a test calls burnOut, so the test decides whether the death ends by burn-out or by
 * its time limit. start must run before secondsOf, which counts from the frame stored there.
 */
#include "game/visuals/DyingAnimation_BigShip.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include <glm/vec3.hpp>

#include "engine/core/Id.h"
#include "tests/game/visuals/ShipVisualsFixture.h"

namespace zorva {
namespace {

using test::RecordedExplosion;

// A power of two, so frame counts turn into seconds exactly: 32 frames are 1 s.
constexpr float kDyingFrame = 1.0f / 32.0f;
constexpr const char* kDyingEffect = "data/vfx/explosions/expl_flame_01.vfx";

class DyingBigShipTest : public ::testing::Test, public test::ShipVisualsFixture {
protected:
    DyingBigShipTest() : test::ShipVisualsFixture(options({}, kDyingFrame)) {}

    grelt::Entity ship(const glm::vec3& at) {
        return harness.spawn(R"({"components": [{"type": "scenegraph", "data": {"name": "hull"}}]})", at);
    }
    void start(grelt::Entity entity, const std::vector<glm::vec3>& points, float scale, float delay) {
        startFrame = harness.frame();
        visuals().addHardcodedAnimation(
            std::make_unique<DyingAnimation_BigShip>(harness.world(), entity, points, kDyingEffect, scale, delay),
            [this] { done = true; });
    }
    // Seconds from the start to the update in which it was asked for.
    float secondsOf(const RecordedExplosion& explosion) const {
        // The 1 counts the update that made the request: a burst recorded with frame equal to
        // startFrame is 1/32 s old, not 0.
        return static_cast<float>(explosion.frame - startFrame + 1) * kDyingFrame;
    }
    // A burst may play either of the two sounds, so the tests rely on their sum.
    int largeExplosionSounds() const {
        return harness.soundCount("event:/Gameplay/explosions/explosion_large_1") +
               harness.soundCount("event:/Gameplay/explosions/explosion_large_2");
    }

    int startFrame = 0;
    bool done = false;
};

TEST_F(DyingBigShipTest, PointsBurstInOrderHalfASecondToPointEightApartAfterTheDelayOneToFourLarger) {
    const grelt::Entity hull = ship({10.0f, 0.0f, 0.0f});
    const std::vector<glm::vec3> points{{0, 0, -2}, {1, 0, 0}, {0, 3, 0}, {0, 0, 4}};
    start(hull, points, 10.0f, 1.0f);
    ASSERT_EQ(environment.glows.size(), 1u) << "a glow at the start";
    EXPECT_EQ(environment.glows[0], glm::vec3(10.0f, 0.0f, 0.0f));

    // The latest last burst is at 1 + 4 * 0.8 = 4.2 s, about 135 frames. The earliest is at 3 s,
    // so after 140 frames (4.375 s) the three-second burn limit has not run out either.
    harness.step(140);
    ASSERT_EQ(environment.explosions.size(), points.size());
    // Starts at the delay, so the first gap is measured from its end.
    float previous = 1.0f;
    for (std::size_t i = 0; i < points.size(); ++i) {
        const RecordedExplosion& explosion = environment.explosions[i];
        const float at = secondsOf(explosion);
        // Bursts fall on whole frames, hence one frame of slack at both ends.
        EXPECT_GE(at - previous, 0.5f - kDyingFrame) << i;
        EXPECT_LT(at - previous, 0.8f + kDyingFrame) << i;
        previous = at;
        EXPECT_EQ(explosion.request.position, glm::vec3(10.0f, 0.0f, 0.0f) + points[i]) << i;
        EXPECT_GE(explosion.request.scale, 11.0f);
        EXPECT_LT(explosion.request.scale, 14.0f);
        EXPECT_EQ(explosion.request.vfxId, grelt::Id(kDyingEffect));
    }
    EXPECT_EQ(largeExplosionSounds(), 4);
    EXPECT_FALSE(done) << "the effects still burn";
    environment.burnOut();
    harness.step();
    EXPECT_TRUE(done);
}

TEST_F(DyingBigShipTest, ItEndsEarlyWhenEveryEffectShownHasBurntOutBeforeTheNextPoint) {
    const grelt::Entity hull = ship(glm::vec3(0.0f));
    start(hull, {{0, 0, 0}, {1, 0, 0}, {2, 0, 0}}, 0.0f, 0.0f);
    while (environment.explosions.empty()) harness.step();
    environment.burnOut();
    harness.step();
    EXPECT_TRUE(done);
    // 90 frames are 2.8 s, more than the two gaps left could take together.
    harness.step(90);
    EXPECT_EQ(environment.explosions.size(), 1u) << "the points left never burst";
}

TEST_F(DyingBigShipTest, WithoutPointsItIsOverAtItsFirstUpdate) {
    const grelt::Entity hull = ship(glm::vec3(0.0f));
    DyingAnimation_BigShip none(harness.world(), hull, {}, kDyingEffect, 1.0f, 0.0f);
    EXPECT_TRUE(none.isFinished());
    start(hull, {}, 1.0f, 0.0f);
    harness.step();
    EXPECT_TRUE(done);
    EXPECT_TRUE(environment.explosions.empty());
}

TEST_F(DyingBigShipTest, AnEffectThatNeverEndsHoldsTheDeathThreeSecondsAfterTheLastPointAtMost) {
    const grelt::Entity hull = ship(glm::vec3(0.0f));
    start(hull, {{0, 0, 0}, {0, 1, 0}}, 1.0f, 0.0f);
    while (environment.explosions.size() < 2) harness.step();
    const int lastBurst = harness.frame();
    // 200 frames are 6.25 s, about twice the limit, so a timely end sets done well before the
    // count runs out.
    const int frames = stepUntil(done, 200);
    ASSERT_TRUE(done);
    EXPECT_NEAR(static_cast<float>(harness.frame() - lastBurst) * kDyingFrame, DyingAnimation_BigShip::kLongestBurn,
                kDyingFrame * 1.5f) << frames;
}

} // namespace
} // namespace zorva

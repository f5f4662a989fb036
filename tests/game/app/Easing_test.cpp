/*
 * Checks the easing curves, the Tween that plays one over time, and the frame-rate independent
 * share used to chase a goal. Curves take start, change, elapsed time and duration, so the end
 * value is start plus change, not the third argument.
 */
#include "game/app/Easing.h"

#include <cmath>

#include <gtest/gtest.h>

#include <glm/vec2.hpp>

namespace zorva::utils {
namespace {

struct EaseCase {
    const char* name;
    EasingFunction<float> ease;
    float fraction;
    float expected;
};

// Start 2, change 4, duration 2 s: the value at each fraction of the time.
TEST(Easing, CurvesTable) {
    // At half time the in curve has covered 0.5 cubed, or 0.125 of the change: 2 + 4 * 0.125 =
    // 2.5. The out curve mirrors it with 0.875, giving 5.5.
    const EaseCase cases[] = {
        {"linear half", EaseLinear<float>, 0.5f, 4.0f},
        {"in half", EaseIn<float>, 0.5f, 2.5f},
        {"out half", EaseOut<float>, 0.5f, 5.5f},
        {"out end", EaseOut<float>, 1.0f, 6.0f},
        {"out-back overshoot at 0.58", EaseOutBack<float>, 0.58f, 2.0f + 4.0f * 1.1f},
        {"out-back at 0.8", EaseOutBack<float>, 0.8f, 2.0f + 4.0f * 1.0465f},
        {"out-back start", EaseOutBack<float>, 0.0f, 2.0f},
    };
    for (const EaseCase& c : cases) {
        // The tolerance is a thousandth of the change, as the out-back factors are rounded.
        EXPECT_NEAR(c.ease(2.0f, 4.0f, c.fraction * 2.0f, 2.0f), c.expected, 4.0f * 1e-3f) << c.name;
    }
    EXPECT_EQ(EaseOutBack(2.0f, 4.0f, 2.0f, 2.0f), 6.0f);
}

TEST(Easing, VectorsFollowTheSameCurve) {
    // Half the duration gives 0.875 on each axis: 0 + 8 * 0.875 = 7 and 10 - 8 * 0.875 = 3.
    const glm::vec2 v = EaseOut(glm::vec2(0.0f, 10.0f), glm::vec2(8.0f, -8.0f), 0.2f, 0.4f);
    EXPECT_FLOAT_EQ(v.x, 7.0f);
    EXPECT_FLOAT_EQ(v.y, 3.0f);
}

TEST(Tween, LandsExactlyOnTheEndAndThenStays) {
    Tween<float> tween(EaseOutBack<float>, 1.0f, 2.0f, 1.0f);
    tween.update(0.58f);
    EXPECT_GT(tween.current, 3.0f);  // overshoot
    EXPECT_FALSE(tween.done);
    tween.update(0.5f);
    EXPECT_TRUE(tween.done);
    EXPECT_EQ(tween.current, 3.0f);
    tween.update(10.0f);
    EXPECT_EQ(tween.current, 3.0f);
    // Time stops counting once the tween is done: 0.58 + 0.5, without the later 10 s.
    EXPECT_FLOAT_EQ(tween.elapsed, 1.08f);
}

// With no duration there is no fraction to compute, so the tween must go straight to its end, 1 -
// 1 = 0, without dividing by zero.
TEST(Tween, ZeroDurationEndsAtTheFirstUpdate) {
    Tween<float> tween(EaseOut<float>, 1.0f, -1.0f, 0.0f);
    EXPECT_EQ(tween.current, 1.0f);
    tween.update(0.0f);
    EXPECT_TRUE(tween.done);
    EXPECT_EQ(tween.current, 0.0f);
}

// A value chasing a goal gets as far in a second at 20, 30, 60 or 144
// frames a second, and a frame far longer than 1 / rate never carries it
// past the goal.
TEST(ApproachShare, OneSecondOfChaseIsTheSameAtEveryFrameRate) {
    constexpr float kRate = 2.7f;
    for (const int fps : {20, 30, 60, 144}) {
        float value = 0.0f;
        // Each step leaves the same fraction of the gap per unit of time, so the product over one
        // second is exp(-2.7) at any frame rate, and value ends near 0.933.
        for (int frame = 0; frame < fps; ++frame) value += (1.0f - value) * approachShare(kRate, 1.0f / fps);
        EXPECT_NEAR(value, 1.0f - std::exp(-kRate), 1e-4f) << fps;
    }
    EXPECT_LT(approachShare(kRate, 5.0f), 1.0f);
    EXPECT_GT(approachShare(kRate, 5.0f), 0.99f);
    EXPECT_EQ(approachShare(kRate, 0.0f), 0.0f);
    EXPECT_EQ(approachShare(kRate, -0.1f), 0.0f);
}

} // namespace
} // namespace zorva::utils

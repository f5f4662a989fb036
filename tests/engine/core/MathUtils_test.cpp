/*
 * Checks the vector and curve helpers against values worked out by hand: rotations between two
 * directions, polar conversion and the normal density. Exact comparison is kept for the identity
 * quaternion, the rest allow for float rounding.
 */
#include "engine/core/MathUtils.h"

#include <cmath>
#include <glm/gtc/quaternion.hpp>
#include <gtest/gtest.h>

namespace grelt::utils::math {
namespace {

TEST(MathUtils, FromToRotationIsTheShortestArc) {
    const glm::quat q = fromToRotation({1, 0, 0}, {0, 1, 0});
    // A quarter turn about z stores half its angle: sin 45° = cos 45° = sqrt(0.5), about 0.7071,
    // in both z and w.
    const float h = std::sqrt(0.5f);
    EXPECT_NEAR(q.x, 0.0f, 1e-6f);
    EXPECT_NEAR(q.y, 0.0f, 1e-6f);
    EXPECT_NEAR(q.z, h, 1e-6f);
    EXPECT_NEAR(q.w, h, 1e-6f);
    const glm::vec3 turned = q * glm::vec3(1, 0, 0);
    EXPECT_NEAR(turned.y, 1.0f, 1e-6f);

    // Lengths do not matter, only directions.
    const glm::quat scaled = fromToRotation({0, 0, 3}, {0, 2, 0});
    const glm::vec3 v = scaled * glm::vec3(0, 0, 1);
    EXPECT_NEAR(v.y, 1.0f, 1e-6f);
}

TEST(MathUtils, OppositeAndZeroVectorsGiveTheIdentity) {
    for (const auto& q : {fromToRotation({1, 0, 0}, {-1, 0, 0}), fromToRotation({0, 0, 0}, {1, 0, 0})}) {
        EXPECT_EQ(q.w, 1.0f);
        EXPECT_EQ(q.x, 0.0f);
        EXPECT_EQ(q.y, 0.0f);
        EXPECT_EQ(q.z, 0.0f);
    }
}

TEST(MathUtils, ToPolar) {
    const glm::vec2 p = toPolar({0, -2});
    EXPECT_FLOAT_EQ(p.x, 2.0f);
    // Straight down is -pi/2; x holds the length, y the angle.
    EXPECT_FLOAT_EQ(p.y, -1.5707964f);
    EXPECT_FLOAT_EQ(toPolar({3, 4}).x, 5.0f);
}

TEST(MathUtils, GaussianPeaksAtTheMean) {
    EXPECT_NEAR(gaussian(0, 0, 1), 0.39894228f, 1e-6f);
    // One unit off the mean is two deviations here: 0.39894 / 0.5 * exp(-2) = 0.10798.
    EXPECT_NEAR(gaussian(3, 2, 0.5f), 0.10798193f, 1e-6f);
    EXPECT_FLOAT_EQ(gaussian(1, 0, 1), gaussian(-1, 0, 1));
}

} // namespace
} // namespace grelt::utils::math

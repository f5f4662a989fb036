/*
 * Checks the camera shake against values worked out separately in the tests. A shaker draws a
 * small direction from the seeded random generator when it is built with parameters; after that,
 * calculateShake adds each step to its elapsed time and moves the given position and orientation
 * by sines of that time. Results depend on the seed and on the whole sequence of steps, so the
 * tests reseed before building a shaker and keep their own sum of the time.
 */
#include "game/visuals/CameraShaker.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <set>

#include <glm/gtc/quaternion.hpp>

#include "engine/core/Random.h"

namespace zorva {
namespace {

// The order counts as much as the values: the seed test uses a drawn index from 0 to 3 to look up
// the expected step here.
constexpr std::array<float, 4> kSteps = {-0.0025f, 0.0025f, -0.002f, 0.002f};

void expectQuatNear(const glm::quat& actual, const glm::quat& expected) {
    // q and -q are the same rotation.
    const float sign = glm::dot(actual, expected) < 0.0f ? -1.0f : 1.0f;
    EXPECT_NEAR(actual.w, sign * expected.w, 1e-5f);
    EXPECT_NEAR(actual.x, sign * expected.x, 1e-5f);
    EXPECT_NEAR(actual.y, sign * expected.y, 1e-5f);
    EXPECT_NEAR(actual.z, sign * expected.z, 1e-5f);
}

// With zero frequencies, amplitude and direction the sums come to nothing, yet elapsed time still
// grows: 0.25 and 0.5 make 0.75. The remaining time of -1 is left as it was.
TEST(CameraShakerTest, ADefaultBuiltShakerMovesNothingButKeepsTime) {
    CameraShaker shaker;
    EXPECT_EQ(shaker.getDirection(), glm::vec3(0.0f));
    EXPECT_EQ(shaker.getPositionFrequency(), 0.0f);
    EXPECT_EQ(shaker.getRotationFrequency(), 0.0f);
    EXPECT_EQ(shaker.getRotationAmplitude(), 0.0f);
    EXPECT_EQ(shaker.remaining, -1.0f);

    glm::vec3 position(3.0f, -1.0f, 7.0f);
    const glm::quat start = glm::angleAxis(0.7f, glm::normalize(glm::vec3(1.0f, 2.0f, 0.5f)));
    glm::quat orientation = start;
    shaker.calculateShake(0.25f, position, orientation);
    shaker.calculateShake(0.5f, position, orientation);
    EXPECT_EQ(position, glm::vec3(3.0f, -1.0f, 7.0f));
    expectQuatNear(orientation, start);
    EXPECT_FLOAT_EQ(shaker.getElapsed(), 0.75f);
    EXPECT_EQ(shaker.remaining, -1.0f);
}

TEST(CameraShakerTest, DirectionIsDrawnXYZFromTheFourStepsAndFollowsTheSeed) {
    std::array<std::set<float>, 3> seen;
    for (std::uint32_t seed = 1; seed <= 64; ++seed) {
        grelt::utils::srand(seed);
        const CameraShaker shaker(1.0f, 2.0f, 3.0f);
        // The same seed drawn by hand: x first, then y, then z.
        grelt::utils::srand(seed);
        // Reseeding and drawing three indices gives the expected direction only if the constructor
        // draws once per axis, in this order, and nothing else before them. An additional draw
        // there would shift the results.
        for (int axis = 0; axis < 3; ++axis) {
            const float expected = kSteps[static_cast<std::size_t>(grelt::utils::randIntRange(0, 3))];
            EXPECT_EQ(shaker.getDirection()[axis], expected) << "seed " << seed << " axis " << axis;
            seen[static_cast<std::size_t>(axis)].insert(shaker.getDirection()[axis]);
        }
        EXPECT_EQ(shaker.getElapsed(), 0.0f);
        EXPECT_EQ(shaker.remaining, -1.0f);
    }
    // Over the 64 seeds each axis must have taken all four steps, which catches a range that
    // leaves out its first or last index.
    for (const auto& values : seen) EXPECT_EQ(values.size(), kSteps.size());
}

struct ShakeCase {
    float positionFrequency;
    float rotationFrequency;
    float amplitudeDegrees;
    std::array<float, 3> steps;
};

// Offsets add to whatever position and orientation come in, so the expected values start from the
// previous result and not from the first one. For the damage channel's first step, 0.0333 * 50 is
// 1.665 radians, whose sine is about 0.996; times 0.7 this gives a yaw of about 0.70 degrees.
TEST(CameraShakerTest, EachCallAddsTheSinesOfTheAccumulatedTime) {
    const ShakeCase cases[] = {
        {0.0f, 45.0f, 0.08f, {0.016f, 0.016f, 0.016f}},   // the shot channel: yaw only
        {0.0f, 50.0f, 0.7f, {0.0333f, 0.05f, 0.01f}},     // the damage channel
        {12.0f, 3.0f, 25.0f, {0.1f, 0.2f, 0.3f}},         // both parts large enough to see
        {7.0f, 0.0f, 10.0f, {0.5f, 0.5f, 0.5f}},          // no rotation frequency: no yaw
    };
    for (const ShakeCase& c : cases) {
        SCOPED_TRACE(testing::Message() << c.positionFrequency << "/" << c.rotationFrequency << "/"
                                        << c.amplitudeDegrees);
        grelt::utils::srand(11);
        CameraShaker shaker(c.positionFrequency, c.rotationFrequency, c.amplitudeDegrees);
        const glm::vec3 direction = shaker.getDirection();
        glm::vec3 position(1.0f, 2.0f, 3.0f);
        // A tilted start shows the yaw turns about the camera's own up.
        glm::quat orientation = glm::angleAxis(glm::radians(30.0f), glm::vec3(1.0f, 0.0f, 0.0f));
        float elapsed = 0.0f;
        for (const float dt : c.steps) {
            const glm::vec3 before = position;
            const glm::quat turnedFrom = orientation;
            shaker.calculateShake(dt, position, orientation);
            // Time is added before the sine is taken, so the first call already shakes by its own
            // step instead of starting at sine zero.
            elapsed += dt;
            const glm::vec3 expectedPosition = before + direction * std::sin(elapsed * c.positionFrequency);
            EXPECT_NEAR(position.x, expectedPosition.x, 1e-6f);
            EXPECT_NEAR(position.y, expectedPosition.y, 1e-6f);
            EXPECT_NEAR(position.z, expectedPosition.z, 1e-6f);
            const float yaw = glm::radians(c.amplitudeDegrees * std::sin(elapsed * c.rotationFrequency));
            // Multiplying on the right turns about the camera's local up axis. On the left it
            // would turn about the world's up, which differs here because the start is tilted by
            // 30 degrees.
            expectQuatNear(orientation, turnedFrom * glm::angleAxis(yaw, glm::vec3(0.0f, 1.0f, 0.0f)));
            EXPECT_NEAR(glm::length(orientation), 1.0f, 1e-5f);
        }
        EXPECT_NEAR(shaker.getElapsed(), elapsed, 1e-6f);
    }
}

// The copy takes over the direction and the 0.1 s already elapsed, so the same 0.2 s step moves
// both alike. Setting remaining on the copy does not reach the original, and calculateShake does
// not count it down: it is still 0.6 after the step.
TEST(CameraShakerTest, ACopyShakesOnItsOwn) {
    grelt::utils::srand(3);
    CameraShaker original(5.0f, 40.0f, 2.0f);
    glm::vec3 position(0.0f);
    glm::quat orientation(1.0f, 0.0f, 0.0f, 0.0f);
    original.calculateShake(0.1f, position, orientation);

    CameraShaker copy = original;
    copy.remaining = 0.6f;
    glm::vec3 copyPosition = position;
    glm::quat copyOrientation = orientation;
    copy.calculateShake(0.2f, copyPosition, copyOrientation);
    original.calculateShake(0.2f, position, orientation);

    EXPECT_EQ(copy.getDirection(), original.getDirection());
    EXPECT_FLOAT_EQ(copy.getElapsed(), original.getElapsed());
    EXPECT_EQ(copyPosition, position);
    expectQuatNear(copyOrientation, orientation);
    EXPECT_EQ(original.remaining, -1.0f);
    EXPECT_FLOAT_EQ(copy.remaining, 0.6f);
}

} // namespace
} // namespace zorva

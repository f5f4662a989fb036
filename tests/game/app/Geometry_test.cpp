/*
 * Pins down the conventions of the geometry helpers: rotations between directions, look-at
 * orientation, inclusive bounds, curves, seeded random directions and the range of facing during a
 * turn. Some tests compare with values worked out by hand, others check a property such as length
 * or perpendicularity. Facings are cosines, so a larger value means a smaller angle, and headingAt
 * supplies the directions for that test.
 */
#include "game/app/Geometry.h"

#include <gtest/gtest.h>

#include <cmath>

#include <glm/geometric.hpp>
#include <glm/gtc/quaternion.hpp>
#include <glm/trigonometric.hpp>

#include "engine/core/Random.h"

namespace zorva::utils {
namespace {

// The tolerance for w shrinks with w itself: about 1e-6 when w is 1, but about 1e-9 when w is near
// 0. That is tight enough to tell -4.37e-8 from 0 in the antiparallel cases.
void expectQuat(const glm::quat& q, float x, float y, float z, float w, const char* what) {
    EXPECT_NEAR(q.x, x, 1e-6f) << what;
    EXPECT_NEAR(q.y, y, 1e-6f) << what;
    EXPECT_NEAR(q.z, z, 1e-6f) << what;
    EXPECT_NEAR(q.w, w, 1e-9f + 1e-6f * std::abs(w)) << what;
}

TEST(Geometry, RotationBetweenTable) {
    // The inputs need not be unit length, as (2, 0, 0) and (0, 3, 0) show. The expected values are
    // listed x, y, z, w, whereas glm's quaternion constructor takes w first by default.
    struct Case {
        const char* name;
        glm::vec3 from, to;
        float x, y, z, w;
    };
    // A quarter turn has a half angle of 45 degrees, whose sine and cosine are both sqrt(0.5),
    // about 0.7071.
    const float h = std::sqrt(0.5f);
    const Case cases[] = {
        // (0,0,1) x from is zero, so the fallback axis (1,0,0) x from is used.
        {"antiparallel z", {0, 0, 1}, {0, 0, -1}, 0, -1, 0, -4.371139e-8f},
        {"antiparallel x", {2, 0, 0}, {-1, 0, 0}, 0, 1, 0, -4.371139e-8f},
        {"same direction", {0, 3, 0}, {0, 1, 0}, 0, 0, 0, 1},
        {"quarter turn about z", {1, 0, 0}, {0, 1, 0}, 0, 0, h, h},
    };
    for (const Case& c : cases) {
        expectQuat(rotationBetween(c.from, c.to), c.x, c.y, c.z, c.w, c.name);
    }
    // The antiparallel w is the single-precision cosine of a right angle, not 0.
    EXPECT_FLOAT_EQ(rotationBetween({0, 0, 1}, {0, 0, -1}).w, -4.371139e-8f);
}

TEST(Geometry, RotationBetweenTakesFromOntoTo) {
    const glm::vec3 from = glm::normalize(glm::vec3(1, 2, 3));
    const glm::vec3 to = glm::normalize(glm::vec3(-2, 0.5f, 1));
    // Tests the effect of the rotation instead of its components, with two directions that lie on
    // no axis.
    const glm::vec3 turned = rotationBetween(from, to) * from;
    EXPECT_NEAR(glm::distance(turned, to), 0.0f, 1e-5f);
}

TEST(Geometry, LookAtPointsMinusZAtTheTargetWithYTowardsUp) {
    const glm::vec3 eye(3, 4, 5);
    const glm::vec3 target(-1, 0, 2);
    const glm::quat q = createLookAt(eye, target, glm::vec3(0, 1, 0));
    const glm::vec3 forward = q * glm::vec3(0, 0, -1);
    EXPECT_NEAR(glm::distance(forward, glm::normalize(target - eye)), 0.0f, 1e-5f);
    // The target lies below the eye, so the turned up vector leans and cannot equal (0, 1, 0). It
    // must still point upwards and stay perpendicular to the view direction.
    const glm::vec3 up = q * glm::vec3(0, 1, 0);
    EXPECT_GT(up.y, 0.0f);
    EXPECT_NEAR(glm::dot(up, forward), 0.0f, 1e-5f);
}

TEST(Geometry, PointTestsIncludeTheirBounds) {
    // The fields are x, y, width and height, so the far corner is (10 + 30, 20 + 40) = (40, 60),
    // which still counts as inside.
    const Rect rect{10, 20, 30, 40};
    EXPECT_TRUE(pointInRect({10, 20}, rect));
    EXPECT_TRUE(pointInRect({40, 60}, rect));
    EXPECT_FALSE(pointInRect({40.01f, 30}, rect));
    EXPECT_FALSE(pointInRect({15, 19.99f}, rect));

    // An ellipse 20 wide and 10 high around (5, 5).
    EXPECT_TRUE(pointInEllipse({15, 5}, {20, 10}, {5, 5}));
    // The size is the full width and height, so the half height is 5 and the edge lies at y = 5 -
    // 5 = 0.
    EXPECT_TRUE(pointInEllipse({5, 0}, {20, 10}, {5, 5}));
    EXPECT_FALSE(pointInEllipse({5, 11}, {20, 10}, {5, 5}));
    // Inside the bounding box but outside the curve: (8/10)^2 + (4/5)^2 = 1.28, which is more than
    // 1.
    EXPECT_FALSE(pointInEllipse({13, 9}, {20, 10}, {5, 5}));

    EXPECT_TRUE(vec3Equal({1, 2, 3}, {1, 2, 3.0000001f}));
    EXPECT_FALSE(vec3Equal({1, 2, 3}, {1, 2, 3.001f}));
}

TEST(Geometry, BeziersRunFromTheFirstToTheLastPoint) {
    const glm::vec3 p0(0, 0, 0), p1(0, 4, 0), p2(4, 4, 0), p3(4, 0, 0);
    EXPECT_EQ(cubicBezier(p0, p1, p2, p3, 0.0f), p0);
    EXPECT_EQ(cubicBezier(p0, p1, p2, p3, 1.0f), p3);
    // At one half the weights are 1/8, 3/8, 3/8 and 1/8, so x = 1.5 + 0.5 = 2 and y = 1.5 + 1.5 =
    // 3. These values are exact in floating point, so no tolerance is needed.
    EXPECT_EQ(cubicBezier(p0, p1, p2, p3, 0.5f), glm::vec3(2, 3, 0));
    // The weights are 1/4, 1/2 and 1/4: x = 4/4 = 1 and y = 4/2 + 4/4 = 3.
    EXPECT_EQ(quadraticBezier(p0, p1, p2, 0.5f), glm::vec3(1, 3, 0));
    EXPECT_EQ(quadraticBezier(p0, p1, p2, 1.0f), p2);
}

TEST(Geometry, RandomUnitVectorsAreUnitLengthAndFollowTheSeed) {
    grelt::utils::srand(7);
    const glm::vec3 first = randomUnitVector();
    for (int i = 0; i < 100; ++i) {
        EXPECT_NEAR(glm::length(randomUnitVector()), 1.0f, 1e-5f);
    }
    // Seeding again after a hundred more draws must bring back the first vector, so the result
    // depends on the seed alone and not on earlier calls.
    grelt::utils::srand(7);
    EXPECT_EQ(randomUnitVector(), first);
}

// A heading at `degrees` from -z, turned about +y.
glm::vec3 headingAt(float degrees) {
    // For example, 0 gives (0, 0, -1) and 90 gives (-1, 0, 0). The y part stays 0, so headings
    // turn in the horizontal plane.
    const float a = glm::radians(degrees);
    return glm::vec3(-std::sin(a), 0.0f, -std::cos(a));
}

TEST(Geometry, ASweptFacingSeesTheNearestPassWithinTheFrame) {
    const glm::vec3 ahead(0.0f, 0.0f, -1.0f);
    struct Case {
        const char* what;
        float fromDegrees;
        float toDegrees;
        float least;
        float most;
    };
    // The least facing belongs to the widest angle: turning from -40 to -10 degrees gives cos 40 =
    // 0.766 as least and cos 10 = 0.985 as most. In the first case both ends give 0.98, so looking
    // at the ends alone would miss the 1 in between.
    const Case cases[] = {
        // Both ends 11.5 degrees off (a facing of 0.98), the middle dead on.
        {"through the line", -11.5f, 11.5f, std::cos(glm::radians(11.5f)), 1.0f},
        {"towards it, not past", -40.0f, -10.0f, std::cos(glm::radians(40.0f)), std::cos(glm::radians(10.0f))},
        {"away from it", 10.0f, 40.0f, std::cos(glm::radians(40.0f)), std::cos(glm::radians(10.0f))},
        {"no turn", 5.0f, 5.0f, std::cos(glm::radians(5.0f)), std::cos(glm::radians(5.0f))},
    };
    for (const Case& c : cases) {
        const FacingRange range = sweptFacing(headingAt(c.fromDegrees), ahead, headingAt(c.toDegrees), ahead);
        EXPECT_NEAR(range.least, c.least, 1e-5f) << c.what;
        EXPECT_NEAR(range.most, c.most, 1e-5f) << c.what;
    }
    // Passing above the line: the nearest is the line's angle to the plane
    // of the turn.
    const glm::vec3 tilted = glm::normalize(glm::vec3(0.0f, std::sin(glm::radians(5.0f)), -std::cos(glm::radians(5.0f))));
    EXPECT_NEAR(sweptFacing(headingAt(-30.0f), tilted, headingAt(30.0f), tilted).most, std::cos(glm::radians(5.0f)),
                1e-5f);
    // The line turns with the heading: the heading never gains on it.
    const FacingRange chased = sweptFacing(headingAt(-20.0f), headingAt(0.0f), headingAt(10.0f), headingAt(30.0f));
    // Both directions turn by 30 degrees, from -20 to 10 and from 0 to 30, so the gap stays at 20
    // degrees and least equals most.
    EXPECT_NEAR(chased.least, std::cos(glm::radians(20.0f)), 1e-5f);
    EXPECT_NEAR(chased.most, std::cos(glm::radians(20.0f)), 1e-5f);
}

} // namespace
} // namespace zorva::utils

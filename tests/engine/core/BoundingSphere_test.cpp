/*
 * Checks a sphere whose centre stays put while its radius grows to reach the farthest point given,
 * and the ray test against such spheres. The table drives one parameterised test through hits from
 * outside and inside, misses and a tangent ray.
 */
#include "engine/core/BoundingSphere.h"

#include <gtest/gtest.h>

namespace grelt {
namespace {

TEST(BoundingSphere, GrowsAroundAFixedCentre) {
    BoundingSphere sphere;
    EXPECT_FALSE(sphere.isValid());
    // A negative radius marks the empty sphere.
    EXPECT_EQ(sphere.getRadius(), -1.0f);
    sphere.updateBounds({3, 4, 0});
    sphere.updateBounds({1, 0, 0});
    // The point (3, 4, 0) lies 5 from the origin; the later one, at distance 1, must not shrink
    // the radius.
    EXPECT_FLOAT_EQ(sphere.getRadius(), 5.0f);
    EXPECT_EQ(sphere.getPosition(), glm::vec3(0));
    EXPECT_TRUE(sphere.isValid());
    sphere.reset();
    EXPECT_FALSE(sphere.isValid());
}

struct RayCase {
    glm::vec3 origin;
    glm::vec3 direction;
    bool hits;
    glm::vec3 hit;
};

class SphereRay : public ::testing::TestWithParam<RayCase> {};

TEST_P(SphereRay, HitsNearSideOrFarSideFromInside) {
    const BoundingSphere sphere({0, 0, 0}, 5.0f);
    const auto& c = GetParam();
    // A value no table row expects, so a write to hit on a miss would show.
    glm::vec3 hit(123.0f);
    ASSERT_EQ(sphere.intersectsRay(c.origin, c.direction, hit), c.hits);
    if (c.hits) {
        EXPECT_NEAR(hit.x, c.hit.x, 1e-5f);
        EXPECT_NEAR(hit.y, c.hit.y, 1e-5f);
        EXPECT_NEAR(hit.z, c.hit.z, 1e-5f);
    } else {
        EXPECT_EQ(hit, glm::vec3(123.0f)) << "a miss leaves the out value alone";
    }
}

// From the centre the near crossing lies behind the ray, so the far side at z = 5 is reported. In
// the last row the ray only touches the sphere at x = 5, which still counts as a hit.
INSTANTIATE_TEST_SUITE_P(Table, SphereRay,
                         ::testing::Values(RayCase{{0, 0, -10}, {0, 0, 1}, true, {0, 0, -5}},
                                           RayCase{{0, 0, 0}, {0, 0, 1}, true, {0, 0, 5}},
                                           RayCase{{0, 10, -10}, {0, 0, 1}, false, {}},
                                           RayCase{{0, 0, 10}, {0, 0, 1}, false, {}},   // sphere behind
                                           RayCase{{5, 0, -10}, {0, 0, 1}, true, {5, 0, 0}}));

TEST(BoundingSphere, InvalidSphereIsNeverHit) {
    BoundingSphere sphere;
    glm::vec3 hit;
    EXPECT_FALSE(sphere.intersectsRay({0, 0, -10}, {0, 0, 1}, hit));
}

} // namespace
} // namespace grelt

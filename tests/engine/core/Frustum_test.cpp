#include "engine/core/Frustum.h"

#include "engine/core/AABB.h"
#include "engine/core/BoundingSphere.h"

#include <glm/gtc/matrix_transform.hpp>
#include <gtest/gtest.h>

namespace grelt {
namespace {

// A camera at the origin looking down -z, 90 degree field of view, near 1, far 100.
Frustum cameraFrustum() {
    const glm::mat4 projection = glm::perspective(glm::radians(90.0f), 1.0f, 1.0f, 100.0f);
    const glm::mat4 view = glm::lookAt(glm::vec3(0), glm::vec3(0, 0, -1), glm::vec3(0, 1, 0));
    return Frustum(projection * view);
}

TEST(Frustum, PlanesAreNormalisedAndPointInward) {
    const Frustum f = cameraFrustum();
    for (int i = 0; i < Frustum::PlaneCount; ++i) {
        const glm::vec4& p = f.getPlane(static_cast<Frustum::Plane>(i));
        EXPECT_NEAR(glm::length(glm::vec3(p)), 1.0f, 1e-5f) << i;
        // A point in the middle of the view is inside every plane.
        EXPECT_GT(glm::dot(glm::vec3(p), glm::vec3(0, 0, -10)) + p.w, 0.0f) << i;
    }
    EXPECT_NEAR(f.getPlane(Frustum::Near).z, -1.0f, 1e-5f);
    EXPECT_NEAR(f.getPlane(Frustum::Near).w, -1.0f, 1e-5f);
    EXPECT_NEAR(f.getPlane(Frustum::Far).z, 1.0f, 1e-5f);
    EXPECT_NEAR(f.getPlane(Frustum::Far).w, 100.0f, 1e-3f);
}

struct SphereCase {
    glm::vec3 centre;
    float radius;
    bool inside;
};

class FrustumSphere : public ::testing::TestWithParam<SphereCase> {};

TEST_P(FrustumSphere, OutsideOnlyWhenWhollyBeyondOnePlane) {
    const auto& c = GetParam();
    EXPECT_EQ(cameraFrustum().sphereInFrustum(BoundingSphere(c.centre, c.radius)), c.inside);
}

INSTANTIATE_TEST_SUITE_P(
    Table, FrustumSphere,
    ::testing::Values(SphereCase{{0, 0, -10}, 1, true},
                      SphereCase{{0, 0, -0.5f}, 1, true},     // behind the near plane by less than the radius
                      SphereCase{{0, 0, 0.5f}, 1, false},     // behind it by more
                      SphereCase{{0, 0, -101}, 2, true},      // straddles the far plane
                      SphereCase{{0, 0, -103}, 2, false},
                      SphereCase{{-30, 0, -10}, 1, false},    // left of the 45 degree side plane
                      SphereCase{{-30, 0, -10}, 15, true},
                      SphereCase{{0, 20, -10}, 1, false},
                      SphereCase{{0, -20, -10}, 1, false}));

TEST(Frustum, BoxTests) {
    const Frustum f = cameraFrustum();
    EXPECT_TRUE(f.boxInFrustum(AABB({-1, -1, -11}, {1, 1, -9})));
    EXPECT_TRUE(f.boxInFrustum(AABB({-50, -1, -11}, {-5, 1, -9}))) << "reaches in from the left";
    EXPECT_FALSE(f.boxInFrustum(AABB({-50, -1, -11}, {-20, 1, -9})));
    EXPECT_FALSE(f.boxInFrustum(AABB({-1, -1, 2}, {1, 1, 3}))) << "behind the camera";
    EXPECT_FALSE(f.boxInFrustum(AABB())) << "an empty box is nowhere";
}

TEST(Frustum, DefaultFrustumAcceptsEverything) {
    const Frustum f;
    EXPECT_TRUE(f.sphereInFrustum({1000, 0, 0}, 0.1f));
}

} // namespace
} // namespace grelt

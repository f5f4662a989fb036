/*
 * Checks the camera's matrices, its conversions between screen and world, its basis vectors and
 * its frustum against values worked out by hand. The screen size comes from a static source that
 * the fixture sets to 800 x 600 before a test and clears afterwards. A camera reads that size when
 * it is built and again in setFov, so a test that wants another size must set it before one of
 * those steps. Orientation angles are in degrees, and an unturned camera looks down -z.
 */
#include "engine/scene/Camera.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include <glm/geometric.hpp>
#include <glm/gtc/quaternion.hpp>

#include "engine/core/BoundingSphere.h"

namespace grelt {
namespace {

constexpr float kWidth = 800.0f;
constexpr float kHeight = 600.0f;

void expectNear(const glm::vec3& actual, const glm::vec3& expected, float tolerance = 1e-3f) {
    EXPECT_NEAR(actual.x, expected.x, tolerance);
    EXPECT_NEAR(actual.y, expected.y, tolerance);
    EXPECT_NEAR(actual.z, expected.z, tolerance);
}

class CameraTest : public ::testing::Test {
protected:
    void SetUp() override { setScreen(kWidth, kHeight); }
    // The source is static and would outlive the test, so it is emptied here to keep one test's
    // screen size out of the next.
    void TearDown() override { Camera::setScreenSizeSource({}); }
    static void setScreen(float w, float h) {
        // Captures by value, because the lambda is called long after this function's parameters
        // are gone.
        Camera::setScreenSizeSource([w, h] { return glm::vec2(w, h); });
    }
};

TEST_F(CameraTest, ProjectionFollowsTheFormulaForTheScreenAspect) {
    Camera camera(glm::vec3(0.0f), 60.0f, 1.0f, 5000.0f);
    const glm::mat4& p = camera.getProjectionMatrix();
    // The factor turns degrees into radians, and t is the tangent of half the field of view: tan
    // 30 is about 0.577, so p[1][1] is about 1.732 and p[0][0], divided by the 4:3 aspect, about
    // 1.299. Indices are column then row, so p[2][3] = -1 is the entry that puts -z into w for the
    // perspective divide.
    const float t = std::tan(60.0f * 0.017453292f * 0.5f);
    EXPECT_NEAR(p[0][0], 1.0f / ((kWidth / kHeight) * t), 1e-5f);
    EXPECT_NEAR(p[1][1], 1.0f / t, 1e-5f);
    EXPECT_NEAR(p[2][2], -5001.0f / 4999.0f, 1e-6f);
    EXPECT_EQ(p[2][3], -1.0f);
    EXPECT_NEAR(p[3][2], -10000.0f / 4999.0f, 1e-6f);
    EXPECT_EQ(p[3][3], 0.0f);
    EXPECT_EQ(p[0][1], 0.0f);
    EXPECT_EQ(p[2][0], 0.0f);
}

TEST_F(CameraTest, AspectIsKeptUntilTheFieldOfViewIsSetAgain) {
    Camera camera(glm::vec3(0.0f), 60.0f, 1.0f, 5000.0f);
    const float before = camera.getProjectionMatrix()[0][0];
    setScreen(1200.0f, 600.0f);
    EXPECT_EQ(camera.getProjectionMatrix()[0][0], before);
    // The same angle is set again on purpose: the call recomputes the aspect even if the angle
    // does not change. The aspect goes from 4/3 to 2, so the x scale shrinks to two thirds of its
    // old value.
    camera.setFov(60.0f);
    EXPECT_NEAR(camera.getProjectionMatrix()[0][0], before * (kWidth / kHeight) / 2.0f, 1e-5f);
}

TEST_F(CameraTest, WorldToScreenPutsThePointAheadAtTheCentreAndUpIsUp) {
    Camera camera(glm::vec3(5.0f, 2.0f, 3.0f), 60.0f, 1.0f, 5000.0f);
    const glm::vec3 ahead = camera.getPosition() + camera.getDir() * 10.0f;
    const glm::vec3 centre = camera.worldToScreenPoint(ahead);
    EXPECT_NEAR(centre.x, kWidth / 2.0f, 1e-2f);
    EXPECT_NEAR(centre.y, kHeight / 2.0f, 1e-2f);
    EXPECT_GT(centre.z, 0.0f);
    EXPECT_LT(centre.z, 1.0f);
    EXPECT_GT(camera.worldToScreenPoint(ahead + glm::vec3(0.0f, 1.0f, 0.0f)).y, kHeight / 2.0f);
    EXPECT_GT(camera.worldToScreenPoint(ahead + camera.getRight()).x, kWidth / 2.0f);
}

TEST_F(CameraTest, ScreenAndWorldConversionsInvertEachOther) {
    Camera camera(glm::vec3(1.0f, -2.0f, 4.0f), 45.0f, 0.5f, 500.0f);
    camera.setOrientation(glm::vec3(-20.0f, 35.0f, 10.0f));
    const glm::vec3 points[] = {{3.0f, 1.0f, -20.0f}, {-4.0f, -6.0f, -40.0f}, {1.0f, -2.0f, -3.0f}};
    for (const glm::vec3& worldPoint : points) {
        const glm::vec3 s = camera.worldToScreenPoint(worldPoint);
        // worldToScreen counts y from the bottom, screenToWorld from the top
        // with a one-pixel offset.
        const glm::vec3 back = camera.screenToWorldPoint(s.x, kHeight - 1.0f - s.y, s.z);
        // The tolerance is wider than the default because depth is not linear: with near 0.5 and
        // far 500, distant points crowd close to 1, and float rounding there grows when it is
        // turned back into world units.
        expectNear(back, worldPoint, 2e-2f);
    }
}

TEST_F(CameraTest, ScreenRowsMapToNdcWithTheOnePixelOffset) {
    Camera camera(glm::vec3(0.0f), 60.0f, 1.0f, 5000.0f);
    const glm::mat4 viewProjection = camera.getProjectionMatrix() * camera.getViewMatrix();
    auto ndcY = [&](float y) {
        const glm::vec4 c = viewProjection * glm::vec4(camera.screenToWorldPoint(100.0f, y, 0.5f), 1.0f);
        return c.y / c.w;
    };
    // A row y maps to 2 * (600 - y - 1) / 600 - 1. Row 599 gives exactly -1, while row 0 gives 2 *
    // 599 / 600 - 1, which is 2/600 short of +1.
    EXPECT_NEAR(ndcY(kHeight - 1.0f), -1.0f, 1e-3f);
    EXPECT_NEAR(ndcY(0.0f), 1.0f - 2.0f / kHeight, 1e-3f);
}

TEST_F(CameraTest, RayFromTheCentreStartsOnTheNearPlaneAlongTheViewDirection) {
    Camera camera(glm::vec3(0.0f, 0.0f, 10.0f), 60.0f, 1.0f, 5000.0f);
    camera.setOrientation(glm::vec3(0.0f, 30.0f, 0.0f));
    // The -1 cancels the one-pixel offset: row 299 gives (600 - 299 - 1) / 600 = 0.5, the exact
    // middle of the view.
    const CameraRay ray = camera.screenPointToRay(kWidth / 2.0f, kHeight / 2.0f - 1.0f);
    expectNear(ray.direction, camera.getDir(), 1e-3f);
    EXPECT_NEAR(glm::length(ray.direction), 1.0f, 1e-5f);
    // Measured along the view direction, the ray origin is 1 unit from the camera, which is the
    // near distance.
    EXPECT_NEAR(glm::dot(ray.origin - camera.getPosition(), camera.getDir()), 1.0f, 1e-3f);
}

TEST_F(CameraTest, EulerYawOfNinetyLooksDownMinusX) {
    Camera camera(glm::vec3(0.0f), 60.0f, 1.0f, 5000.0f);
    camera.setOrientation(glm::vec3(0.0f, 90.0f, 0.0f));
    expectNear(camera.getDir(), glm::vec3(-1.0f, 0.0f, 0.0f), 1e-5f);
    expectNear(camera.getUp(), glm::vec3(0.0f, 1.0f, 0.0f), 1e-5f);
}

TEST_F(CameraTest, BasisVectorsStayUnitLength) {
    Camera camera(glm::vec3(0.0f), 60.0f, 1.0f, 5000.0f);
    // glm takes w first. The squares of these four numbers add up to 0.87, so they must be
    // normalised to stand for a pure rotation.
    camera.setOrientation(glm::normalize(glm::quat(0.3f, -0.7f, 0.2f, 0.5f)));
    for (const glm::vec3& v : {camera.getRight(), camera.getUp(), camera.getDir()}) {
        EXPECT_NEAR(glm::length(v), 1.0f, 1e-5f);
    }
    EXPECT_NEAR(glm::dot(camera.getRight(), camera.getDir()), 0.0f, 1e-5f);
}

TEST_F(CameraTest, ViewIsTheInverseOfTheWorldMatrix) {
    Camera camera(glm::vec3(0.0f), 60.0f, 1.0f, 5000.0f);
    camera.setPosition(glm::vec3(3.0f, 4.0f, 5.0f));
    camera.setOrientation(glm::angleAxis(0.6f, glm::normalize(glm::vec3(1.0f, 1.0f, 0.0f))));
    const glm::mat4 product = camera.getViewMatrix() * camera.getWorldTransform();
    for (int c = 0; c < 4; ++c) {
        for (int r = 0; r < 4; ++r) {
            EXPECT_NEAR(product[c][r], c == r ? 1.0f : 0.0f, 1e-5f);
        }
    }
    expectNear(glm::vec3(camera.getWorldTransform()[3]), glm::vec3(3.0f, 4.0f, 5.0f));
}

TEST_F(CameraTest, FrustumFollowsTheCamera) {
    Camera camera(glm::vec3(0.0f), 60.0f, 1.0f, 100.0f);
    const BoundingSphere ahead(glm::vec3(0.0f, 0.0f, -50.0f), 1.0f);
    const BoundingSphere behind(glm::vec3(0.0f, 0.0f, 10.0f), 1.0f);
    // Its nearest point is 149 units away, well past the far plane at 100, so the radius cannot
    // bring it inside.
    const BoundingSphere beyondFar(glm::vec3(0.0f, 0.0f, -150.0f), 1.0f);
    EXPECT_TRUE(camera.getFrustum().sphereInFrustum(ahead));
    EXPECT_FALSE(camera.getFrustum().sphereInFrustum(behind));
    EXPECT_FALSE(camera.getFrustum().sphereInFrustum(beyondFar));

    // A half turn makes the camera look down +z, which swaps the results for the first two
    // spheres; a frustum left over from before the turn would fail here.
    camera.setOrientation(glm::vec3(0.0f, 180.0f, 0.0f));
    EXPECT_FALSE(camera.getFrustum().sphereInFrustum(ahead));
    EXPECT_TRUE(camera.getFrustum().sphereInFrustum(behind));

    // Still facing +z, the camera now has the sphere at z = -50 in front of it at 70 units, inside
    // the range of 1 to 100.
    camera.setPosition(glm::vec3(0.0f, 0.0f, -120.0f));
    EXPECT_TRUE(camera.getFrustum().sphereInFrustum(ahead));
}

TEST_F(CameraTest, ADegenerateScreenSizeKeepsTheMatricesFinite) {
    // Set before the camera is built, since the constructor reads it. A plain 0 / 0 aspect would
    // be NaN and spread through the matrices.
    setScreen(0.0f, 0.0f);
    Camera camera(glm::vec3(0.0f), 60.0f, 1.0f, 5000.0f);
    const glm::vec3 s = camera.worldToScreenPoint(glm::vec3(0.0f, 0.0f, -10.0f));
    EXPECT_TRUE(std::isfinite(camera.getProjectionMatrix()[0][0]));
    EXPECT_TRUE(std::isfinite(s.x) && std::isfinite(s.y) && std::isfinite(s.z));
}

}  // namespace
}  // namespace grelt

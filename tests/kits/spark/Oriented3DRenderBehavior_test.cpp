/*
 * Checks how an orientation setting is packed into one integer and how it turns into side, up and
 * look vectors. The vectors depend on state set beforehand: the camera frame, any fixed look and
 * up vectors, the group's graphical radius and, for some modes, the particle. Each compute call
 * overwrites the current vectors, so they are read right after it.
 */
#include "SparkTestSupport.h"

#include <gtest/gtest.h>

using namespace SPK;
using spktest::LogCapture;
using spktest::OneGroup;
using spktest::StepSettingsGuard;

namespace {

TEST(Oriented3DRenderBehavior, PresetCodes) {
    struct Case {
        int code;
        LookOrientation look;
        UpOrientation up;
        LockedAxis locked;
    };
    // A code is look * 256 + up + locked axis * 65536. For example 65794 = 65536 + 256 + 2, which
    // is locked axis 1, look 1 and up 2.
    const Case cases[] = {
        {0, LOOK_CAMERA_PLANE, UP_CAMERA, LOCK_LOOK},      {256, LOOK_CAMERA_POINT, UP_CAMERA, LOCK_LOOK},
        {65537, LOOK_CAMERA_PLANE, UP_DIRECTION, LOCK_UP}, {65794, LOOK_CAMERA_POINT, UP_AXIS, LOCK_UP},
        {768, LOOK_POINT, UP_CAMERA, LOCK_LOOK},           {514, LOOK_AXIS, UP_AXIS, LOCK_LOOK},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.code);
        Oriented3DRenderBehavior o;
        o.setOrientation(c.code);
        EXPECT_EQ(o.getLookOrientation(), c.look);
        EXPECT_EQ(o.getUpOrientation(), c.up);
        EXPECT_EQ(o.getLockedAxis(), c.locked);
        EXPECT_EQ(c.look * 256 + c.up + c.locked * 65536, c.code);
    }
    EXPECT_EQ(CAMERA_PLANE_ALIGNED, 0);
    EXPECT_EQ(DIRECTION_ALIGNED, 65537);
    EXPECT_EQ(AROUND_AXIS, 65794);
    EXPECT_EQ(TOWARDS_POINT, 768);
    EXPECT_EQ(FIXED_ORIENTATION, 514);
    EXPECT_EQ(CAMERA_POINT_ALIGNED, 256);

    LogCapture log;
    Oriented3DRenderBehavior o;
    o.setOrientation(AROUND_AXIS);
    // Look value 4 is past LOOK_POINT, which is 3. The call must be refused with one message and
    // leave the look from AROUND_AXIS in place.
    o.setOrientation(4 * 256);
    EXPECT_EQ(o.getLookOrientation(), LOOK_CAMERA_POINT);
    EXPECT_EQ(log.messages.size(), 1u);
}

void expectVec(const Vector3D& a, const Vector3D& b) {
    EXPECT_NEAR(a.x, b.x, 1e-5f);
    EXPECT_NEAR(a.y, b.y, 1e-5f);
    EXPECT_NEAR(a.z, b.z, 1e-5f);
}

TEST(Oriented3DRenderBehavior, OrientationVectors) {
    StepSettingsGuard steps;
    // One particle at (0, 0, -10) moving along +x, in a group of graphical radius 2.
    OneGroup fx(StraightEmitter::create(Vector3D(1, 0, 0), Point::create(Vector3D(0, 0, -10)), true, 1, -1.0f, 3.0f, 3.0f));
    // The radius scales side and up to length 2, while look stays a unit vector.
    fx.group->setGraphicalRadius(2.0f);
    fx.system->updateParticles(0.1f);
    ASSERT_EQ(fx.group->getNbParticles(), 1u);

    Oriented3DRenderBehavior o;
    // Camera at the origin looking down -z with y up.
    o.setCameraFrame(Vector3D(0, 0, -1), Vector3D(0, 1, 0), Vector3D(0, 0, 0));

    o.setOrientation(CAMERA_PLANE_ALIGNED);
    // A global orientation is the same for the whole group and is computed once. The others depend
    // on a particle's velocity or position and need the call that takes an index.
    ASSERT_TRUE(o.isGlobalOrientation());
    o.computeGlobalOrientation3D(*fx.group);
    expectVec(o.currentSide(), Vector3D(2, 0, 0));
    expectVec(o.currentUp(), Vector3D(0, 2, 0));
    expectVec(o.currentLook(), Vector3D(0, 0, 1));

    o.setOrientation(DIRECTION_ALIGNED);
    ASSERT_FALSE(o.isGlobalOrientation());
    o.computeSingleOrientation3D(*fx.group, 0);
    expectVec(o.currentUp(), Vector3D(2, 0, 0)); // along the velocity, kept exactly
    // Side is up cross look: (1, 0, 0) x (0, 0, 1) = (0, -1, 0), scaled by the radius 2. The sign
    // therefore depends on the order of the product.
    expectVec(o.currentSide(), Vector3D(0, -2, 0));

    // Facing the camera point from off-axis.
    o.setCameraFrame(Vector3D(0, 0, -1), Vector3D(0, 1, 0), Vector3D(10, 0, -10));
    o.setOrientation(CAMERA_POINT_ALIGNED);
    o.computeSingleOrientation3D(*fx.group, 0);
    // From the particle at (0, 0, -10) to the camera at (10, 0, -10) is (10, 0, 0), normalized to
    // (1, 0, 0).
    expectVec(o.currentLook(), Vector3D(1, 0, 0));
    expectVec(o.currentUp(), Vector3D(0, 2, 0));

    o.setOrientation(FIXED_ORIENTATION);
    o.setLookVector(Vector3D(0, 1, 0));
    o.setUpVector(Vector3D(0, 1, 0)); // parallel to look: any perpendicular up, still orthonormal
    o.computeGlobalOrientation3D(*fx.group);
    expectVec(o.currentLook(), Vector3D(0, 1, 0));
    // Many up vectors are perpendicular to look, so the checks cover length and right angles
    // instead of one exact vector.
    EXPECT_NEAR(glm::length(o.currentUp()), 2.0f, 1e-5f);
    EXPECT_NEAR(glm::dot(o.currentUp(), o.currentLook()), 0.0f, 1e-5f);
    EXPECT_NEAR(glm::dot(o.currentSide(), o.currentUp()), 0.0f, 1e-5f);
}

} // namespace

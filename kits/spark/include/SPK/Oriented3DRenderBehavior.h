#pragma once
// How quads (or other flat particles) are turned in 3D.
//
// Each quad has a look vector (its normal, pointing at the viewer) and an up
// vector, set from these sources:
//   look: LOOK_CAMERA_PLANE  opposite of the camera's viewing direction
//         LOOK_CAMERA_POINT  from the particle towards the camera position
//         LOOK_AXIS          the fixed look vector
//         LOOK_POINT         from the particle towards the fixed look vector taken as a point
//   up:   UP_CAMERA          the camera's up
//         UP_DIRECTION       the particle's velocity direction
//         UP_AXIS            the fixed up vector
//         UP_POINT           from the particle towards the fixed up vector taken as a point
// The locked axis keeps its source exactly; the other is made perpendicular
// to it. side = normalize(up x look); with LOCK_LOOK, up = look x side; with
// LOCK_UP, look = side x up. When the two sources are parallel (or a source
// is null) any perpendicular pair is chosen. side and up come out
// normalised and multiplied by the group's graphical radius.
//
// A preset code is look * 256 + up + locked * 65536. The fixed look vector
// defaults to (0, 0, 1), the fixed up vector to (0, 1, 0).

#include "SPK/Defs.h"

#include <cstddef>

namespace SPK {

class Group;

enum LookOrientation { LOOK_CAMERA_PLANE = 0, LOOK_CAMERA_POINT = 1, LOOK_AXIS = 2, LOOK_POINT = 3 };
enum UpOrientation { UP_CAMERA = 0, UP_DIRECTION = 1, UP_AXIS = 2, UP_POINT = 3 };
enum LockedAxis { LOCK_LOOK = 0, LOCK_UP = 1 };

enum OrientationPreset {
    CAMERA_PLANE_ALIGNED = LOOK_CAMERA_PLANE * 256 + UP_CAMERA + LOCK_LOOK * 65536,  // 0
    CAMERA_POINT_ALIGNED = LOOK_CAMERA_POINT * 256 + UP_CAMERA + LOCK_LOOK * 65536,  // 256
    DIRECTION_ALIGNED = LOOK_CAMERA_PLANE * 256 + UP_DIRECTION + LOCK_UP * 65536,    // 65537
    AROUND_AXIS = LOOK_CAMERA_POINT * 256 + UP_AXIS + LOCK_UP * 65536,               // 65794
    TOWARDS_POINT = LOOK_POINT * 256 + UP_CAMERA + LOCK_LOOK * 65536,                // 768
    FIXED_ORIENTATION = LOOK_AXIS * 256 + UP_AXIS + LOCK_LOOK * 65536,               // 514
};

class Oriented3DRenderBehavior {
public:
    Oriented3DRenderBehavior() = default;
    virtual ~Oriented3DRenderBehavior() = default;

    void setOrientation(LookOrientation look, UpOrientation up, LockedAxis locked);
    // Any code look * 256 + up + locked * 65536 with parts in range; others leave the orientation (with a message).
    void setOrientation(int presetCode);
    LookOrientation getLookOrientation() const { return look_; }
    UpOrientation getUpOrientation() const { return up_; }
    LockedAxis getLockedAxis() const { return locked_; }

    void setLookVector(const Vector3D& look) { fixedLook_ = look; }
    void setUpVector(const Vector3D& up) { fixedUp_ = up; }
    const Vector3D& getLookVector() const { return fixedLook_; }
    const Vector3D& getUpVector() const { return fixedUp_; }

    // Camera frame in particle space, given before the orientation steps of each render.
    void setCameraFrame(const Vector3D& cameraLook, const Vector3D& cameraUp, const Vector3D& cameraPosition);

    // True when one orientation serves every particle (look camera-plane or
    // axis, up camera or axis): call computeGlobalOrientation3D once;
    // otherwise computeSingleOrientation3D before each particle.
    bool isGlobalOrientation() const;
    void computeGlobalOrientation3D(const Group& group);
    void computeSingleOrientation3D(const Group& group, std::size_t particleIndex);

    // Results of the last orientation step.
    const Vector3D& currentLook() const { return look3D_; }
    const Vector3D& currentUp() const { return up3D_; }
    const Vector3D& currentSide() const { return side3D_; }

private:
    void orient(const Vector3D& position, const Vector3D& velocity, float radius);

    LookOrientation look_ = LOOK_CAMERA_PLANE;
    UpOrientation up_ = UP_CAMERA;
    LockedAxis locked_ = LOCK_LOOK;
    Vector3D fixedLook_{0.0f, 0.0f, 1.0f};
    Vector3D fixedUp_{0.0f, 1.0f, 0.0f};
    Vector3D cameraLook_{0.0f, 0.0f, -1.0f};
    Vector3D cameraUp_{0.0f, 1.0f, 0.0f};
    Vector3D cameraPosition_{0.0f};
    Vector3D look3D_{0.0f, 0.0f, 1.0f};
    Vector3D up3D_{0.0f, 1.0f, 0.0f};
    Vector3D side3D_{1.0f, 0.0f, 0.0f};
};

} // namespace SPK

/*
 * Builds the look, up and side vectors that orient quads, from camera, fixed or per-particle
 * sources. The camera frame and orientation are set first; then either one orientation is computed
 * for the whole group or one for each particle, and both routes end in orient(). Results stay in
 * members until the next computation overwrites them.
 */
#include "SPK/Oriented3DRenderBehavior.h"

#include "SPK/Group.h"
#include "SPK/Log.h"

#include "MathUtil.h"

#include <cmath>

namespace SPK {

void Oriented3DRenderBehavior::setOrientation(LookOrientation look, UpOrientation up, LockedAxis locked) {
    look_ = look;
    up_ = up;
    locked_ = locked;
}

void Oriented3DRenderBehavior::setOrientation(int presetCode) {
    // The code packs three fields as locked * 65536 + look * 256 + up, so 66049 unpacks to locked
    // 1, look 2, up 1. Negative codes and out-of-range fields leave the current orientation
    // unchanged.
    const int locked = presetCode / 65536;
    const int look = (presetCode % 65536) / 256;
    const int up = presetCode % 256;
    if (presetCode < 0 || locked > LOCK_UP || look > LOOK_POINT || up > UP_POINT) {
        logMessage(LogLevel::Warning,
                   "Oriented3DRenderBehavior::setOrientation(int) - unknown orientation code - it is ignored");
        return;
    }
    setOrientation(static_cast<LookOrientation>(look), static_cast<UpOrientation>(up), static_cast<LockedAxis>(locked));
}

void Oriented3DRenderBehavior::setCameraFrame(const Vector3D& cameraLook, const Vector3D& cameraUp,
                                              const Vector3D& cameraPosition) {
    cameraLook_ = cameraLook;
    cameraUp_ = cameraUp;
    cameraPosition_ = cameraPosition;
}

bool Oriented3DRenderBehavior::isGlobalOrientation() const {
    // True only when neither source reads the particle's position or velocity, which lets one
    // result serve the whole group.
    return (look_ == LOOK_CAMERA_PLANE || look_ == LOOK_AXIS) && (up_ == UP_CAMERA || up_ == UP_AXIS);
}

void Oriented3DRenderBehavior::computeGlobalOrientation3D(const Group& group) {
    // The zero position and velocity are placeholders, valid only while isGlobalOrientation()
    // holds.
    orient(Vector3D(0.0f), Vector3D(0.0f), group.getGraphicalRadius());
}

void Oriented3DRenderBehavior::computeSingleOrientation3D(const Group& group, std::size_t particleIndex) {
    orient(group.getPositions().at(particleIndex), group.getVelocities().at(particleIndex), group.getGraphicalRadius());
}

void Oriented3DRenderBehavior::orient(const Vector3D& position, const Vector3D& velocity, float radius) {
    Vector3D look;
    switch (look_) {
    case LOOK_CAMERA_PLANE: look = -cameraLook_; break;
    case LOOK_CAMERA_POINT: look = cameraPosition_ - position; break;
    case LOOK_AXIS: look = fixedLook_; break;
    case LOOK_POINT: look = fixedLook_ - position; break;
    }
    Vector3D up;
    switch (up_) {
    case UP_CAMERA: up = cameraUp_; break;
    case UP_DIRECTION: up = velocity; break;
    case UP_AXIS: up = fixedUp_; break;
    case UP_POINT: up = fixedUp_ - position; break;
    }
    // A source with no direction, such as the velocity of a resting particle, gets a substitute:
    // +Z for look, any perpendicular to look for up. Look must be settled first because the
    // substitute for up is built from it.
    if (!detail::tryNormalize(look, look)) look = Vector3D(0.0f, 0.0f, 1.0f);
    if (!detail::tryNormalize(up, up)) {
        Vector3D other;
        detail::orthonormalBasis(look, up, other);
    }
    Vector3D side;
    if (!detail::tryNormalize(glm::cross(up, look), side)) {
        // Parallel sources: keep the locked one and pick any perpendicular for the other.
        Vector3D a, b;
        detail::orthonormalBasis(locked_ == LOCK_LOOK ? look : up, a, b);
        if (locked_ == LOCK_LOOK) up = a;
        else look = a;
        side = glm::normalize(glm::cross(up, look));
    }
    // Look and up need not be perpendicular yet. The locked one is kept and the other is rebuilt
    // from it and side, which makes the three mutually orthogonal.
    if (locked_ == LOCK_LOOK)
        up = glm::cross(look, side);
    else
        look = glm::cross(side, up);
    // Look stays a unit vector, while up and side carry the radius.
    look3D_ = look;
    up3D_ = up * radius;
    side3D_ = side * radius;
}

} // namespace SPK

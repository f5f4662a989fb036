/*
 * A flight camera that gives the same point and up every frame, so it turns only because it moves.
 */
#include "game/level/FlybyCameraLookAtPoint.h"

#include "game/app/Geometry.h"

namespace zorva {

FlybyCameraLookAtPoint::FlybyCameraLookAtPoint(grelt::World& world, const glm::vec3& lookAt, float duration,
                                               const glm::vec3& p0, const glm::vec3& p1, const glm::vec3& p2,
                                               float fovDegrees, float nearPlane, float farPlane)
    : FlybyCamera(world, p0, duration, p0, p1, p2, fovDegrees, nearPlane, farPlane), m_lookAt(lookAt) {
    // Without this the flight would open with a swing towards the point, as each step closes only
    // part of the angle.
    setOrientation(utils::createLookAt(p0, lookAt, glm::vec3(0.0f, 1.0f, 0.0f)));
}

void FlybyCameraLookAtPoint::aim(glm::vec3& point, glm::vec3& up) const {
    point = m_lookAt;
    up = glm::vec3(0.0f, 1.0f, 0.0f);
}

} // namespace zorva

#pragma once

#include "game/level/FlybyCamera.h"

namespace zorva {

// Flies p0, p1, p2 while watching a fixed point, its up always (0, 1, 0).
class FlybyCameraLookAtPoint : public FlybyCamera {
public:
    FlybyCameraLookAtPoint(grelt::World& world, const glm::vec3& lookAt, float duration, const glm::vec3& p0,
                           const glm::vec3& p1, const glm::vec3& p2, float fovDegrees, float nearPlane,
                           float farPlane);

protected:
    void aim(glm::vec3& point, glm::vec3& up) const override;

private:
    glm::vec3 m_lookAt;
};

} // namespace zorva

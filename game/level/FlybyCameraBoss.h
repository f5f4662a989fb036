#pragma once

#include "engine/core/Entity.h"
#include "game/level/FlybyCamera.h"

namespace zorva {

// Flies p0, p1, p2 past an entity while watching it, with the entity's up.
// Without a living target it keeps its orientation and only flies.
class FlybyCameraBoss : public FlybyCamera {
public:
    FlybyCameraBoss(grelt::World& world, grelt::Entity target, float duration, const glm::vec3& start,
                    const glm::vec3& p0, const glm::vec3& p1, const glm::vec3& p2, float fovDegrees, float nearPlane,
                    float farPlane);

protected:
    void aim(glm::vec3& point, glm::vec3& up) const override;

private:
    bool targetAlive() const;

    grelt::Entity m_target;
};

} // namespace zorva

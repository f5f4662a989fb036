#pragma once

#include "engine/core/Entity.h"
#include "game/level/FlybyCamera.h"

namespace zorva {

// Flies in on the player's ship along p0, p1, p2 and lands on the ship
// camera's place at the end of its time, from then on riding along with it
// while it keeps turning towards the ship.
class FlybyCameraPlayer : public FlybyCamera {
public:
    FlybyCameraPlayer(grelt::World& world, grelt::Camera* shipCamera, float duration, const glm::vec3& p0,
                      const glm::vec3& p1, const glm::vec3& p2, float fovDegrees, float nearPlane, float farPlane);

protected:
    void aim(glm::vec3& point, glm::vec3& up) const override;
    glm::vec3 flightAt(float t) override;

private:
    grelt::Camera* m_shipCamera;
    grelt::Entity m_ship;
    glm::vec3 m_end{0.0f};
};

} // namespace zorva

#pragma once

#include <glm/vec3.hpp>

#include "engine/core/ITimeListener.h"
#include "engine/scene/Camera.h"

namespace grelt {
class World;
}

namespace zorva {

// What the cinematic cameras share: a Bezier flight over a fixed time while
// the camera turns smoothly towards its subject (5.5 times the frame time
// of the way each frame). They move themselves as listeners of the world's
// time manager for their whole life, and never complete on their own; the
// cinematic that made them decides when they are done.
// The world it is made for holds it (and drops it before that world's time
// manager); the cinematics that hold it too go before their world.
class FlybyCamera : public grelt::Camera, public grelt::ITimeListener {
public:
    static constexpr float kTurnRate = 5.5f;

    ~FlybyCamera() override;

    void onUpdate() override;
    // One frame of the flight (what onUpdate does with the frame time).
    void step(float dt);

    float getElapsed() const { return m_elapsed; }

protected:
    FlybyCamera(grelt::World& world, const glm::vec3& position, float duration, const glm::vec3& p0,
                const glm::vec3& p1, const glm::vec3& p2, float fovDegrees, float nearPlane, float farPlane);

    // Where the camera turns to and with which up, this frame.
    virtual void aim(glm::vec3& point, glm::vec3& up) const = 0;
    // The point on the flight at t in [0, 1].
    virtual glm::vec3 flightAt(float t);

    grelt::World& m_world;
    float m_duration;
    glm::vec3 m_p0;
    glm::vec3 m_p1;
    glm::vec3 m_p2;

private:
    float m_elapsed = 0.0f;
};

} // namespace zorva

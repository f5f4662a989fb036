#pragma once

#include <glm/gtc/quaternion.hpp>
#include <glm/vec3.hpp>

namespace zorva {

// A small sine shake: each call moves a position along a fixed random
// direction and yaws an orientation, both by sines of the time accumulated
// over the calls. The owner keeps its own countdown in `remaining`; the
// shaker never reads it. A plain copyable value.
class CameraShaker {
public:
    // Every field 0, remaining -1: shakes nothing.
    CameraShaker() = default;
    // Frequencies are in radians of the sine argument per second; the
    // amplitude is the peak yaw in degrees. Draws the direction's x, y and z,
    // in that order, from the engine's random generator.
    CameraShaker(float positionFrequency, float rotationFrequency, float rotationAmplitude);

    // Advances the time by dt and adds the shake to both in place.
    void calculateShake(float dt, glm::vec3& position, glm::quat& orientation);

    float getElapsed() const { return m_elapsed; }
    const glm::vec3& getDirection() const { return m_direction; }
    float getPositionFrequency() const { return m_positionFrequency; }
    float getRotationFrequency() const { return m_rotationFrequency; }
    float getRotationAmplitude() const { return m_rotationAmplitude; }

    float remaining = -1.0f;

private:
    float m_elapsed = 0.0f;
    glm::vec3 m_direction{0.0f};
    float m_positionFrequency = 0.0f;
    float m_rotationFrequency = 0.0f;
    float m_rotationAmplitude = 0.0f;
};

} // namespace zorva

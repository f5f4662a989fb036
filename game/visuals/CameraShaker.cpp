#include "game/visuals/CameraShaker.h"

#include <array>
#include <cmath>

#include "engine/core/Random.h"

namespace zorva {
namespace {

// Each axis moves by one of these, picked on its own; small enough that only
// the yaw is felt on the follow cameras, which use no positional shake.
constexpr std::array<float, 4> kDirectionSteps = {-0.0025f, 0.0025f, -0.002f, 0.002f};
constexpr float kHalfDegreeInRadians = 0.017453292f * 0.5f;

float drawDirectionStep() {
    return kDirectionSteps[static_cast<std::size_t>(grelt::utils::randIntRange(0, 3))];
}

} // namespace

CameraShaker::CameraShaker(float positionFrequency, float rotationFrequency, float rotationAmplitude)
    : m_positionFrequency(positionFrequency),
      m_rotationFrequency(rotationFrequency),
      m_rotationAmplitude(rotationAmplitude) {
    // Drawn one statement each: the order of the draws is part of what a
    // seeded run reproduces.
    m_direction.x = drawDirectionStep();
    m_direction.y = drawDirectionStep();
    m_direction.z = drawDirectionStep();
}

void CameraShaker::calculateShake(float dt, glm::vec3& position, glm::quat& orientation) {
    m_elapsed += dt;
    position += m_direction * std::sin(m_elapsed * m_positionFrequency);
    const float half = m_rotationAmplitude * std::sin(m_elapsed * m_rotationFrequency) * kHalfDegreeInRadians;
    const glm::quat yaw(std::cos(half), 0.0f, std::sin(half), 0.0f);
    orientation = orientation * yaw;
}

} // namespace zorva

#pragma once

#include <glm/vec3.hpp>

#include "game/ai/tree/BrainTree.h"

namespace zorva {

// Meant to run beside a flight to "DoBarrelRoll_destPos": with the chance
// "DoBarrelRoll_probability", drawn when it starts, it rolls the ship about
// its nose for half a second of flight somewhere between 30-50 % and 70-90 %
// of the way there, by impulses of "DoBarrelRoll_impulseMagnZ" per frame of
// a thirtieth of a second (so a roll turns alike at any frame rate). Never
// ends.
class AIState_DoBarrelRoll final : public BrainTree::Leaf {
public:
    explicit AIState_DoBarrelRoll(float rollDuration = 0.5f) : m_rollDuration(rollDuration) {}

    Status update() override;
    void initialize() override;

private:
    float m_rollDuration;
    glm::vec3 m_impulse{0.0f};
    glm::vec3 m_destPos{0.0f};
    float m_probability = 0.0f;
    float m_rollTime = 0.0f;
    float m_startDistance = 0.0f;
    float m_rollStartFraction = 0.0f;
    float m_rollEndFraction = 0.0f;
    bool m_doRoll = false;
};

} // namespace zorva

#pragma once

#include <cstdint>

#include <glm/vec3.hpp>

#include "game/ai/tree/BrainTree.h"

namespace zorva {

class AIAgent;
class AIAgentState;

// The laser ships' attack: under the gun attack's three conditions, every
// armed slot fires a beam each frame at a point off the target by the ship's
// "laser_accuracy" in a random direction, sweeping onto the target as the
// shooting time runs out (against a boosting player it stays off). Succeeds
// once it has fired for "AttackCurrentTarget_shootTime" seconds.
class AIState_AttackLaser final : public BrainTree::Leaf {
public:
    Status update() override;
    void initialize() override;

    // Seconds spent in firing position since the run began.
    float getShootingTime() const { return m_shootingTime; }

private:
    // One beam from every armed slot.
    void fire(AIAgent& agent, const AIAgentState& state) const;

    float m_distWhenStartShoot = 0.0f;
    float m_shootTime = 0.0f;
    float m_minShootingDist = 0.0f;
    float m_dotAccuracy = 0.0f;
    float m_shootingTime = 0.0f;
    glm::vec3 m_aimOffset{0.0f};
    float m_initialShootTime = 0.0f;
    std::int32_t m_slotCount = 0;
};

} // namespace zorva

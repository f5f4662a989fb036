/*
 * Burns down a budget of shooting time while the target is in range and in the cone, and steers
 * the beams by how much of that budget is spent. initialize draws one aim offset and keeps the
 * full time; update calls fire before it subtracts the frame time, so the first beams go to the
 * full offset.
 */
#include "game/ai/AIState_AttackLaser.h"

#include <algorithm>
#include <limits>

#include <glm/geometric.hpp>

#include "game/ai/AIAgent.h"
#include "game/ai/AIDataKeys.h"
#include "game/app/Geometry.h"
#include "game/gameplay/AIAgentState.h"

namespace zorva {

void AIState_AttackLaser::initialize() {
    AIAgent& agent = agentOf(blackboard);
    const AIAgentState& state = *agent.getState();
    m_distWhenStartShoot = state.getFloat(ai_keys::AttackCurrentTarget_distWhenStartShoot, 0.0f);
    m_shootTime = state.getFloat(ai_keys::AttackCurrentTarget_shootTime, 0.0f);
    m_minShootingDist = state.getFloat(ai_keys::AttackCurrentTarget_minShootingDist, 0.0f);
    m_dotAccuracy = agent.getDataFloat(ai_keys::dotAccuracy, ai_keys::kDefaultDotAccuracy);
    // Drawn once per run so that the beams slide in from one fixed side; a new draw each frame
    // would make them jump about.
    m_aimOffset =
        agent.getDataFloat(ai_keys::laser_accuracy, ai_keys::kDefaultLaserAccuracy) * utils::randomUnitVector();
    // m_shootTime is counted down by update, so the sweep needs this untouched copy to divide by.
    m_initialShootTime = m_shootTime;
    m_slotCount = agent.getWeaponsCount();
    m_shootingTime = 0.0f;
}

BrainTree::Node::Status AIState_AttackLaser::update() {
    AIAgent& agent = agentOf(blackboard);
    const AIAgentState& state = *agent.getState();
    const bool inRange = state.distanceToTarget < m_distWhenStartShoot && state.distanceToTarget >= m_minShootingDist;
    const bool inCone = state.facingTarget < 1.0f && state.facingTarget > m_dotAccuracy;
    if (inRange && inCone) {
        fire(agent, state);
        const float dt = agent.getFrameTime();
        m_shootingTime += dt;
        m_shootTime -= dt;
    }
    return m_shootTime <= 0.0f ? Status::Success : Status::Running;
}

void AIState_AttackLaser::fire(AIAgent& agent, const AIAgentState& state) const {
    if (m_slotCount <= 0) {
        return;
    }
    // The beams sweep from the offset onto the target as the time runs out;
    // a run that started without time is on the target at once.
    float sweep = 1.0f;
    if (state.targetIsBoostingPlayer) {
        sweep = 0.0f;
    } else if (m_initialShootTime > 0.0f) {
        sweep = std::clamp(1.0f - m_shootTime / m_initialShootTime, 0.0f, 1.0f);
    }
    const glm::vec3 start = state.targetPosition + m_aimOffset;
    // With 2 seconds at the start and 0.5 left, sweep is 0.75 and a quarter of the offset remains.
    const glm::vec3 aim = start + (state.targetPosition - start) * sweep;
    for (std::int32_t slot = 0; slot < m_slotCount; ++slot) {
        const glm::vec3 line = aim - agent.getSlotPosition(slot);
        const float length = glm::length(line);
        // A slot that sits on the aim point has no direction to fire in, and dividing by its
        // length would give an invalid vector.
        if (length > std::numeric_limits<float>::epsilon()) {
            agent.fireSlot(line / length, slot);
        }
    }
}

} // namespace zorva

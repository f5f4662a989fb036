/*
 * Spins the ship for a limited time during the middle stretch of a flight. All random choices,
 * whether to roll and where the stretch begins and ends, are made in initialize, so update only
 * compares the progress made with them.
 */
#include "game/ai/AIState_DoBarrelRoll.h"

#include <glm/geometric.hpp>

#include "engine/core/Random.h"
#include "game/ai/AIAgent.h"
#include "game/ai/AIDataKeys.h"
#include "game/gameplay/AIAgentState.h"

namespace zorva {

namespace {

// The roll's impulses are tuned per frame of this rate.
constexpr float kTunedFrameRate = 30.0f;

} // namespace

void AIState_DoBarrelRoll::initialize() {
    const AIAgentState& state = agentStateOf(blackboard);
    m_destPos = state.getVec3(ai_keys::DoBarrelRoll_destPos, glm::vec3(0.0f));
    m_probability = state.getFloat(ai_keys::DoBarrelRoll_probability, 0.0f);
    m_impulse = glm::vec3(0.0f, 0.0f, state.getFloat(ai_keys::DoBarrelRoll_impulseMagnZ, 0.0f));
    m_rollTime = 0.0f;
    m_doRoll = grelt::utils::randFloatRange(0.0f, 1.0f) < m_probability;
    m_startDistance = glm::length(state.position - m_destPos);
    m_rollStartFraction = grelt::utils::randFloatRange(0.3f, 0.5f);
    m_rollEndFraction = grelt::utils::randFloatRange(0.7f, 0.9f);
}

BrainTree::Node::Status AIState_DoBarrelRoll::update() {
    if (!m_doRoll || m_rollTime >= m_rollDuration) {
        return Status::Running;
    }
    AIAgent& agent = agentOf(blackboard);
    const float travelled = m_startDistance - glm::length(m_destPos - agent.getState()->position);
    // Progress is the distance gained on the destination, not the path flown: from 100 units away
    // with fractions 0.4 and 0.8, the ship rolls while it is between 60 and 20 units from the
    // point.
    if (travelled >= m_startDistance * m_rollStartFraction && travelled <= m_startDistance * m_rollEndFraction) {
        const float dt = agent.getFrameTime();
        // At 60 frames per second the factor is 0.5, so two frames push as much as one at 30.
        agent.applyLocalTorqueImpulse(m_impulse * (dt * kTunedFrameRate));
        m_rollTime += dt;
    }
    return Status::Running;
}

} // namespace zorva

/*
 * Applies a torque on each tick that brings the ship's up vector towards the target's; both
 * vectors are taken afresh, the coefficient once per run.
 */
#include "game/ai/AIState_MaintainTargetUp.h"

#include <glm/vec3.hpp>

#include "game/ai/AIAgent.h"
#include "game/ai/AIDataKeys.h"
#include "game/gameplay/AIAgentState.h"

namespace zorva {

void AIState_MaintainTargetUp::initialize() {
    m_coeff = agentStateOf(blackboard).getFloat(ai_keys::MaintainTargetUp_coeff, 0.0f);
}

BrainTree::Node::Status AIState_MaintainTargetUp::update() {
    // Switched off, it still reports Running, so a parent ticking it beside other nodes sees no
    // difference.
    if (m_coeff == 0.0f) {
        return Status::Running;
    }
    AIAgent& agent = agentOf(blackboard);
    const AIAgentState& state = *agent.getState();
    // Upside down relative to the target, the ship rolls about its nose.
    const glm::vec3 torque = AIAgent::turningTorque(state.up, state.targetUp, state.direction, m_coeff);
    if (torque != glm::vec3(0.0f)) {
        agent.applyTorque(torque);
    }
    return Status::Running;
}

} // namespace zorva

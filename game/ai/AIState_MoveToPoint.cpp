#include "game/ai/AIState_MoveToPoint.h"

#include <glm/geometric.hpp>

#include "game/ai/AIAgent.h"
#include "game/ai/AIDataKeys.h"
#include "game/gameplay/AIAgentState.h"

namespace zorva {

void AIState_MoveToPoint::initialize() {
    const AIAgentState& state = agentStateOf(blackboard);
    m_toPos = state.getVec3(ai_keys::MoveToPoint_toPos, glm::vec3(0.0f));
    m_tooNearThreshold = state.getFloat(ai_keys::MoveToPoint_tooNearThreshold, 0.0f);
    m_thrustMult = state.getFloat(ai_keys::MoveToPoint_thrustMult, 0.0f);
    m_facingCoeff = state.getFloat(ai_keys::MoveToPoint_facingCoeff, 0.0f);
}

BrainTree::Node::Status AIState_MoveToPoint::update() {
    AIAgent& agent = agentOf(blackboard);
    const AIAgentState& state = *agent.getState();
    if (m_tooNearThreshold > glm::length(m_toPos - state.position)) {
        return Status::Success;
    }
    agent.setThrust(state.defaultThrust * m_thrustMult);
    agent.faceToPoint(m_toPos, m_facingCoeff);
    return Status::Running;
}

void AIState_MoveToPoint::terminate(Status) { agentOf(blackboard).setThrust(0.0f); }

} // namespace zorva

#include "game/ai/AIState_ApproachToTarget.h"

#include <glm/geometric.hpp>

#include "game/ai/AIAgent.h"
#include "game/ai/AIDataKeys.h"
#include "game/ai/AIState_MoveToPoint.h"
#include "game/gameplay/AIAgentState.h"

namespace zorva {

void AIState_ApproachToTarget::initialize() {
    const AIAgentState& state = agentStateOf(blackboard);
    m_tooNearThreshold = state.getFloat(ai_keys::ApproachToTarget_tooNearThreshold, 0.0f);
    m_thrustCoeff = state.getFloat(ai_keys::ApproachToTarget_thrustCoeff, 0.0f);
    m_facingCoeff = state.getFloat(ai_keys::ApproachToTarget_facingCoeff, 0.0f);
}

BrainTree::Node::Status AIState_ApproachToTarget::update() {
    AIAgent& agent = agentOf(blackboard);
    const AIAgentState& state = *agent.getState();
    if (state.distanceToTarget < m_tooNearThreshold) {
        return Status::Success;
    }
    // Against the sideways drift as a break-away is (AIState_MoveToPoint::aim),
    // or a ship that came round fast circles its target without closing in.
    const glm::vec3 toTarget = state.targetPosition - state.position;
    agent.faceToPoint(state.position + AIState_MoveToPoint::aim(toTarget, state.velocity - state.targetVelocity) *
                                           glm::length(toTarget),
                      m_facingCoeff);
    agent.setThrust(state.defaultThrust * state.distanceToTarget * m_thrustCoeff);
    return Status::Running;
}

void AIState_ApproachToTarget::terminate(Status) { agentOf(blackboard).setThrust(0.0f); }

} // namespace zorva

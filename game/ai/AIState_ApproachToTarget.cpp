/*
 * Flies the agent at its target with a thrust proportional to the distance: initialize copies the
 * tuning values once per run, while update takes distance and position afresh each tick and so
 * follows a moving target.
 */
#include "game/ai/AIState_ApproachToTarget.h"

#include "game/ai/AIAgent.h"
#include "game/ai/AIDataKeys.h"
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
    agent.faceToPoint(state.targetPosition, m_facingCoeff);
    // With a defaultThrust of 100 and a coefficient of 0.01, 50 units away gives a thrust of 50
    // and 200 units gives 200.
    agent.setThrust(state.defaultThrust * state.distanceToTarget * m_thrustCoeff);
    return Status::Running;
}

void AIState_ApproachToTarget::terminate(Status) { agentOf(blackboard).setThrust(0.0f); }

} // namespace zorva

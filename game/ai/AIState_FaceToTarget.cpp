/*
 * Turns the agent towards the target's current position on every tick, with a coefficient read
 * once per run, so a changed value counts from the next start.
 */
#include "game/ai/AIState_FaceToTarget.h"

#include "game/ai/AIAgent.h"
#include "game/ai/AIDataKeys.h"
#include "game/gameplay/AIAgentState.h"

namespace zorva {

void AIState_FaceToTarget::initialize() {
    m_coeff = agentStateOf(blackboard).getFloat(ai_keys::FaceToTarget_coeff, 0.0f);
}

BrainTree::Node::Status AIState_FaceToTarget::update() {
    AIAgent& agent = agentOf(blackboard);
    agent.faceToPoint(agent.getState()->targetPosition, m_coeff);
    return Status::Running;
}

} // namespace zorva

/*
 * Counts down a time that is read when the leaf starts, so a node ticked just before it can write
 * a new one for each run.
 */
#include "game/ai/AIState_Wait.h"

#include "game/ai/AIAgent.h"
#include "game/ai/AIDataKeys.h"
#include "game/gameplay/AIAgentState.h"

namespace zorva {

void AIState_Wait::initialize() {
    m_timeLeft = agentStateOf(blackboard).getFloat(m_timeKey.empty() ? ai_keys::Wait_waitTime : m_timeKey, 0.0f);
}

BrainTree::Node::Status AIState_Wait::update() {
    m_timeLeft -= agentOf(blackboard).getFrameTime();
    return m_timeLeft <= 0.0f ? Status::Success : Status::Running;
}

} // namespace zorva

/*
 * Looks the agent's state up on every call and keeps no copy, so a state set later is seen.
 */
#include "game/ai/tree/Blackboard.h"

#include "game/ai/AIAgent.h"

namespace BrainTree {

zorva::AIAgentState* Blackboard::getAgentState() const { return m_agent != nullptr ? m_agent->getState() : nullptr; }

} // namespace BrainTree

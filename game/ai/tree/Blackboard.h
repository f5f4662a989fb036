#pragma once

namespace zorva {
class AIAgent;
class AIAgentState;
} // namespace zorva

namespace BrainTree {

// What the leaves of one tree share: the behaviour's agent handle, through
// which they read the agent's state and act on its ship. Set by the
// behaviour before its tree first runs; not owned.
class Blackboard {
public:
    zorva::AIAgent* getAgent() const { return m_agent; }
    // Null while there is no agent or the agent has no state yet.
    zorva::AIAgentState* getAgentState() const;
    void setAgent(zorva::AIAgent* agent) { m_agent = agent; }

private:
    zorva::AIAgent* m_agent = nullptr;
};

} // namespace BrainTree

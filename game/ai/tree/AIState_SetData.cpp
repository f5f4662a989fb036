/*
 * Writes a typed value into the agent's state when the tree reaches this leaf. update picks the
 * value, and the store overloads choose the setter by its type.
 */
#include "game/ai/tree/AIState_SetData.h"

#include "game/ai/tree/Blackboard.h"
#include "game/gameplay/AIAgentState.h"

namespace zorva {

namespace {

void store(AIAgentState& state, grelt::Id key, std::int32_t value) { state.setInt(key, value); }
void store(AIAgentState& state, grelt::Id key, float value) { state.setFloat(key, value); }
void store(AIAgentState& state, grelt::Id key, const glm::vec3& value) { state.setVec3(key, value); }
void store(AIAgentState& state, grelt::Id key, bool value) { state.setBool(key, value); }
void store(AIAgentState& state, grelt::Id key, grelt::Id value) { state.setId(key, value); }

} // namespace

template <class T>
BrainTree::Node::Status AIState_SetData<T>::update() {
    if (m_valueFunction) {
        // The result replaces m_value, so a fixed value and a computed one take the same path
        // below.
        m_value = m_valueFunction();
    }
    // Without a blackboard or agent state nothing is written, yet the step still succeeds.
    if (AIAgentState* state = blackboard != nullptr ? blackboard->getAgentState() : nullptr) {
        store(*state, m_key, m_value);
    }
    return Status::Success;
}

// update is defined in this source file, so each usable type needs a line here and a matching
// store overload.
template class AIState_SetData<std::int32_t>;
template class AIState_SetData<float>;
template class AIState_SetData<glm::vec3>;
template class AIState_SetData<bool>;
template class AIState_SetData<grelt::Id>;

} // namespace zorva

/*
 * Keeps the states in a list and the current one as an index into it. States are only appended, so
 * the index stays valid as the list grows.
 */
#include "game/app/StateMachine.h"

#include <utility>

namespace zorva {

void StateMachine::addState(grelt::Id name) {
    m_states.push_back(State{Handler(), name});
}

void StateMachine::replaceState(grelt::Id name, Handler handler) {
    const std::int32_t index = find(name);
    if (index >= 0) {
        m_states[static_cast<std::size_t>(index)].handler = std::move(handler);
    }
}

void StateMachine::setState(grelt::Id name) {
    const std::int32_t index = find(name);
    if (index >= 0) {
        m_current = index;
    }
}

void StateMachine::update() {
    if (m_current < 0) {
        return;
    }
    // Called in place from the list; setState inside the handler changes the index alone and
    // leaves the running handler where it is.
    m_states[static_cast<std::size_t>(m_current)].handler();
}

grelt::Id StateMachine::getCurrentState() const {
    return m_current < 0 ? grelt::Id() : m_states[static_cast<std::size_t>(m_current)].name;
}

std::int32_t StateMachine::find(grelt::Id name) const {
    for (std::size_t i = 0; i < m_states.size(); ++i) {
        if (m_states[i].name == name) {
            return static_cast<std::int32_t>(i);
        }
    }
    return -1;
}

} // namespace zorva

#pragma once

#include <cstdint>
#include <functional>
#include <vector>

#include "engine/core/Id.h"

namespace zorva {

// Named states with one handler each and a current state whose handler runs
// at every update. There are no enter or exit handlers: a handler moves the
// machine on with setState, and the new state's handler runs from the next
// update. Names need not be unique; a name always means its first state.
//
// Set every state up before the first update: a handler must not add or
// replace states of its own machine while it runs.
class StateMachine {
public:
    using Handler = std::function<void()>;

    // A new state with no handler; the current state stays.
    void addState(grelt::Id name);
    // The first state of that name takes the handler; without one, nothing
    // changes.
    void replaceState(grelt::Id name, Handler handler);
    // Without a state of that name the current state stays.
    void setState(grelt::Id name);
    // Runs the current state's handler; nothing before the first setState. A
    // state still without a handler throws std::bad_function_call.
    void update();

    // The current state's name; the empty Id when none is current.
    grelt::Id getCurrentState() const;

private:
    struct State {
        Handler handler;
        grelt::Id name;
    };

    std::int32_t find(grelt::Id name) const;

    std::vector<State> m_states;
    std::int32_t m_current = -1;
};

} // namespace zorva

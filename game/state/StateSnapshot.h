#pragma once

#include <memory>

namespace zorva {

class GameState;

// The player's state as it was before a transaction changed it, to be put
// back exactly when the transaction is refused or its record cannot be
// written: every value, the ones never saved (the hangar's flags) among
// them, and every record (inventory, quests, daily gift...), read back from
// its own saved form. Taken before the change; restore makes the state what
// it was and leaves the snapshot holding the changed state, which goes with
// it.
//
// The records come back as new objects, as after a load: nothing may keep a
// pointer to one across a transaction.
class StateSnapshot {
public:
    explicit StateSnapshot(GameState& state);
    ~StateSnapshot();
    StateSnapshot(const StateSnapshot&) = delete;
    StateSnapshot& operator=(const StateSnapshot&) = delete;

    // Once: later calls do nothing.
    void restore(GameState& state);

private:
    std::unique_ptr<GameState> m_before;
};

} // namespace zorva

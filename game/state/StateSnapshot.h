#pragma once

#include <memory>

namespace Json {
class Value;
}

namespace zorva {

class GameState;

// The player's state as it was before a transaction changed it, to be put
// back exactly when its record cannot be written or its change was cut
// short: every value, the ones never saved (the hangar's flags) among them,
// and every record (inventory, quests, daily gift...), read back from its
// own saved form. Taken before the change, it hears nothing of what is
// announced meanwhile; restore makes the state what it was, and the changed
// records go.
//
// The inventory stays the object it was; the other records come back as new
// objects, as after a load: nothing may keep a pointer to one of them
// across a transaction.
class StateSnapshot {
public:
    explicit StateSnapshot(GameState& state);
    ~StateSnapshot();
    StateSnapshot(const StateSnapshot&) = delete;
    StateSnapshot& operator=(const StateSnapshot&) = delete;

    // Once: later calls do nothing.
    void restore(GameState& state);

private:
    // The records' saved form, read anew when restored.
    std::unique_ptr<Json::Value> m_records;
    // The values besides, held by a state whose records hear nothing.
    std::unique_ptr<GameState> m_values;
};

} // namespace zorva

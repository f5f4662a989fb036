#pragma once

#include <memory>

namespace Json {
class Value;
}

namespace zorva {

class GameState;

// The player's state as it was before a transaction changed it, to be put
// back exactly when the transaction does not end done (refused after a
// change, its record not written, cut short): every value, the ones never
// saved (the hangar's flags) among them, and every record (inventory,
// quests, daily gift...), read back from its own saved form. Taken before
// the change, it hears nothing of what is announced meanwhile; restore
// makes the state what it was.
//
// The inventory stays the object it was, and so does every record whose
// saved form the change left as it was; a record it changed comes back as
// a new object, as after a load: nothing may keep a pointer to a record
// across a transaction that changes it.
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

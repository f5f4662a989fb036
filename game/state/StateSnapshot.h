#pragma once

#include <bitset>
#include <cstdint>
#include <memory>

namespace Json {
class Value;
}

namespace zorva {

class EventBus;
class GameState;

// The player's state as it was before a transaction changed it, to be put
// back exactly when the transaction does not end done (refused after a
// change, its record not written, cut short): every value, the ones never
// saved (the hangar's flags) among them, and every record (inventory,
// quests, daily gift...), read anew from its own saved form.
//
// Everything putting it back needs is made when it is taken: a whole copy
// of the state, whose records subscribe to the bus as the state's own do
// but hear nothing (EventBus::Dormant) until they are put back. A snapshot
// that cannot be made (memory running out) throws before the change
// starts; one that was made is put back by swaps alone, which ask for no
// memory and cannot fail: a change cut short by memory running out never
// leaves the state between what it was and what the change made it.
//
// The inventory stays the object it was; so does every record that
// keepUnchanged found the change left as it was, with whatever it keeps
// besides its saved form. Every other record comes back as a new object,
// as after a load: nothing may keep a pointer to a record across a
// transaction that is taken back.
class StateSnapshot {
public:
    explicit StateSnapshot(GameState& state);
    ~StateSnapshot();
    StateSnapshot(const StateSnapshot&) = delete;
    StateSnapshot& operator=(const StateSnapshot&) = delete;

    // Notes each record whose saved form the change left as it was, which
    // restore then leaves the object it is. Compares the saved forms, which
    // takes memory: out of it (std::bad_alloc), the records not noted yet
    // are all put back.
    void keepUnchanged(GameState& state);
    // Makes the state what it was. Allocates nothing and cannot fail. Once:
    // later calls do nothing.
    void restore(GameState& state) noexcept;

private:
    // The records' saved forms, which keepUnchanged compares.
    std::unique_ptr<Json::Value> m_records;
    // The state as it was: its values and a copy of each record, dormant
    // on the bus.
    std::unique_ptr<GameState> m_before;
    EventBus* m_bus = nullptr;
    std::uint32_t m_dormant = 0;
    // By the records' order: those the change left as they were.
    std::bitset<16> m_unchanged;
};

} // namespace zorva

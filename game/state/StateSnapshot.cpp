#include "game/state/StateSnapshot.h"

#include <utility>

#include <json/value.h>

#include "game/app/GameServices.h"
#include "game/state/GameState.h"
#include "game/state/PlayerInventory.h"
#include "game/state/SaveMeta.h"

namespace zorva {

namespace {

// The members of the saved document that are records of their own, as the
// state reads them (GameState::readDocument): only these are read back, so
// that a restore tells no repair of a value it then sets as it was.
constexpr const char* kRecords[] = {
    "m_playerInventory", "m_tutorial",   "m_level",         "m_narrativeState",      "m_explorationState", "m_stats",
    "m_questManager",    "m_dailyBonus", "m_rateGameState", "m_playerProgressState", "m_shipUpgrades",
};

} // namespace

StateSnapshot::StateSnapshot(GameState& state) : m_records(std::make_unique<Json::Value>(Json::objectValue)) {
    // The records through their saved form; writing the document stamps a
    // save time, which the state does not keep from this.
    const SaveMeta meta = state.m_saveMeta;
    Json::Value document = state.toJson();
    state.m_saveMeta = meta;
    for (const char* key : kRecords) (*m_records)[key] = std::move(document[key]);
    // Every other value as it is: the document would bring a value out of
    // its range back into it, and leaves out ids the game data does not
    // know. Held by a state made off the bus, whose records hear nothing.
    GameServices quiet = services();
    quiet.eventBus = nullptr;
    const ScopedGameServices offTheBus(quiet);
    m_values = std::make_unique<GameState>();
    m_values->copyValuesFrom(state);
}

StateSnapshot::~StateSnapshot() = default;

void StateSnapshot::restore(GameState& state) {
    if (m_values == nullptr) return;
    // The records read anew, on the bus as the state's own are.
    GameState before;
    before.readDocument(*m_records);
    before.copyValuesFrom(*m_values);
    m_values.reset();
    // What the state's own objects keep besides (the mining music's turn)
    // stays: it belongs to no transaction.
    const std::shared_ptr<PlayerInventory> kept = state.m_playerInventory;
    state.swapContents(before);
    // The inventory stays the object it was, which the hangar's windows read
    // through: only what it holds goes back.
    if (kept != nullptr && state.m_playerInventory != nullptr) {
        *kept = *state.m_playerInventory;
        std::swap(state.m_playerInventory, before.m_playerInventory);
        state.m_playerInventory->setOwner(&state);
        before.m_playerInventory->setOwner(&before);
    }
}

} // namespace zorva

#include "game/state/StateSnapshot.h"

#include <utility>

#include <json/value.h>

#include "game/app/GameServices.h"
#include "game/state/DailyBonus.h"
#include "game/state/ExplorationState.h"
#include "game/state/GameState.h"
#include "game/state/NarrativeState.h"
#include "game/state/PlayerInventory.h"
#include "game/state/PlayerLevel.h"
#include "game/state/PlayerProgressState.h"
#include "game/state/PlayerStats.h"
#include "game/state/QuestManager.h"
#include "game/state/RateGameState.h"
#include "game/state/ShipUpgradesContainer.h"
#include "game/state/Tutorial.h"

namespace zorva {

StateSnapshot::StateSnapshot(GameState& state) : m_records(std::make_unique<Json::Value>(Json::objectValue)) {
    // The records through their saved form.
    GameState::eachRecord([&](const char* key, auto member) { (*m_records)[key] = (state.*member)->toJson(); });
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
    // Only the records whose saved form changed are read anew: a record
    // the change left alone stays the object it was, with whatever it
    // keeps besides its saved form.
    Json::Value changed(Json::objectValue);
    GameState::eachRecord([&](const char* key, auto member) {
        const Json::Value& saved = (*m_records)[key];
        if ((state.*member)->toJson() != saved) changed[key] = saved;
    });
    // Everything put back is made first, on the bus as the state's own
    // records are: running out of memory here leaves the state as the
    // change left it, never half put back.
    GameState before;
    before.copyValuesFrom(*m_values);
    before.readRecords(changed);
    m_values.reset();

    // From here nothing allocates. The records left alone go to `before`
    // first, so that the swap hands them back.
    const std::shared_ptr<PlayerInventory> kept = state.m_playerInventory;
    GameState::eachRecord([&](const char* key, auto member) {
        if (!changed.isMember(key)) std::swap(state.*member, before.*member);
    });
    state.swapContents(before);
    // The inventory stays the object it was, which the hangar's windows read
    // through: only what it holds goes back.
    if (state.m_playerInventory != kept) {
        std::swap(*kept, *state.m_playerInventory);
        std::swap(state.m_playerInventory, before.m_playerInventory);
        state.m_playerInventory->setOwner(&state);
        before.m_playerInventory->setOwner(&before);
    }
}

} // namespace zorva

#include "game/state/StateSnapshot.h"

#include <type_traits>
#include <utility>

#include <json/value.h>

#include "game/app/EventBus.h"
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

// What the inventory holds goes back by a swap of the objects' contents.
static_assert(std::is_nothrow_swappable_v<PlayerInventory>);

StateSnapshot::StateSnapshot(GameState& state)
    : m_records(std::make_unique<Json::Value>(Json::objectValue)), m_bus(services().eventBus) {
    static_assert(GameState::recordCount() <= decltype(m_unchanged)().size(),
                  "every record has its place among the unchanged ones");
    // The records through their saved form.
    GameState::eachRecord([&](const char* key, auto member) { (*m_records)[key] = (state.*member)->toJson(); });
    // The copy's records subscribe as the state's own do, dormant: they hear
    // nothing of the change, and waking them asks for no memory.
    const EventBus::Dormant dormant(m_bus);
    m_dormant = dormant.tag();
    m_before = std::make_unique<GameState>();
    // Every other value as it is: the document would bring a value out of
    // its range back into it, and leaves out ids the game data does not
    // know.
    m_before->copyValuesFrom(state);
    m_before->readRecords(*m_records);
}

StateSnapshot::~StateSnapshot() = default;

void StateSnapshot::keepUnchanged(GameState& state) {
    if (m_before == nullptr) return;
    std::size_t index = 0;
    GameState::eachRecord([&](const char* key, auto member) {
        if ((state.*member)->toJson() == (*m_records)[key]) m_unchanged.set(index);
        ++index;
    });
}

void StateSnapshot::restore(GameState& state) noexcept {
    if (m_before == nullptr) return;
    GameState& before = *m_before;
    std::size_t index = 0;
    GameState::eachRecord([&](const char*, auto member) {
        auto& mine = state.*member;
        auto& kept = before.*member;
        if (m_unchanged.test(index++)) {
            // The change left it as it was: it stays, and so does what it
            // keeps besides its saved form. Its copy goes, never woken.
            kept.reset();
        } else if constexpr (std::is_same_v<std::remove_reference_t<decltype(mine)>, std::shared_ptr<PlayerInventory>>) {
            // The inventory stays the object it was, which the hangar's
            // windows read through: only what it holds goes back.
            std::swap(*mine, *kept);
            mine->setOwner(&state);
            kept->setOwner(&before);
        } else {
            std::swap(mine, kept);
        }
    });
    state.swapValues(before);
    // The records put back hear the bus from now on; what the change made
    // of them goes with the snapshot.
    if (m_bus != nullptr) m_bus->wake(m_dormant);
    m_before.reset();
}

} // namespace zorva

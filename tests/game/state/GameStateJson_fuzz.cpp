// Feeds arbitrary bytes to the game-state reader as a saved document: any
// input must be refused or read without a crash, and a document that was
// read must read again from what the state writes, as the same document. A state that was read is
// then played with for a moment (the day's renewals, the daily gift, the
// upgrades and prices, the counters), so that saved numbers reaching
// arithmetic are fuzzed as well.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "engine/core/JsonUtils.h"
#include "game/app/EventBus.h"
#include "game/app/Events.h"
#include "game/app/GameServices.h"
#include "game/state/DailyBonus.h"
#include "game/state/GameState.h"
#include "game/state/PlayerInventory.h"
#include "game/state/QuestManager.h"
#include "game/state/ShipUpgradesContainer.h"
#include "ProgressFixture.h"

namespace {

void playWith(zorva::GameState& state, zorva::EventBus& bus) {
    state.m_questManager->update();
    state.m_questManager->getSecondsUntilDailyRefresh();
    state.m_dailyBonus->isAvailable();
    state.m_dailyBonus->claim();
    for (auto& [ship, upgrades] : state.m_shipUpgrades->m_states) {
        for (std::int32_t kind = 0; kind < 4; ++kind) {
            upgrades.getNextUpgradePrice(static_cast<zorva::ShipUpgrade>(kind));
            upgrades.upgrade(static_cast<zorva::ShipUpgrade>(kind));
        }
    }
    zorva::PlayerInventory& inventory = *state.m_playerInventory;
    for (auto* items : {&inventory.m_uniqueItems, &inventory.getEquipment().getItems()}) {
        for (const zorva::UniquePlayerItem& item : *items) {
            item.getNextUpgradeResources();
            item.getSellPrice();
        }
    }
    bus.publish(zorva::events::MiningMissionEnded{INT32_MAX});
    state.addCurrency(zorva::MakeCurrency(INT64_MAX, zorva::CurrencyKind::SOFT));
    state.spendCurrency(zorva::MakeCurrency(INT64_MAX, zorva::CurrencyKind::SOFT));
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    zorva::EventBus bus;
    zorva::GameServices installed;
    installed.eventBus = &bus;
    zorva::testing::TestProgressServices clock(installed);
    clock.now = zorva::testing::kSomeUtcMidnight + 12 * 3600;
    zorva::ScopedGameServices scope(installed);

    const Json::Value document =
        grelt::JsonUtils::fromString(std::string_view(reinterpret_cast<const char*>(data), size));
    zorva::GameState state;
    installed.gameState = &state;
    if (state.fromJson(document)) {
        // Read again, it is the same game: it writes the same document.
        zorva::GameState again;
        installed.gameState = &again;
        Json::Value written = state.toJson();
        if (!again.fromJson(written)) std::abort();
        Json::Value rewritten = again.toJson();
        written["__meta"].removeMember("saveTimeStr");
        rewritten["__meta"].removeMember("saveTimeStr");
        if (rewritten != written) std::abort();
        installed.gameState = &state;
        playWith(state, bus);
    }
    return 0;
}

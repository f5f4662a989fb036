#include "game/state/StateSnapshot.h"

#include <utility>

#include <json/value.h>

#include "game/app/GameServices.h"
#include "game/state/GameState.h"
#include "game/state/PlayerInventory.h"
#include "game/state/SaveMeta.h"

namespace zorva {

namespace {

// The members of the saved document that are records of their own.
constexpr const char* kRecords[] = {
    "m_playerInventory", "m_tutorial",   "m_level",         "m_narrativeState",      "m_explorationState", "m_stats",
    "m_questManager",    "m_dailyBonus", "m_rateGameState", "m_playerProgressState", "m_shipUpgrades",
};

// Every value of a state that is not one of its records, unsaved ones too.
void copyValues(const GameState& from, GameState& to) {
    to.m_equipReminderCount = from.m_equipReminderCount;
    to.m_itemBoughtSinceReminder = from.m_itemBoughtSinceReminder;
    to.m_newShipObtained = from.m_newShipObtained;
    to.m_newLocationUnlocked = from.m_newLocationUnlocked;
    to.m_newShipCrafted = from.m_newShipCrafted;
    to.m_freeHuntJustWon = from.m_freeHuntJustWon;
    to.m_unlockedSolarSystems = from.m_unlockedSolarSystems;
    to.m_currency = from.m_currency;
    to.m_playerShip = from.m_playerShip;
    to.m_playerShips = from.m_playerShips;
    to.m_lastVisitedSolarSystem = from.m_lastVisitedSolarSystem;
    to.m_lastUnlockedLocation = from.m_lastUnlockedLocation;
    to.m_completeMissions = from.m_completeMissions;
    to.m_currentEnergy = from.m_currentEnergy;
    to.m_maxEnergy = from.m_maxEnergy;
    to.m_invertVertical = from.m_invertVertical;
    to.m_autofire = from.m_autofire;
    to.m_graphicsQuality = from.m_graphicsQuality;
    to.m_soundVolume = from.m_soundVolume;
    to.m_musicVolume = from.m_musicVolume;
    to.m_sensitivity = from.m_sensitivity;
    to.m_freehuntUnlocked = from.m_freehuntUnlocked;
    to.m_languageId = from.m_languageId;
    to.m_hudOpacity = from.m_hudOpacity;
    to.m_freeHuntCounter = from.m_freeHuntCounter;
    to.m_sendNotifications = from.m_sendNotifications;
    to.m_tiltControls = from.m_tiltControls;
    to.m_tiltCalibration = from.m_tiltCalibration;
    to.m_hasEverBeenCalibrated = from.m_hasEverBeenCalibrated;
    to.m_itemIdsCounter = from.m_itemIdsCounter;
    to.m_saveMeta = from.m_saveMeta;
}

} // namespace

StateSnapshot::StateSnapshot(GameState& state) : m_records(std::make_unique<Json::Value>(Json::objectValue)) {
    // The records through their saved form; writing the document stamps a
    // save time, which the state does not keep from this.
    const SaveMeta meta = state.m_saveMeta;
    const Json::Value document = state.toJson();
    state.m_saveMeta = meta;
    for (const char* key : kRecords) (*m_records)[key] = document[key];
    // Every other value as it is: the document would bring a value out of
    // its range back into it, and leaves out ids the game data does not
    // know. Held by a state made off the bus, whose records hear nothing.
    GameServices quiet = services();
    quiet.eventBus = nullptr;
    const ScopedGameServices offTheBus(quiet);
    m_values = std::make_unique<GameState>();
    copyValues(state, *m_values);
}

StateSnapshot::~StateSnapshot() = default;

void StateSnapshot::restore(GameState& state) {
    if (m_values == nullptr) return;
    // The records read anew, on the bus as the state's own are.
    GameState before;
    before.readDocument(*m_records);
    copyValues(*m_values, before);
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

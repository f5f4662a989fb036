#include "game/state/StateSnapshot.h"

#include <json/value.h>

#include "game/state/GameState.h"
#include "game/state/SaveMeta.h"

namespace zorva {

namespace {

// The members of the saved document that are records of their own.
constexpr const char* kRecords[] = {
    "m_playerInventory", "m_tutorial", "m_level",   "m_narrativeState",      "m_explorationState", "m_stats",
    "m_questManager",    "m_dailyBonus", "m_rateGameState", "m_playerProgressState", "m_shipUpgrades",
};

} // namespace

StateSnapshot::StateSnapshot(GameState& state) : m_before(std::make_unique<GameState>()) {
    GameState& before = *m_before;
    // The records through their saved form; writing the document stamps a
    // save time, which the state does not keep from this.
    const SaveMeta meta = state.m_saveMeta;
    const Json::Value document = state.toJson();
    state.m_saveMeta = meta;
    Json::Value records(Json::objectValue);
    for (const char* key : kRecords) records[key] = document[key];
    before.readDocument(records);
    // Every other value as it is, unsaved ones too: the document would bring
    // a value out of its range back into it, and leaves out ids the game
    // data does not know.
    before.m_equipReminderCount = state.m_equipReminderCount;
    before.m_itemBoughtSinceReminder = state.m_itemBoughtSinceReminder;
    before.m_newShipObtained = state.m_newShipObtained;
    before.m_newLocationUnlocked = state.m_newLocationUnlocked;
    before.m_newShipCrafted = state.m_newShipCrafted;
    before.m_freeHuntJustWon = state.m_freeHuntJustWon;
    before.m_unlockedSolarSystems = state.m_unlockedSolarSystems;
    before.m_currency = state.m_currency;
    before.m_playerShip = state.m_playerShip;
    before.m_playerShips = state.m_playerShips;
    before.m_lastVisitedSolarSystem = state.m_lastVisitedSolarSystem;
    before.m_lastUnlockedLocation = state.m_lastUnlockedLocation;
    before.m_completeMissions = state.m_completeMissions;
    before.m_currentEnergy = state.m_currentEnergy;
    before.m_maxEnergy = state.m_maxEnergy;
    before.m_invertVertical = state.m_invertVertical;
    before.m_autofire = state.m_autofire;
    before.m_graphicsQuality = state.m_graphicsQuality;
    before.m_soundVolume = state.m_soundVolume;
    before.m_musicVolume = state.m_musicVolume;
    before.m_sensitivity = state.m_sensitivity;
    before.m_freehuntUnlocked = state.m_freehuntUnlocked;
    before.m_languageId = state.m_languageId;
    before.m_hudOpacity = state.m_hudOpacity;
    before.m_freeHuntCounter = state.m_freeHuntCounter;
    before.m_sendNotifications = state.m_sendNotifications;
    before.m_tiltControls = state.m_tiltControls;
    before.m_tiltCalibration = state.m_tiltCalibration;
    before.m_hasEverBeenCalibrated = state.m_hasEverBeenCalibrated;
    before.m_itemIdsCounter = state.m_itemIdsCounter;
    before.m_saveMeta = meta;
}

StateSnapshot::~StateSnapshot() = default;

void StateSnapshot::restore(GameState& state) {
    if (m_before == nullptr) return;
    // What the state's own objects keep besides (the mining music's turn)
    // stays: it belongs to no transaction.
    state.swapContents(*m_before);
    m_before.reset();
}

} // namespace zorva

#include <ctime>
#include <limits>
#include <string>
#include <utility>

#include "engine/platform/Platform.h"
#include "game/state/DailyBonus.h"
#include "game/state/ExplorationState.h"
#include "game/state/NarrativeState.h"
#include "game/state/GameState.h"
#include "game/state/PlayerInventory.h"
#include "game/state/PlayerLevel.h"
#include "game/state/PlayerProgressState.h"
#include "game/state/PlayerStats.h"
#include "game/state/QuestManager.h"
#include "game/state/RateGameState.h"
#include "game/state/SerializationUtils.h"
#include "game/state/ShipUpgradesContainer.h"
#include "game/state/Tutorial.h"

// The saved document of the game state: writing it, and reading it into a
// state of its own before anything of this one changes.
namespace zorva {

namespace {

std::string currentTimeText() {
    const std::time_t now = std::time(nullptr);
    char buffer[64] = {};
    if (ctime_r(&now, buffer) == nullptr) return std::string();
    std::string text(buffer);
    if (!text.empty() && text.back() == '\n') text.pop_back();
    return text;
}

} // namespace

Json::Value GameState::toJson() {
    m_saveMeta.saveTimeStr = currentTimeText();

    Json::Value doc(Json::objectValue);
    doc["__meta"] = m_saveMeta.toJson();
    utils::writeIdSet(doc, "m_unlockedSolarSystems", m_unlockedSolarSystems);
    utils::writeIdSet(doc, "m_completeMissions", m_completeMissions);
    utils::writeIdSet(doc, "m_playerShips", m_playerShips);
    utils::writeId(doc, "m_playerShip", m_playerShip);
    doc["m_softCurrency"] = static_cast<Json::Int64>(m_currency[0].amount);
    doc["m_maxEnergy"] = static_cast<double>(m_maxEnergy);
    doc["m_currentEnergy"] = static_cast<double>(m_currentEnergy);
    utils::writeId(doc, "m_lastVisitedSolarSystem", m_lastVisitedSolarSystem);
    utils::writeId(doc, "m_lastUnlockedLocation", m_lastUnlockedLocation);
    doc["m_graphicsQuality"] = m_graphicsQuality;
    doc["m_soundVolume"] = m_soundVolume;
    doc["m_musicVolume"] = m_musicVolume;
    doc["m_sensitivity"] = static_cast<double>(m_sensitivity);
    doc["m_hudOpacity"] = static_cast<double>(m_hudOpacity);
    doc["m_freeHuntCounter"] = m_freeHuntCounter;
    doc["m_sendNotifications"] = m_sendNotifications;
    doc["m_tiltControls"] = m_tiltControls;
    doc["m_hasEverBeenCalibrated"] = m_hasEverBeenCalibrated;
    Json::Value tilt(Json::arrayValue);
    for (int i = 0; i < 3; ++i) tilt.append(static_cast<double>(m_tiltCalibration[i]));
    doc["m_tiltCalibration"] = std::move(tilt);
    doc["m_freehuntUnlocked"] = m_freehuntUnlocked;
    doc["m_itemIdsCounter"] = static_cast<Json::Int64>(m_itemIdsCounter);
    doc["m_invertVertical"] = m_invertVertical;
    doc["m_autofire"] = m_autofire;
    utils::writeId(doc, "m_languageId", m_languageId);
    doc["ver"] = kSaveVersion;
    doc["m_playerInventory"] = m_playerInventory->toJson();
    doc["m_tutorial"] = m_tutorial->toJson();
    doc["m_level"] = m_level->toJson();
    doc["m_narrativeState"] = m_narrativeState->toJson();
    doc["m_explorationState"] = m_explorationState->toJson();
    doc["m_stats"] = m_stats->toJson();
    doc["m_questManager"] = m_questManager->toJson();
    doc["m_dailyBonus"] = m_dailyBonus->toJson();
    doc["m_rateGameState"] = m_rateGameState->toJson();
    doc["m_playerProgressState"] = m_playerProgressState->toJson();
    doc["m_shipUpgrades"] = m_shipUpgrades->toJson();
    return doc;
}

bool GameState::fromJson(const Json::Value& document) {
    if (!document.isObject() || !document.isMember("ver")) return false;
    // Read into a state of its own, so that a document refused half-way
    // leaves this one untouched; records of the wrong JSON type throw.
    GameState incoming;
    try {
        if (document["ver"].asInt() != kSaveVersion) return false;
        incoming.readDocument(document);
        incoming.keepLoadedValuesInRange();
        if (document.isMember("m_playerShip")) incoming.keepAKnownPlayerShip();
    } catch (const std::exception&) {
        return false;
    }
    swapContents(incoming);
    rememberSettings();
    applySoundVolumes();
    migrate();
    return true;
}

void GameState::readDocument(const Json::Value& doc) {
    if (doc.isMember("__meta")) m_saveMeta.fromJson(doc["__meta"]);
    utils::readIdSet(doc, "m_unlockedSolarSystems", m_unlockedSolarSystems);
    utils::readIdSet(doc, "m_completeMissions", m_completeMissions);
    utils::readIdSet(doc, "m_playerShips", m_playerShips);

    // Values are taken as saved here; keepLoadedValuesInRange then brings
    // those out of their range back into it.
    utils::readField(doc, "m_playerShip", m_playerShip);
    // The slot keeps its kind; only the amount is saved.
    utils::readField(doc, "m_softCurrency", m_currency[0].amount);
    utils::readField(doc, "m_maxEnergy", m_maxEnergy);
    utils::readField(doc, "m_currentEnergy", m_currentEnergy);
    utils::readField(doc, "m_lastVisitedSolarSystem", m_lastVisitedSolarSystem);
    utils::readField(doc, "m_lastUnlockedLocation", m_lastUnlockedLocation);
    utils::readField(doc, "m_soundVolume", m_soundVolume);
    utils::readField(doc, "m_musicVolume", m_musicVolume);
    utils::readField(doc, "m_sensitivity", m_sensitivity);
    utils::readField(doc, "m_hudOpacity", m_hudOpacity);
    utils::readField(doc, "m_freeHuntCounter", m_freeHuntCounter);
    utils::readField(doc, "m_sendNotifications", m_sendNotifications);
    utils::readField(doc, "m_tiltControls", m_tiltControls);
    utils::readField(doc, "m_hasEverBeenCalibrated", m_hasEverBeenCalibrated);
    if (doc.isMember("m_tiltCalibration")) {
        const Json::Value& tilt = utils::expectArray(doc["m_tiltCalibration"], "m_tiltCalibration");
        // A missing element reads as 0.
        for (Json::ArrayIndex i = 0; i < 3; ++i) m_tiltCalibration[static_cast<int>(i)] = tilt.get(i, 0.0).asFloat();
    }
    utils::readField(doc, "m_freehuntUnlocked", m_freehuntUnlocked);
    utils::readField(doc, "m_itemIdsCounter", m_itemIdsCounter);
    utils::readField(doc, "m_invertVertical", m_invertVertical);
    utils::readField(doc, "m_autofire", m_autofire);
    utils::readField(doc, "m_languageId", m_languageId);
    if (doc.isMember("m_graphicsQuality")) {
        m_graphicsQuality = doc["m_graphicsQuality"].asInt();
    } else {
        m_graphicsQuality = grelt::platform::isLowEndDevice() ? 1 : 0;
    }

    // The records are fresh (built with this state); each reads its key.
    const std::pair<const char*, ISerializable*> records[] = {
        {"m_playerInventory", m_playerInventory.get()},
        {"m_tutorial", m_tutorial.get()},
        {"m_level", m_level.get()},
        {"m_narrativeState", m_narrativeState.get()},
        {"m_explorationState", m_explorationState.get()},
        {"m_stats", m_stats.get()},
        {"m_questManager", m_questManager.get()},
        {"m_dailyBonus", m_dailyBonus.get()},
        {"m_rateGameState", m_rateGameState.get()},
        {"m_playerProgressState", m_playerProgressState.get()},
        {"m_shipUpgrades", m_shipUpgrades.get()},
    };
    for (const auto& [key, record] : records) {
        if (doc.isMember(key)) record->fromJson(doc[key]);
    }
}

void GameState::keepLoadedValuesInRange() {
    // An edited or damaged save: each value the game cannot work with comes
    // back into its range, in one line naming it; everything else stays.
    m_currency[0].amount =
        utils::keepInRange<std::int64_t>("m_softCurrency", m_currency[0].amount, 0, std::numeric_limits<std::int64_t>::max());
    m_soundVolume = utils::keepInRange("m_soundVolume", m_soundVolume, 0, 100);
    m_musicVolume = utils::keepInRange("m_musicVolume", m_musicVolume, 0, 100);
    m_sensitivity = utils::keepInRange("m_sensitivity", m_sensitivity, 0.0f, 1.0f);
    m_hudOpacity = utils::keepInRange("m_hudOpacity", m_hudOpacity, 0.1f, 1.0f);
    m_freeHuntCounter =
        utils::keepInRange("m_freeHuntCounter", m_freeHuntCounter, 0, std::numeric_limits<std::int32_t>::max());
    if (m_graphicsQuality != 0 && m_graphicsQuality != 1) {
        const std::int32_t device = grelt::platform::isLowEndDevice() ? 1 : 0;
        utils::reportSavedValue("m_graphicsQuality " + std::to_string(m_graphicsQuality) + " is neither 0 nor 1; " +
                                std::to_string(device) + ", this device's, is kept");
        m_graphicsQuality = device;
    }
    m_itemIdsCounter =
        utils::keepInRange<std::int64_t>("m_itemIdsCounter", m_itemIdsCounter, 0, std::numeric_limits<std::int64_t>::max());
    m_playerInventory->giveEveryWeaponItsOwnId(m_itemIdsCounter);
}

void GameState::swapContents(GameState& other) noexcept {
    using std::swap;
    swap(m_playerInventory, other.m_playerInventory);
    swap(m_playerProgressState, other.m_playerProgressState);
    swap(m_equipReminderCount, other.m_equipReminderCount);
    swap(m_itemBoughtSinceReminder, other.m_itemBoughtSinceReminder);
    swap(m_newShipObtained, other.m_newShipObtained);
    swap(m_newLocationUnlocked, other.m_newLocationUnlocked);
    swap(m_newShipCrafted, other.m_newShipCrafted);
    swap(m_freeHuntJustWon, other.m_freeHuntJustWon);
    swap(m_unlockedSolarSystems, other.m_unlockedSolarSystems);
    swap(m_currency, other.m_currency);
    swap(m_playerShip, other.m_playerShip);
    swap(m_playerShips, other.m_playerShips);
    swap(m_shipUpgrades, other.m_shipUpgrades);
    swap(m_lastVisitedSolarSystem, other.m_lastVisitedSolarSystem);
    swap(m_lastUnlockedLocation, other.m_lastUnlockedLocation);
    swap(m_completeMissions, other.m_completeMissions);
    swap(m_tutorial, other.m_tutorial);
    swap(m_level, other.m_level);
    swap(m_explorationState, other.m_explorationState);
    swap(m_rateGameState, other.m_rateGameState);
    swap(m_questManager, other.m_questManager);
    swap(m_dailyBonus, other.m_dailyBonus);
    swap(m_stats, other.m_stats);
    swap(m_narrativeState, other.m_narrativeState);
    swap(m_currentEnergy, other.m_currentEnergy);
    swap(m_maxEnergy, other.m_maxEnergy);
    swap(m_invertVertical, other.m_invertVertical);
    swap(m_autofire, other.m_autofire);
    swap(m_graphicsQuality, other.m_graphicsQuality);
    swap(m_soundVolume, other.m_soundVolume);
    swap(m_musicVolume, other.m_musicVolume);
    swap(m_sensitivity, other.m_sensitivity);
    swap(m_freehuntUnlocked, other.m_freehuntUnlocked);
    swap(m_languageId, other.m_languageId);
    swap(m_hudOpacity, other.m_hudOpacity);
    swap(m_freeHuntCounter, other.m_freeHuntCounter);
    swap(m_sendNotifications, other.m_sendNotifications);
    swap(m_tiltControls, other.m_tiltControls);
    swap(m_tiltCalibration, other.m_tiltCalibration);
    swap(m_hasEverBeenCalibrated, other.m_hasEverBeenCalibrated);
    swap(m_itemIdsCounter, other.m_itemIdsCounter);
    swap(m_saveMeta, other.m_saveMeta);
    m_playerInventory->setOwner(this);
    other.m_playerInventory->setOwner(&other);
}

} // namespace zorva

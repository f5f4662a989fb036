#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <unordered_set>

#include <glm/vec3.hpp>
#include <json/value.h>

#include "engine/core/Id.h"
#include "engine/core/NonCopyable.h"
#include "game/database/GameCurrency.h"
#include "game/state/SaveMeta.h"

namespace zorva {

class DailyBonus;
class ExplorationState;
class MissionDescription;
class NarrativeState;
class PlayerInventory;
class PlayerLevel;
class PlayerProgressState;
class PlayerStats;
class QuestManager;
class RateGameState;
class ShipUpgradeState;
class Tutorial;

// The player's profile: money, owned ships with their upgrades, unlocked
// locations, completed missions, the settings, a few transient flags of the
// hangar screens, and the owned records (inventory, level, progress flags,
// tutorial, exploration, review prompt, statistics, pending narrative,
// quests, daily bonus).
//
// The game controller owns one at a time and replaces it whole when a game
// is reset or a saved one is loaded; everything else reaches it through
// services().gameState on the main thread. Changes of currency and location
// are published on the installed event bus.
//
// Settings changed through the setters (and settings read from a saved
// game) are also kept in one process-wide last-set record, which a new game
// prefers over the defaults: the player's settings survive a reset of the
// game within the same run. Automatic fire and graphics quality have no
// last-set value.
class GameState : public grelt::NonCopyable {
public:
    class ShipUpgradesContainer;

    // The version of the saved document; no other is read.
    static constexpr std::int32_t kSaveVersion = 10;
    // Each axis of the tilt calibration, in units of gravity: a resting
    // accelerometer reads 1 g, a calibration taken while moving a little
    // more. Loading and setting hold it alike.
    static constexpr float kMaxTiltCalibration = 2.0f;

    GameState();
    ~GameState();

    // Fills a freshly built state with a new game: the starting ship, the
    // first solar system, the starting weapon equipped and the starting goods.
    void initNewGame();

    // The saved document; stamps the save time into the save meta first.
    Json::Value toJson();
    // Reads a saved document (version 10 only). False when the document is
    // refused: no object, another version, or a state that would be written
    // back past the saved game's size limit; a refused document leaves this
    // state and the last-set settings as they were. Everything else is
    // read, each damaged value costing only itself, with one line on
    // standard error naming the field: a value out of its range (negative
    // currency or goods, a volume of 100000, an infinite energy, a ship
    // upgrade level past the ship's table, a weapon identity held twice, a
    // player ship the data does not know or the player does not own) is
    // brought back into it, a number past its type's end held to that end;
    // a value of the wrong JSON type keeps the value a missing key would; an
    // element of a list or a part of a record that cannot be read is left
    // out or read as new on its own, never its section; completed missions
    // and unlocked systems the game data does not know are left out with
    // one line counting them; a record that is not of its type is read as
    // new (a daily gift's counts as claimed today). On success, runs the
    // load-time migrations.
    bool fromJson(const Json::Value& document);

    // Ships.
    void addShip(grelt::Id ship);
    // Neither a ship that is not owned nor the current ship is removed.
    void removeShip(grelt::Id ship);
    void setPlayerShip(grelt::Id ship) { m_playerShip = ship; }
    grelt::Id getPlayerShip() const { return m_playerShip; }
    bool hasShip(grelt::Id ship) const { return m_playerShips.count(ship) != 0; }
    // Null for a ship without a record.
    ShipUpgradeState* getShipUpgradeState(grelt::Id ship) const;
    // 0 (the standard look) for a ship without a record or without skins.
    std::int32_t getShipSkin(grelt::Id ship) const;
    std::int32_t getCurrentShipSkin() const { return getShipSkin(m_playerShip); }
    void setShipSkin(grelt::Id ship, std::int32_t skin);

    // Currency. A price of amount 0, or of a kind that is no currency, is
    // never affordable. Amounts below 1 are not added or spent; an amount
    // more than is held is refused (false) and nothing changes, so that no
    // purchase is ever given for less than its price.
    GameCurrency getCurrency(CurrencyKind kind) const;
    bool canAfford(const GameCurrency& price) const;
    void addCurrency(const GameCurrency& amount);
    bool spendCurrency(const GameCurrency& amount);

    // Locations and missions. A location without missions, or without main
    // missions, is complete.
    bool isSolarSystemLocked(grelt::Id location) const { return m_unlockedSolarSystems.count(location) == 0; }
    void unlockSolarSystem(grelt::Id location);
    grelt::Id getLastVisitedSolarSystem() const { return m_lastVisitedSolarSystem; }
    void travelToSolarSystem(grelt::Id location);
    std::int32_t getMainMissionsCount(grelt::Id location) const;
    std::int32_t getCompletedMainMissionsCount(grelt::Id location) const;
    bool isLocationComplete(grelt::Id location) const;
    bool isMissionComplete(grelt::Id mission) const { return m_completeMissions.count(mission) != 0; }
    void markMissionComplete(const MissionDescription& mission);
    bool hasIncompleteStoryLocation() const;
    // One of the story's solar systems, "ss_flamy" to "ss_daar".
    static bool isStoryLocation(grelt::Id location);
    bool isMainStoryCompleted() const;
    // Decided by the device class alone, not by m_graphicsQuality.
    bool isHighQualityGraphics() const;

    // Settings.
    std::int32_t getSoundVolume() const { return m_soundVolume; }
    std::int32_t getMusicVolume() const { return m_musicVolume; }
    float getSensitivity() const { return m_sensitivity; }
    bool getInvertVertical() const { return m_invertVertical; }
    // Volumes to 0..100, sensitivity to [0, 1], HUD opacity to [0.1, 1].
    void setSoundVolume(std::int32_t volume);
    void setMusicVolume(std::int32_t volume);
    void setSensitivity(float sensitivity);
    void setHudOpacity(float opacity);
    void setInvertVertical(bool invert);
    void setSendNotifications(bool send);
    void setTiltControls(bool tilt);
    // Each axis held to [-kMaxTiltCalibration, kMaxTiltCalibration], as a
    // saved calibration is read; an axis that is no finite number keeps the
    // value it had, with one line.
    void setTiltCalibration(const glm::vec3& calibration);
    void setLanguageId(grelt::Id language);

    std::shared_ptr<PlayerInventory> m_playerInventory;
    std::unique_ptr<PlayerProgressState> m_playerProgressState;
    // Transient: not saved.
    std::int32_t m_equipReminderCount = 0;
    bool m_itemBoughtSinceReminder = false;
    bool m_newShipObtained = false;
    bool m_newLocationUnlocked = false;
    bool m_newShipCrafted = false;
    bool m_freeHuntJustWon = false;
    // The mining missions whose intro has ended in this game: their music
    // alternates between two tracks by it.
    std::int32_t m_miningMusicCount = 0;

    std::unordered_set<grelt::Id> m_unlockedSolarSystems;
    // One slot per currency kind.
    std::array<GameCurrency, 1> m_currency{};
    grelt::Id m_playerShip;
    std::unordered_set<grelt::Id> m_playerShips;
    std::unique_ptr<ShipUpgradesContainer> m_shipUpgrades;
    grelt::Id m_lastVisitedSolarSystem;
    grelt::Id m_lastUnlockedLocation;
    std::unordered_set<grelt::Id> m_completeMissions;
    std::unique_ptr<Tutorial> m_tutorial;
    std::unique_ptr<PlayerLevel> m_level;
    std::unique_ptr<ExplorationState> m_explorationState;
    std::unique_ptr<RateGameState> m_rateGameState;
    std::unique_ptr<QuestManager> m_questManager;
    std::unique_ptr<DailyBonus> m_dailyBonus;
    std::unique_ptr<PlayerStats> m_stats;
    std::unique_ptr<NarrativeState> m_narrativeState;
    float m_currentEnergy = 0.0f;
    float m_maxEnergy = 0.0f;
    bool m_invertVertical = false;
    bool m_autofire = false;
    std::int32_t m_graphicsQuality = 0;
    std::int32_t m_soundVolume = 0;
    std::int32_t m_musicVolume = 0;
    float m_sensitivity = 0.0f;
    bool m_freehuntUnlocked = false;
    grelt::Id m_languageId;
    float m_hudOpacity = 0.5f;
    std::int32_t m_freeHuntCounter = 0;
    bool m_sendNotifications = true;
    bool m_tiltControls = false;
    glm::vec3 m_tiltCalibration{0.0f};
    bool m_hasEverBeenCalibrated = false;
    // The identity last handed to a unique item.
    std::int64_t m_itemIdsCounter = 0;
    SaveMeta m_saveMeta;

private:
    friend class StateSnapshot;

    // Every record of the state, as a pointer to its member with the key of
    // its saved form, in the document's order: the one list from which
    // making, writing, reading and swapping the records and a snapshot of
    // them all come, so that none of them can leave a record out.
    template <class Each>
    static constexpr void eachRecord(Each&& each) {
        each("m_playerInventory", &GameState::m_playerInventory);
        each("m_tutorial", &GameState::m_tutorial);
        each("m_level", &GameState::m_level);
        each("m_narrativeState", &GameState::m_narrativeState);
        each("m_explorationState", &GameState::m_explorationState);
        each("m_stats", &GameState::m_stats);
        each("m_questManager", &GameState::m_questManager);
        each("m_dailyBonus", &GameState::m_dailyBonus);
        each("m_rateGameState", &GameState::m_rateGameState);
        each("m_playerProgressState", &GameState::m_playerProgressState);
        each("m_shipUpgrades", &GameState::m_shipUpgrades);
    }
    static constexpr std::size_t recordCount() {
        std::size_t count = 0;
        eachRecord([&count](const char*, auto) { ++count; });
        return count;
    }

    void makeRecords();
    void readDocument(const Json::Value& document);
    // Each record whose key the document holds is read from it as new (a
    // record that cannot be read stays new, with one line); the others stay.
    void readRecords(const Json::Value& document);
    // After reading: saved values out of their range come back into it,
    // each in one line (currency, settings, counters, weapon identities).
    void keepLoadedValuesInRange();
    // After reading a save that names a ship the game data does not know,
    // or one the player does not own: the owned known ship first in the
    // ships' order becomes the player's, else the starting ship (owned from
    // then on), in one line. Without ship data nothing is judged.
    void keepAKnownPlayerShip();
    // After reading: owned ships the game data does not know, and upgrade
    // records of ships not owned, are left out; an owned ship without an
    // upgrade record gets a new one. One line each; without ship data
    // nothing is judged.
    void keepKnownShips();
    void swapContents(GameState& other) noexcept;
    // Every value that is not a record, the unsaved ones too.
    void swapValues(GameState& other) noexcept;
    // Every value that is not a record, the unsaved ones too, made the
    // other's (what a snapshot of the state keeps besides its records).
    void copyValuesFrom(const GameState& other);
    void rememberSettings() const;
    // Hands the saved music and effects volumes to the sounds service, when
    // the game has one.
    void applySoundVolumes() const;
    void migrate();
};

} // namespace zorva

/*
 * Makes the changes a player's profile goes through: filling a new game, bringing a loaded one
 * back into order, and altering ships, currency, locations and settings during play. Records come
 * first, because nearly everything here writes into them without a null check; initNewGame then
 * fills a fresh state, while migrate and the two keep methods mend one that was read. Ownership of
 * a ship is kept in both m_playerShips and m_shipUpgrades, which have to change together. Settings
 * travel in a circle: setters store a value and copy it to the last-set record, and the next new
 * game reads it from there. Currency and location events go out only after the state holds its new
 * values.
 */
#include "game/state/GameState.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <optional>
#include <string>
#include <tuple>
#include <utility>
#include <vector>

#include "engine/platform/Platform.h"
#include "game/app/EventBus.h"
#include "game/app/Events.h"
#include "game/app/GameServices.h"
#include "game/app/GameSounds.h"
#include "game/app/GlobalIds.h"
#include "game/database/GameDatabase.h"
#include "game/database/MissionDescription.h"
#include "game/database/PlayerShipDescription.h"
#include "game/state/DailyBonus.h"
#include "game/state/ExplorationState.h"
#include "game/state/NarrativeState.h"
#include "game/state/LastSetSettings.h"
#include "game/state/PlayerInventory.h"
#include "game/state/PlayerLevel.h"
#include "game/state/PlayerProgressState.h"
#include "game/state/PlayerStats.h"
#include "game/state/QuestManager.h"
#include "game/state/RateGameState.h"
#include "game/state/SerializationUtils.h"
#include "game/state/ShipUpgradesContainer.h"
#include "game/state/Tutorial.h"

namespace zorva {

namespace {

constexpr grelt::Id kStartingShip{"endurance"};
constexpr grelt::Id kStartingWeapon{"pixel_gun"};
constexpr grelt::Id kStartingGoods[] = {grelt::Id("goods_ore_asteroid_soil"), grelt::Id("goods_ore_iron")};
constexpr std::int32_t kStartingGoodsCount = 5;
constexpr float kStartingEnergy = 100.0f;

constexpr grelt::Id kStageGalaxyMap{"TUTORIAL_STAGE_GALAXY_MAP"};
constexpr grelt::Id kStageFirstLocationUnlocked{"TUTORIAL_STAGE_FIRST_LOCATION_UNLOCKED"};
constexpr grelt::Id kStageGalaxyMapMining{"TUTORIAL_STAGE_GALAXY_MAP_MINING"};
constexpr grelt::Id kMissionFlamyBattle3{"ss_flamy_battle_3"};
constexpr std::int32_t kScreenGalaxyMap = 1;
constexpr std::int32_t kScreenSolarSystem = 2;

// The story's solar systems in order; the main story ends before "ss_daar".
constexpr grelt::Id kStoryLocations[] = {SS_FLAMY, SS_BIG_PLANET, SS_FOGGY, SS_COLD, SS_CLOUDY, SS_DAAR};
// Counted from the front of kStoryLocations, so entries 0 to 4 are the main story. A location
// inserted ahead of SS_DAAR needs this number raised with it.
constexpr std::size_t kMainStoryLength = 5;


// Stores a setting as the run's last-set value, when the run keeps them.
template <class T, class V>
void remember(std::optional<T> LastSetSettings::*setting, const V& value) {
    // Assigning also marks the optional as set, and that is what lets value_or in initNewGame
    // prefer it over the default.
    if (LastSetSettings* last = services().lastSetSettings) {
        last->*setting = value;
    }
}

std::int32_t clampVolume(std::int32_t volume) {
    return volume <= 0 ? 0 : std::min(volume, 100);
}

// The slot of a kind; null for a value that names no currency.
template <class Slots>
auto* slotOf(Slots& slots, CurrencyKind kind) {
    // The unsigned step turns a kind below zero into a huge index (-1 becomes 4294967295), so one
    // comparison with the size rejects bad values at both ends.
    const auto index = static_cast<std::size_t>(static_cast<std::uint32_t>(kind));
    return index < slots.size() ? &slots[index] : nullptr;
}

// Also works while no database is installed, since languageForDevice is called on the class and
// needs no instance.
grelt::Id defaultLanguage() {
    const GameDatabase* database = services().database;
    return database ? database->getDefaultLanguage() : GameDatabase::languageForDevice("");
}

} // namespace

GameState::GameState() {
    makeRecords();
}

GameState::~GameState() {
    // Someone may still hold the shared inventory; it must not reach back.
    if (m_playerInventory) m_playerInventory->setOwner(nullptr);
}

void GameState::initNewGame() {
    m_graphicsQuality = grelt::platform::isLowEndDevice() ? 1 : 0;

    // Read in place: a copy of the optional vector is one GCC's release
    // build misreads as used uninitialised.
    const LastSetSettings none;
    // Refers to the service's record or to the local one, whose unset fields make each value_or
    // below fall back to its default. The values are taken without clamping, which relies on the
    // setters having remembered them already in range.
    const LastSetSettings& last = services().lastSetSettings != nullptr ? *services().lastSetSettings : none;
    m_soundVolume = last.soundVolume.value_or(GameDatabase::getDefaultSoundVolume());
    m_musicVolume = last.musicVolume.value_or(GameDatabase::getDefaultMusicVolume());
    m_sensitivity = last.sensitivity.value_or(GameDatabase::getDefaultSensitivity());
    m_hudOpacity = last.hudOpacity.value_or(GameDatabase::getDefaultHudOpacity());
    m_invertVertical = last.invertVertical.value_or(GameDatabase::getDefaultInvertVertical());
    m_sendNotifications = last.sendNotifications.value_or(true);
    m_tiltControls = last.tiltControls.value_or(false);
    m_tiltCalibration = last.tiltCalibration.value_or(glm::vec3(0.0f));
    m_autofire = GameDatabase::getDefaultAutofire();
    m_freeHuntCounter = 0;
    m_languageId = last.language.value_or(defaultLanguage());

    // Has to come before the lines below that write into a record: the progress flag, the ship's
    // upgrades and the inventory.
    makeRecords();
    m_questManager = std::make_unique<QuestManager>(true);
    // A new game starts on the current steering: the one-time reset meant
    // for older profiles must not take the new player's calibration on the
    // first reload.
    m_playerProgressState->controlsV2introduced = true;

    // The ship is owned and flown before the weapon further down is equipped, because a weapon is
    // fitted to the ship being flown.
    addShip(kStartingShip);
    m_playerShip = kStartingShip;
    m_currency[0] = MakeCurrency(0, CurrencyKind::SOFT);
    m_currentEnergy = m_maxEnergy = kStartingEnergy;
    // Inserted directly and not through unlockSolarSystem, which would raise m_newLocationUnlocked
    // and publish an unlock for the place where the player begins.
    m_unlockedSolarSystems.insert(SS_FLAMY);
    m_lastVisitedSolarSystem = SS_FLAMY;
    m_lastUnlockedLocation = SS_FLAMY;

    // The weapon is added first, so that it is among the owned items when equipItem looks for it
    // on the next line.
    m_playerInventory->addItem(kStartingWeapon, 1, false);
    m_playerInventory->equipItem(kStartingWeapon);
    for (grelt::Id goods : kStartingGoods) m_playerInventory->addItem(goods, kStartingGoodsCount, false);
    applySoundVolumes();
}

// Scales the stored 0 to 100 into the fraction the sounds service is given: 80 becomes 0.8. The
// two volume setters store and remember a number without calling this.
void GameState::applySoundVolumes() const {
    GameSounds* sounds = services().sounds;
    if (!sounds) return;
    sounds->setMusicVolume(static_cast<float>(m_musicVolume) / 100.0f);
    sounds->setSfxVolume(static_cast<float>(m_soundVolume) / 100.0f);
}

// Covers the same nine settings that initNewGame reads back. One added there belongs here too, or
// a loaded game's value would not carry over into a new game of the same run.
void GameState::rememberSettings() const {
    LastSetSettings* remembered = services().lastSetSettings;
    if (remembered == nullptr) return;
    LastSetSettings& last = *remembered;
    last.sendNotifications = m_sendNotifications;
    last.hudOpacity = m_hudOpacity;
    last.sensitivity = m_sensitivity;
    last.invertVertical = m_invertVertical;
    last.soundVolume = m_soundVolume;
    last.musicVolume = m_musicVolume;
    last.language = m_languageId;
    last.tiltControls = m_tiltControls;
    last.tiltCalibration = m_tiltCalibration;
}

void GameState::migrate() {
    // Steering changed once: older profiles lose their tilt calibration and
    // sensitivity, one time only.
    if (!m_playerProgressState->controlsV2introduced) {
        m_tiltCalibration = glm::vec3(0.0f);
        m_hasEverBeenCalibrated = false;
        // Remembered as well as reset; otherwise a new game in the same run would bring the old
        // calibration back.
        remember(&LastSetSettings::tiltCalibration, m_tiltCalibration);
        m_sensitivity = std::clamp(GameDatabase::getDefaultSensitivity(), 0.0f, 1.0f);
        remember(&LastSetSettings::sensitivity, m_sensitivity);
        // Closes the one-time reset. Left false, it would wipe the player's calibration and
        // sensitivity again at the next migration.
        m_playerProgressState->controlsV2introduced = true;
    }
    // "ss_daar" came after the first story locations: players who already
    // finished "ss_flamy" get it unlocked.
    if (isSolarSystemLocked(SS_DAAR) && isLocationComplete(SS_FLAMY)) unlockSolarSystem(SS_DAAR);
}

// ---------------------------------------------------------------- ships

void GameState::addShip(grelt::Id ship) {
    // Returning here keeps the upgrades of a ship already owned; a repeated call never reaches its
    // record.
    if (hasShip(ship)) return;
    m_playerShips.insert(ship);
    m_shipUpgrades->addShip(ship);
}

void GameState::removeShip(grelt::Id ship) {
    // The flown ship stays owned, because m_playerShip would otherwise name a ship with neither
    // ownership nor an upgrade record.
    if (!hasShip(ship) || ship == m_playerShip) return;
    m_playerShips.erase(ship);
    m_shipUpgrades->removeShip(ship);
}

void GameState::keepKnownShips() {
    const GameDatabase* database = services().database;
    // An empty ship list counts as no data. Going on with it would find every owned ship unknown
    // and erase them all.
    if (database == nullptr || database->getPlayerShipIds().empty()) return;
    // Ownership is settled first, since both later steps judge the records by it. Say A, B and C
    // are owned, B is unknown, and records exist for B and D: B leaves the owned ships, then the
    // records of B and D go as stray, then A and C get new ones.
    const std::size_t unknown =
        std::erase_if(m_playerShips, [database](grelt::Id ship) { return database->getPlayerShip(ship) == nullptr; });
    if (unknown != 0) {
        utils::reportSavedLoss("m_playerShips: " + std::to_string(unknown) +
                               " ships the game data does not know are left out");
    }
    auto& states = m_shipUpgrades->m_states;
    const std::size_t stray = std::erase_if(states, [this](const auto& entry) { return !hasShip(entry.first); });
    if (stray != 0) {
        utils::reportSavedLoss("m_shipUpgrades: " + std::to_string(stray) +
                               " records of ships the player does not own are left out");
    }
    // In the ships' own order, so that the lines come out the same each time.
    std::vector<std::pair<std::string, grelt::Id>> bare;
    for (grelt::Id ship : m_playerShips) {
        // The description can be used without a null check because the ships the database does not
        // know were erased above.
        if (states.count(ship) == 0) bare.emplace_back(database->getPlayerShip(ship)->m_idText, ship);
    }
    std::sort(bare.begin(), bare.end());
    for (const auto& [name, ship] : bare) {
        utils::reportSavedValue("m_shipUpgrades: the owned ship " + name + " has no upgrade record; a new one is made");
        // Calls the container itself: GameState::addShip would return at once for a ship already
        // owned and make no record.
        m_shipUpgrades->addShip(ship);
    }
}

void GameState::keepAKnownPlayerShip() {
    const GameDatabase* database = services().database;
    if (database == nullptr || database->getPlayerShipIds().empty()) return;
    const bool known = database->getPlayerShip(m_playerShip) != nullptr;
    if (known && hasShip(m_playerShip)) return;
    // Owned ships the data knows, in the order the hangar lists ships.
    const PlayerShipDescription* chosen = nullptr;
    grelt::Id ship;
    for (grelt::Id owned : m_playerShips) {
        // Hides the bool of the same name until the end of the loop body.
        const PlayerShipDescription* known = database->getPlayerShip(owned);
        if (known == nullptr) continue;
        // Compares the sorting number first and the name only on a tie: (1, "b") beats (2, "a"),
        // and (1, "a") beats (1, "b"). Without the name, the set's unspecified order would decide
        // between equals.
        if (chosen == nullptr || std::tie(known->m_sortingId, known->m_idText) < std::tie(chosen->m_sortingId, chosen->m_idText)) {
            chosen = known;
            ship = owned;
        }
    }
    if (chosen == nullptr) {
        chosen = database->getPlayerShip(kStartingShip);
        ship = kStartingShip;
        // Data without even the starting ship: nothing to fly, nothing chosen.
        if (chosen == nullptr) return;
    }
    // Here known is the outer bool again. It guards the lookup, so the description of the held
    // ship is read only when there is one.
    const std::string held = known ? database->getPlayerShip(m_playerShip)->m_idText + " is a ship the player does not own"
                                   : m_playerShip.toString() + " is a ship the game data does not know";
    utils::reportSavedValue("m_playerShip " + held + "; " + chosen->m_idText + " is flown instead");
    // Does nothing for a ship chosen from the owned ones; the fallback starting ship gains its
    // ownership and upgrade record here, before it is flown.
    addShip(ship);
    m_playerShip = ship;
    // The weapons were fitted to a ship that is gone: those the new one
    // cannot carry go back to the owned list.
    m_playerInventory->revalidateEquipment();
}

// Points into the stored record, so a change made through it changes the profile even though this
// method is const. Do not keep the pointer past the removal of the ship.
ShipUpgradeState* GameState::getShipUpgradeState(grelt::Id ship) const {
    auto found = m_shipUpgrades->m_states.find(ship);
    return found == m_shipUpgrades->m_states.end() ? nullptr : &found->second;
}

std::int32_t GameState::getShipSkin(grelt::Id ship) const {
    const ShipUpgradeState* state = getShipUpgradeState(ship);
    return state ? state->getCurrentSkin() : 0;
}

void GameState::setShipSkin(grelt::Id ship, std::int32_t skin) {
    if (ShipUpgradeState* state = getShipUpgradeState(ship)) state->setSkin(skin);
}

// ---------------------------------------------------------------- currency

GameCurrency GameState::getCurrency(CurrencyKind kind) const {
    const GameCurrency* slot = slotOf(m_currency, kind);
    return slot ? *slot : GameCurrency();
}

// Only asks. spendCurrency makes its own comparison, so the balance cannot be overdrawn by a
// caller who skipped this or asked too early.
bool GameState::canAfford(const GameCurrency& price) const {
    if (price.amount == 0) return false;
    const GameCurrency* slot = slotOf(m_currency, price.kind);
    return slot != nullptr && slot->amount >= price.amount;
}

void GameState::addCurrency(const GameCurrency& amount) {
    GameCurrency* slot = slotOf(m_currency, amount.kind);
    if (amount.amount < 1 || slot == nullptr) return;
    slot->amount = utils::addSaturated(slot->amount, amount.amount);
    // Published once the slot is updated, so a listener that calls getCurrency sees the new
    // balance.
    publish(events::SimpleEvent{events::simple_event::CURRENCY_CHANGED});
    publish(events::EarnedCurrency{amount.amount, amount.kind});
}

bool GameState::spendCurrency(const GameCurrency& amount) {
    GameCurrency* slot = slotOf(m_currency, amount.kind);
    // Every refusal comes before the subtraction. With 50 held, spending 80 returns false with no
    // event, and spending 50 leaves exactly 0.
    if (amount.amount < 1 || slot == nullptr || slot->amount < amount.amount) return false;
    slot->amount -= amount.amount;
    publish(events::SimpleEvent{events::simple_event::CURRENCY_CHANGED});
    publish(events::SpentCurrency{amount.amount, amount.kind});
    return true;
}

// ---------------------------------------------------------------- locations

void GameState::unlockSolarSystem(grelt::Id location) {
    // The insert reports whether the location was new; a repeat leaves the flag, the last unlocked
    // location and the tutorial alone and publishes nothing.
    if (!m_unlockedSolarSystems.insert(location).second) return;
    if (location == SS_BIG_PLANET) {
        m_tutorial->markStageCompleted(kStageGalaxyMap);
        m_tutorial->tryEnqueue(kStageFirstLocationUnlocked, kScreenGalaxyMap);
    }
    m_lastUnlockedLocation = location;
    m_newLocationUnlocked = true;
    publish(events::LocationUnlocked{location});
}

// Takes the location as given: whether it is unlocked is for the caller to ask. Any journey clears
// the new-location flag, not just one to the new place.
void GameState::travelToSolarSystem(grelt::Id location) {
    m_lastVisitedSolarSystem = location;
    m_newLocationUnlocked = false;
    publish(events::TraveledToLocation{location});
}

std::int32_t GameState::getMainMissionsCount(grelt::Id location) const {
    const GameDatabase* database = services().database;
    const auto* missions = database ? database->getMissions(location) : nullptr;
    if (missions == nullptr) return 0;
    return static_cast<std::int32_t>(std::count_if(missions->begin(), missions->end(), [](const auto& m) {
        return m->m_kind == MissionKind::MAIN;
    }));
}

std::int32_t GameState::getCompletedMainMissionsCount(grelt::Id location) const {
    const GameDatabase* database = services().database;
    const auto* missions = database ? database->getMissions(location) : nullptr;
    if (missions == nullptr) return 0;
    return static_cast<std::int32_t>(std::count_if(missions->begin(), missions->end(), [this](const auto& m) {
        // Counts by walking the database's list, so a completed side mission, or an id the
        // location does not list, adds nothing and the result cannot exceed getMainMissionsCount.
        return m->m_kind == MissionKind::MAIN && isMissionComplete(m->m_id);
    }));
}

bool GameState::isLocationComplete(grelt::Id location) const {
    // With 5 main missions and 4 done this is false. With no database or no mission list both
    // counts are 0, and 0 >= 0 makes the location complete.
    return getCompletedMainMissionsCount(location) >= getMainMissionsCount(location);
}

void GameState::markMissionComplete(const MissionDescription& mission) {
    // Completing a mission again stops here, so replaying an old one does not move the save meta
    // back to it.
    if (!m_completeMissions.insert(mission.m_id).second) return;
    if (mission.m_id == kMissionFlamyBattle3) m_tutorial->tryEnqueue(kStageGalaxyMapMining, kScreenSolarSystem);
    if (mission.m_kind == MissionKind::MAIN) {
        m_saveMeta.lastMainMissionLocationId = mission.m_ssLocation;
        m_saveMeta.lastMainMissionIdx = mission.getIdx();
        m_saveMeta.lastMissionId = mission.m_id;
    }
}

bool GameState::isStoryLocation(grelt::Id location) {
    return std::find(std::begin(kStoryLocations), std::end(kStoryLocations), location) != std::end(kStoryLocations);
}

// Looks at all the story locations, SS_DAAR included. A player who has finished the first five but
// not that one has an incomplete location and a completed main story at once.
bool GameState::hasIncompleteStoryLocation() const {
    return std::any_of(std::begin(kStoryLocations), std::end(kStoryLocations),
                       [this](grelt::Id location) { return !isLocationComplete(location); });
}

bool GameState::isMainStoryCompleted() const {
    return std::all_of(std::begin(kStoryLocations), std::begin(kStoryLocations) + kMainStoryLength,
                       [this](grelt::Id location) { return isLocationComplete(location); });
}

bool GameState::isHighQualityGraphics() const {
    return !grelt::platform::isLowEndDevice();
}

// ---------------------------------------------------------------- settings

void GameState::setSoundVolume(std::int32_t volume) {
    m_soundVolume = clampVolume(volume);
    // Remembers the clamped member and not the argument: 250 is kept as 100 in both places.
    remember(&LastSetSettings::soundVolume, m_soundVolume);
}

void GameState::setMusicVolume(std::int32_t volume) {
    m_musicVolume = clampVolume(volume);
    remember(&LastSetSettings::musicVolume, m_musicVolume);
}

void GameState::setSensitivity(float sensitivity) {
    // What is no number would make every later save refused.
    if (std::isnan(sensitivity)) return;
    // NaN had to be turned away first because std::clamp passes it through, its comparisons all
    // being false. An infinite value does end at 0 or 1.
    m_sensitivity = std::clamp(sensitivity, 0.0f, 1.0f);
    remember(&LastSetSettings::sensitivity, m_sensitivity);
}

void GameState::setHudOpacity(float opacity) {
    if (std::isnan(opacity)) return;
    // The floor keeps the HUD from vanishing: an opacity of 0 is stored as 0.1.
    m_hudOpacity = std::clamp(opacity, 0.1f, 1.0f);
    remember(&LastSetSettings::hudOpacity, m_hudOpacity);
}

void GameState::setInvertVertical(bool invert) {
    m_invertVertical = invert;
    remember(&LastSetSettings::invertVertical, invert);
}

void GameState::setSendNotifications(bool send) {
    m_sendNotifications = send;
    remember(&LastSetSettings::sendNotifications, send);
}

void GameState::setTiltControls(bool tilt) {
    m_tiltControls = tilt;
    remember(&LastSetSettings::tiltControls, tilt);
}

void GameState::setTiltCalibration(const glm::vec3& calibration) {
    // The calibration comes from the device: a reading the saved game could
    // not hold (1e300, none at all) would make every later save refused.
    // Each axis is checked here as the load checks it.
    for (int axis = 0; axis < 3; ++axis) {
        const std::string field = "m_tiltCalibration[" + std::to_string(axis) + "]";
        const float value = calibration[axis];
        if (std::isnan(value)) {
            std::fprintf(stderr, "zorva: calibration: %s nan is not a number; %g is kept\n", field.c_str(),
                         static_cast<double>(m_tiltCalibration[axis]));
            // Skips this axis alone; the other two still take their new readings.
            continue;
        }
        // An infinite reading is held to the bound like any other large one; only NaN keeps the
        // old value.
        m_tiltCalibration[axis] = std::clamp(value, -kMaxTiltCalibration, kMaxTiltCalibration);
        // A difference after clamping means the reading was out of range: 3.5 is held to 2 and
        // reported, while 1.5 passes silently.
        if (m_tiltCalibration[axis] != value) {
            std::fprintf(stderr, "zorva: calibration: %s %g is out of range; %g is kept\n", field.c_str(),
                         static_cast<double>(value), static_cast<double>(m_tiltCalibration[axis]));
        }
    }
    // Done once after the loop, so the remembered vector is the one the state ended with,
    // including any axis that kept its earlier value.
    remember(&LastSetSettings::tiltCalibration, m_tiltCalibration);
}

void GameState::setLanguageId(grelt::Id language) {
    m_languageId = language;
    remember(&LastSetSettings::language, language);
}

} // namespace zorva

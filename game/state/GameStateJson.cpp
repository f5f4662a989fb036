#include <ctime>
#include <functional>
#include <limits>
#include <memory>
#include <new>
#include <string>
#include <type_traits>
#include <unordered_set>
#include <utility>

#include "engine/platform/Platform.h"
#include "game/app/GameServices.h"
#include "game/database/GameDatabase.h"
#include "game/database/MissionDescription.h"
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
#include "game/state/SaveGameCodec.h"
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

// A fresh record of the kind a member holds, in place of the one it held:
// a state's records when it is made, and a record read as new after its
// saved form failed (replacing whatever the failed reading left).
template <class T>
ISerializable* renewRecord(std::unique_ptr<T>& record, GameState&) {
    record = std::make_unique<T>();
    return record.get();
}

// Empty until a saved game is read or a new game builds its quests.
ISerializable* renewRecord(std::unique_ptr<QuestManager>& record, GameState&) {
    record = std::make_unique<QuestManager>(false);
    return record.get();
}

ISerializable* renewRecord(std::shared_ptr<PlayerInventory>& record, GameState& owner) {
    if (record != nullptr) record->setOwner(nullptr);
    record = std::make_shared<PlayerInventory>(&owner);
    return record.get();
}

// Whether the game data knows an Id; none when there is no data to judge
// by (a test without missions, a boot script that failed): the save is not
// at fault then.
using KnownId = std::function<bool(grelt::Id)>;

KnownId knownMission() {
    const GameDatabase* database = services().database;
    if (database == nullptr || database->getAllMissions().empty()) return nullptr;
    auto known = std::make_shared<std::unordered_set<grelt::Id>>();
    for (const auto& mission : database->getAllMissions()) known->insert(mission->m_id);
    return [known](grelt::Id mission) { return known->count(mission) != 0; };
}

KnownId knownSolarSystem() {
    const GameDatabase* database = services().database;
    if (database == nullptr || (database->getSolarSystemCount() == 0 && database->getAllMissions().empty())) {
        return nullptr;
    }
    // A system of the galaxy's layout, one that holds missions, or one of
    // the story's, which a migration may unlock before the data lists it.
    return [database](grelt::Id system) {
        return database->getSolarSystem(system) != nullptr || database->getMissions(system) != nullptr ||
               GameState::isStoryLocation(system);
    };
}

// A set of Ids from the save, keeping those the data knows: the rest (an
// older data set's, or a million an edited save invented) are left out as
// they are read, with one line counting them, so that none of them costs
// the start or a later save its time.
void readKnownIds(const Json::Value& doc, const char* key, std::unordered_set<grelt::Id>& out, const char* what,
                  const KnownId& known) {
    if (!known) {
        utils::readIdSet(doc, key, out);
        return;
    }
    out.clear();
    const Json::Value* list = utils::savedList(doc, key, key);
    if (list == nullptr) return;
    std::size_t noIds = 0;
    std::size_t unknown = 0;
    for (const Json::Value& element : *list) {
        if (!element.isString() && !element.isIntegral()) {
            ++noIds;
            continue;
        }
        const grelt::Id id = utils::readId(element);
        if (known(id)) {
            out.insert(id);
        } else {
            ++unknown;
        }
    }
    utils::reportLeftOut(key, noIds, "that are no Ids");
    utils::reportLeftOut(key, unknown, std::string("of ") + what + " the game data does not know");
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
    eachRecord([&](const char* key, auto member) { doc[key] = (this->*member)->toJson(); });
    return doc;
}

namespace {

// The highest version a game could have written: the field is a 32-bit
// number in every version.
constexpr std::int64_t kNewestVersion = std::numeric_limits<std::int32_t>::max();

} // namespace

bool GameState::fromJson(const Json::Value& document) {
    if (!document.isObject() || !document.isMember("ver")) return false;
    // A whole number from 1 up is a version some game wrote: this one's is
    // read, any other refused whole (an older version the game no longer
    // reads, or a newer game's record, kept for it). Anything else says no
    // version at all: one bad value, which costs only itself, so the record
    // is read as this version's.
    const Json::Value& version = document["ver"];
    if (version.isInt64()) {
        const std::int64_t number = version.asInt64();
        if (number >= 1 && number <= kNewestVersion && number != kSaveVersion) return false;
    }
    if (!version.isInt64() || version.asInt64() != kSaveVersion) {
        utils::reportSavedLoss("ver " + utils::savedValueText(version) + " is not a version of the saved game; it is read as version " +
                               std::to_string(kSaveVersion));
    }
    // Read into a state of its own, so that a document refused half-way
    // leaves this one untouched; records of the wrong JSON type throw.
    GameState incoming;
    try {
        incoming.readDocument(document);
        incoming.keepLoadedValuesInRange();
        if (document.isMember("m_playerShip")) incoming.keepAKnownPlayerShip();
    } catch (const std::bad_alloc&) {
        // Out of memory is no fault of the save's: whoever reads it must
        // not take it for a bad record (and set it aside).
        throw;
    } catch (const std::exception&) {
        return false;
    }
    // A state the game could not write back is not taken: its first save
    // would be refused, and the progress after the start lost with it.
    const std::string savedAt = incoming.m_saveMeta.saveTimeStr;
    const std::size_t written = compactText(incoming.toJson()).size();
    incoming.m_saveMeta.saveTimeStr = savedAt;
    if (written > savegame::kMaxDocumentBytes) {
        utils::reportSavedValue("as read, it would be written as " + std::to_string(written) + " bytes, more than the " +
                                std::to_string(savegame::kMaxDocumentBytes) + " a saved game may hold; it is not read");
        return false;
    }
    swapContents(incoming);
    rememberSettings();
    applySoundVolumes();
    migrate();
    return true;
}

namespace {

// Limits of values that nothing in the game comes near, so that what a save
// holds stays finite and every sum made from it fits.
constexpr float kMaxEnergy = 1'000'000.0f;
// Free hunts won; the count is raised by one after each.
constexpr std::int32_t kMaxFreeHuntCounter = 1'000'000'000;

} // namespace

void GameState::readDocument(const Json::Value& doc) {
    if (doc.isMember("__meta")) {
        try {
            m_saveMeta.fromJson(doc["__meta"]);
        } catch (const std::bad_alloc&) {
            throw;
        } catch (const std::exception& error) {
            utils::reportSavedLoss(std::string("__meta: ") + error.what() + "; it is read as empty");
            m_saveMeta = SaveMeta();
        }
    }
    readKnownIds(doc, "m_unlockedSolarSystems", m_unlockedSolarSystems, "solar systems", knownSolarSystem());
    readKnownIds(doc, "m_completeMissions", m_completeMissions, "missions", knownMission());
    utils::readIdSet(doc, "m_playerShips", m_playerShips);

    // Each value is read within its range; keepLoadedValuesInRange then
    // settles what depends on more than one of them.
    utils::readField(doc, "m_playerShip", m_playerShip);
    // The slot keeps its kind; only the amount is saved.
    utils::readInRange<std::int64_t>(doc, "m_softCurrency", m_currency[0].amount, 0,
                                     std::numeric_limits<std::int64_t>::max());
    utils::readInRange(doc, "m_maxEnergy", m_maxEnergy, 0.0f, kMaxEnergy);
    utils::readInRange(doc, "m_currentEnergy", m_currentEnergy, 0.0f, kMaxEnergy);
    utils::readField(doc, "m_lastVisitedSolarSystem", m_lastVisitedSolarSystem);
    utils::readField(doc, "m_lastUnlockedLocation", m_lastUnlockedLocation);
    utils::readInRange(doc, "m_soundVolume", m_soundVolume, 0, 100);
    utils::readInRange(doc, "m_musicVolume", m_musicVolume, 0, 100);
    utils::readInRange(doc, "m_sensitivity", m_sensitivity, 0.0f, 1.0f);
    utils::readInRange(doc, "m_hudOpacity", m_hudOpacity, 0.1f, 1.0f);
    utils::readInRange(doc, "m_freeHuntCounter", m_freeHuntCounter, 0, kMaxFreeHuntCounter);
    utils::readField(doc, "m_sendNotifications", m_sendNotifications);
    utils::readField(doc, "m_tiltControls", m_tiltControls);
    utils::readField(doc, "m_hasEverBeenCalibrated", m_hasEverBeenCalibrated);
    if (doc.isMember("m_tiltCalibration")) {
        const Json::Value& tilt = doc["m_tiltCalibration"];
        if (tilt.isArray()) {
            // A missing element reads as 0.
            for (Json::ArrayIndex i = 0; i < 3; ++i) {
                const std::string field = "m_tiltCalibration[" + std::to_string(i) + "]";
                m_tiltCalibration[static_cast<int>(i)] = static_cast<float>(utils::readSavedReal(
                    tilt.get(i, 0.0), field, -kMaxTiltCalibration, kMaxTiltCalibration, 0.0));
            }
        } else {
            utils::reportSavedLoss("m_tiltCalibration " + utils::savedValueText(tilt) + " is not a list; 0 0 0 is kept");
        }
    }
    utils::readField(doc, "m_freehuntUnlocked", m_freehuntUnlocked);
    utils::readInRange<std::int64_t>(doc, "m_itemIdsCounter", m_itemIdsCounter, 0,
                                     std::numeric_limits<std::int64_t>::max());
    utils::readField(doc, "m_invertVertical", m_invertVertical);
    utils::readField(doc, "m_autofire", m_autofire);
    utils::readField(doc, "m_languageId", m_languageId);
    m_graphicsQuality = grelt::platform::isLowEndDevice() ? 1 : 0;
    utils::readField(doc, "m_graphicsQuality", m_graphicsQuality);

    readRecords(doc);
}

void GameState::makeRecords() {
    eachRecord([this](const char*, auto member) { renewRecord(this->*member, *this); });
}

void GameState::readRecords(const Json::Value& doc) {
    // A record of the wrong JSON type, or with a part of it that is, is
    // read as new, with one line: the rest of the save stays.
    eachRecord([&](const char* key, auto member) {
        if (!doc.isMember(key)) return;
        try {
            renewRecord(this->*member, *this)->fromJson(doc[key]);
        } catch (const std::bad_alloc&) {
            throw;
        } catch (const std::exception& error) {
            utils::reportSavedLoss(std::string(key) + ": " + error.what() + "; the record is read as new");
            renewRecord(this->*member, *this);
        }
    });
}

void GameState::keepLoadedValuesInRange() {
    // An edited or damaged save: each value the game cannot work with comes
    // back into its range, in one line naming it; everything else stays.
    if (m_graphicsQuality != 0 && m_graphicsQuality != 1) {
        const std::int32_t device = grelt::platform::isLowEndDevice() ? 1 : 0;
        utils::reportSavedValue("m_graphicsQuality " + std::to_string(m_graphicsQuality) + " is neither 0 nor 1; " +
                                std::to_string(device) + ", this device's, is kept");
        m_graphicsQuality = device;
    }
    m_playerInventory->giveEveryWeaponItsOwnId(m_itemIdsCounter);
    keepKnownShips();
}

namespace {

// Every value of a state that is not one of its records, the unsaved ones
// too, as a pair of this state's and the other's: what a swap of contents
// swaps besides the records and a snapshot keeps. (The mining music's turn
// belongs to the run, not to the game: neither touches it.)
template <class Other, class Each>
void eachValue(GameState& self, Other& other, Each&& each) {
    each(self.m_equipReminderCount, other.m_equipReminderCount);
    each(self.m_itemBoughtSinceReminder, other.m_itemBoughtSinceReminder);
    each(self.m_newShipObtained, other.m_newShipObtained);
    each(self.m_newLocationUnlocked, other.m_newLocationUnlocked);
    each(self.m_newShipCrafted, other.m_newShipCrafted);
    each(self.m_freeHuntJustWon, other.m_freeHuntJustWon);
    each(self.m_unlockedSolarSystems, other.m_unlockedSolarSystems);
    each(self.m_currency, other.m_currency);
    each(self.m_playerShip, other.m_playerShip);
    each(self.m_playerShips, other.m_playerShips);
    each(self.m_lastVisitedSolarSystem, other.m_lastVisitedSolarSystem);
    each(self.m_lastUnlockedLocation, other.m_lastUnlockedLocation);
    each(self.m_completeMissions, other.m_completeMissions);
    each(self.m_currentEnergy, other.m_currentEnergy);
    each(self.m_maxEnergy, other.m_maxEnergy);
    each(self.m_invertVertical, other.m_invertVertical);
    each(self.m_autofire, other.m_autofire);
    each(self.m_graphicsQuality, other.m_graphicsQuality);
    each(self.m_soundVolume, other.m_soundVolume);
    each(self.m_musicVolume, other.m_musicVolume);
    each(self.m_sensitivity, other.m_sensitivity);
    each(self.m_freehuntUnlocked, other.m_freehuntUnlocked);
    each(self.m_languageId, other.m_languageId);
    each(self.m_hudOpacity, other.m_hudOpacity);
    each(self.m_freeHuntCounter, other.m_freeHuntCounter);
    each(self.m_sendNotifications, other.m_sendNotifications);
    each(self.m_tiltControls, other.m_tiltControls);
    each(self.m_tiltCalibration, other.m_tiltCalibration);
    each(self.m_hasEverBeenCalibrated, other.m_hasEverBeenCalibrated);
    each(self.m_itemIdsCounter, other.m_itemIdsCounter);
    each(self.m_saveMeta, other.m_saveMeta);
}

} // namespace

void GameState::swapContents(GameState& other) noexcept {
    using std::swap;
    eachRecord([&](const char*, auto member) { swap(this->*member, other.*member); });
    swapValues(other);
    m_playerInventory->setOwner(this);
    other.m_playerInventory->setOwner(&other);
}

void GameState::swapValues(GameState& other) noexcept {
    eachValue(*this, other, [](auto& mine, auto& theirs) {
        using std::swap;
        static_assert(std::is_nothrow_swappable_v<std::remove_reference_t<decltype(mine)>>);
        swap(mine, theirs);
    });
}

void GameState::copyValuesFrom(const GameState& other) {
    eachValue(*this, other, [](auto& mine, const auto& theirs) { mine = theirs; });
}

} // namespace zorva

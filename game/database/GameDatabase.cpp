/*
 * Fills the game's definition tables from JSON files and script tables, then answers look-ups by
 * Id. load runs its steps in a fixed order. A required JSON file that is absent or refused stops
 * the load with an exception, while the script steps report a bad table or record through log and
 * carry on. Script tables are fetched through scriptGlobal, which missingScriptTables uses too, so
 * both judge a table by the same test.
 */
#include "game/database/GameDatabase.h"

#include <cstdio>
#include <stdexcept>

#include "engine/resources/JsonFileReader.h"
#include "engine/resources/ResourceManager.h"
#include "game/app/GlobalIds.h"
#include "game/database/ConfigValue.h"
#include "game/database/GalaxyMapSettings.h"
#include "game/database/GoodsCatalog.h"
#include "game/database/MissionDescription.h"
#include "game/database/NarrativeTable.h"
#include "game/database/PlayerShipDescription.h"
#include "game/database/ScriptValue.h"
#include "game/database/SolarSystemSettings.h"
#include "game/database/WeaponDescription.h"

namespace zorva {

namespace {

constexpr const char* kSettingsMissing = "Failed to find settings";

// Later files win when two define the same dialogue.
constexpr const char* kNarrativeFiles[] = {
    "data/configs/narrative_common.json", "data/configs/narrative_flamy.json",
    "data/configs/narrative_bigplanet.json", "data/configs/narrative_foggy.json",
    "data/configs/narrative_cold.json", "data/configs/narrative_cloudy.json",
    "data/configs/narrative_daar.json",
};

// A required file that is absent (or holds null) fails the load with the
// bare text; one that is there but cannot be used also says which and why.
Json::Value readRequired(grelt::ResourceFileSystem& files, const char* path) {
    std::string why;
    Json::Value value = grelt::JsonUtils::fromFile(files, path, &why);
    if (value.isNull()) throw std::runtime_error(why.empty() ? kSettingsMissing : kSettingsMissing + (": " + why));
    return value;
}

// Runs the reader of one file's content; a value it refuses fails the load
// with one line naming the file and the key.
template <class Read>
void readConfig(const char* path, Read&& read) {
    // Both kinds are caught because values are read through ConfigValue and also straight through
    // the JSON library. A refused value ends up as "data/configs/galaxy_map.json:
    // solar_systems[1].position ..."; exceptions of other types pass through unchanged.
    try {
        read();
    } catch (const ConfigError& error) {
        throw std::runtime_error(std::string(path) + ": " + error.what());
    } catch (const Json::Exception& error) {
        throw std::runtime_error(std::string(path) + ": " + error.what());
    }
}

} // namespace

// Constructor and destructor are defined here, where the included headers complete the types the
// class header only declares; the unique_ptr members need complete types to delete their objects.
GameDatabase::GameDatabase() = default;

GameDatabase::~GameDatabase() = default;

void GameDatabase::log(const std::string& message) const {
    if (m_log) {
        m_log(message);
    } else {
        std::fprintf(stderr, "GameDatabase: %s\n", message.c_str());
    }
}

void GameDatabase::load() {
    grelt::ResourceManager* resources = grelt::ResourceManager::installed();
    // Having no resource manager fails with the same text as an absent settings file.
    if (resources == nullptr) throw std::runtime_error(kSettingsMissing);
    load(Sqrat::DefaultVM::Get(), resources->getFileSystem());
}

void GameDatabase::load(HSQUIRRELVM vm, grelt::ResourceFileSystem& files) {
    // Only checks that the file can be read and is not null; its content is dropped. As the first
    // step, it fails before any table has been touched.
    readRequired(files, kCommonGameplayPath);
    loadMissions(vm);
    loadSolarSystems(files);
    loadGoods(vm);
    loadPlayerShips(vm);
    loadWeapons(vm);
    loadNarrative(files);
    loadGalaxyMap(files);
}

namespace {

// The root-table global a catalog is built from. A missing global, or one
// that is not a table or an array, is reported and reads as nothing.
bool scriptGlobal(HSQUIRRELVM vm, const char* name, ScriptValue& out, const GameDatabase::LogSink& log) {
    // A null machine is treated like a missing table: the step reports it and the load goes on to
    // the next one.
    if (vm == nullptr) {
        log(std::string("no script machine to read \"") + name + "\" from");
        return false;
    }
    const ScriptValue root{Sqrat::RootTable(vm)};
    if (!root.find(name, out)) {
        log(std::string("the script defines no \"") + name + "\"");
        return false;
    }
    // On this path out already holds the value of the wrong type, so a caller that ignores the
    // result has to check out itself.
    if (!out.hasSlots()) {
        log(std::string("\"") + name + "\" is not a table or an array; skipped");
        return false;
    }
    return true;
}

} // namespace

// The empty sink keeps the check silent. A null machine yields all four names.
std::vector<std::string> GameDatabase::missingScriptTables(HSQUIRRELVM vm) {
    std::vector<std::string> missing;
    for (const char* name : {"g_missions", "g_goods", "g_playerShips", "g_weaponData"}) {
        ScriptValue table;
        if (!scriptGlobal(vm, name, table, [](const std::string&) {})) missing.emplace_back(name);
    }
    return missing;
}

void GameDatabase::loadMissions(HSQUIRRELVM vm) {
    // Cleared before the script is consulted, so a missing table leaves no missions rather than
    // those of an earlier load.
    m_missions.clear();
    m_missionOrder.clear();
    const LogSink report = [this](const std::string& m) { log(m); };
    ScriptValue missions;
    if (!scriptGlobal(vm, "g_missions", missions, report)) return;
    missions.forEach([&](const ScriptValue& key, const ScriptValue& list) {
        const std::string location = key.toText();
        // The list is created before the value is checked, so a location whose value is unusable
        // gets an empty list from getMissions, not null.
        auto& descriptions = m_missions[grelt::Id(location)];
        descriptions.clear();
        if (!list.hasSlots()) {
            log("g_missions." + location + " is not a list of missions; skipped");
            // Leaves only this callback; the walk continues with the next location.
            return;
        }
        list.forEach([&](const ScriptValue& index, const ScriptValue& element) {
            // The try covers a single mission, so a refused one costs neither its neighbours nor
            // the rest of the location.
            try {
                auto mission = std::make_shared<MissionDescription>(element, grelt::Id(location));
                // A mission lacking one of these methods is reported but still stored, so
                // getMission and findMission do return it.
                for (const char* method : {"list_resources", "isAvailable", "ui_descr"}) {
                    if (!element.has(method)) {
                        log("mission " + mission->m_idText + " has no " + method + "(); it is never offered");
                    }
                }
                // Both lists share one object. The copy has to come before the move below, which
                // empties mission.
                m_missionOrder.push_back(mission);
                descriptions.push_back(std::move(mission));
            } catch (const ScriptDataError& error) {
                log("g_missions." + location + "[" + index.toText() + "] skipped: " + error.what());
            }
        });
    });
}

void GameDatabase::loadSolarSystems(grelt::ResourceFileSystem& files) {
    const Json::Value json = readRequired(files, kSolarSystemsPath);
    // Cleared only after the file has been parsed, so an absent or unreadable file leaves the
    // previous systems in place. A value refused later leaves the systems read up to that point.
    m_solarSystems.clear();
    readConfig(kSolarSystemsPath, [&] {
        // ConfigValue is used here to walk the members and refuse a root that is not an object;
        // each SolarSystemSettings is then handed the raw JSON of its member.
        ConfigValue(json, "").forEachMember([&](const std::string& name, const ConfigValue&) {
            const grelt::Id id(name);
            m_solarSystems[id] = std::make_unique<SolarSystemSettings>(json[name], id, name);
        });
    });
}

void GameDatabase::loadGoods(HSQUIRRELVM vm) {
    const LogSink report = [this](const std::string& m) { log(m); };
    ScriptValue goods;
    // The result can be ignored because the problem has been reported and the hasSlots() test
    // below also covers a value of the wrong type.
    scriptGlobal(vm, "g_goods", goods, report);
    // Without a usable table the catalog is empty rather than missing, so
    // every look-up still answers.
    m_goodsCatalog = std::make_unique<GoodsCatalog>(goods.hasSlots() ? goods : ScriptValue(), report);
}

void GameDatabase::loadPlayerShips(HSQUIRRELVM vm) {
    // Frees the old descriptions, so pointers from getPlayerShip must not be kept across another
    // load.
    m_playerShips.clear();
    const LogSink report = [this](const std::string& m) { log(m); };
    ScriptValue ships;
    if (!scriptGlobal(vm, "g_playerShips", ships, report)) return;
    ships.forEach([&](const ScriptValue& key, const ScriptValue& table) {
        const std::string idText = key.toText();
        try {
            // Through warn a ship can report a problem and still be kept; a ScriptDataError drops
            // it.
            const auto warn = [&](const std::string& m) { log("ship " + idText + ": " + m); };
            // The right side of an assignment is evaluated first, so a constructor that throws
            // leaves no null entry under this Id.
            m_playerShips[grelt::Id(idText)] = std::make_unique<PlayerShipDescription>(table, idText, warn);
        } catch (const ScriptDataError& error) {
            log("ship " + idText + " skipped: " + error.what());
        }
    });
}

void GameDatabase::loadWeapons(HSQUIRRELVM vm) {
    const LogSink report = [this](const std::string& m) { log(m); };
    ScriptValue weapons;
    if (!scriptGlobal(vm, "g_weaponData", weapons, report)) return;
    weapons.forEach([&](const ScriptValue& key, const ScriptValue& entry) {
        const std::string idText = key.toText();
        try {
            // Thrown to reach the catch below, so an entry that is no table is reported and
            // skipped the same way as one lacking a key.
            if (!entry.hasSlots()) throw ScriptDataError("not a table");
            const auto kind = static_cast<WeaponKind>(entry.require("kind").toInt32());
            auto weapon = std::make_unique<WeaponDescription>(kind, entry.require("data"));
            // Has to run before the weapon is stored: if it throws a ScriptDataError, the map is
            // left as it was.
            weapon->validate();
            m_weapons[grelt::Id(idText)] = std::move(weapon);
        } catch (const ScriptDataError& error) {
            log("weapon " + idText + " skipped: " + error.what());
        }
    });
}

void GameDatabase::loadNarrative(grelt::ResourceFileSystem& files) {
    // Starts from a new table, so dialogues from an earlier load do not linger. The files then
    // load in array order, which decides which definition wins.
    m_narrative = std::make_unique<NarrativeTable>();
    const LogSink report = [this](const std::string& m) { log(m); };
    for (const char* path : kNarrativeFiles) m_narrative->loadFile(files, path, report);
}

void GameDatabase::loadGalaxyMap(grelt::ResourceFileSystem& files) {
    const Json::Value root = readRequired(files, kGalaxyMapPath);
    // Built in a local and handed over only on success, so a refused file leaves the previous map
    // settings in place.
    std::unique_ptr<GalaxyMapSettings> settings;
    readConfig(kGalaxyMapPath, [&] {
        settings = std::make_unique<GalaxyMapSettings>(root, [this](const std::string& m) { log(m); });
    });
    m_galaxyMap = std::move(settings);
}

// The database keeps ownership; callers must not delete the result and have to expect null for an
// unknown Id.
const PlayerShipDescription* GameDatabase::getPlayerShip(grelt::Id id) const {
    auto it = m_playerShips.find(id);
    return it == m_playerShips.end() ? nullptr : it->second.get();
}

const WeaponDescription* GameDatabase::getWeapon(grelt::Id id) const {
    auto it = m_weapons.find(id);
    return it == m_weapons.end() ? nullptr : it->second.get();
}

const SolarSystemSettings* GameDatabase::getSolarSystem(grelt::Id id) const {
    auto it = m_solarSystems.find(id);
    return it == m_solarSystems.end() ? nullptr : it->second.get();
}

// Points into m_missions, so the list is valid only until missions are loaded again. To hold on to
// a mission, copy its shared_ptr.
const std::vector<std::shared_ptr<MissionDescription>>* GameDatabase::getMissions(grelt::Id location) const {
    auto it = m_missions.find(location);
    return it == m_missions.end() ? nullptr : &it->second;
}

std::shared_ptr<MissionDescription> GameDatabase::getMission(grelt::Id location, grelt::Id mission) const {
    const auto* missions = getMissions(location);
    if (missions == nullptr) return nullptr;
    for (const auto& description : *missions) {
        if (description->m_id == mission) return description;
    }
    return nullptr;
}

// Walks every mission in script order, so the cost grows with their number; when the location is
// known, getMission searches only that location's list. If two locations use the same Id, the one
// listed first is returned.
std::shared_ptr<MissionDescription> GameDatabase::findMission(grelt::Id mission) const {
    for (const auto& description : m_missionOrder) {
        if (description->m_id == mission) return description;
    }
    return nullptr;
}

std::vector<grelt::Id> GameDatabase::getPlayerShipIds() const {
    std::vector<grelt::Id> ids;
    ids.reserve(m_playerShips.size());
    for (const auto& [id, ship] : m_playerShips) ids.push_back(id);
    return ids;
}

// The comparison is case-sensitive and looks only at the start: "ru" and "ru-RU" give LANG_RU,
// while "en-US", "RU" and an empty text give LANG_EN.
grelt::Id GameDatabase::languageForDevice(std::string_view firstPreferredLanguage) {
    return firstPreferredLanguage.starts_with("ru") ? LANG_RU : LANG_EN;
}

grelt::Id GameDatabase::getDefaultLanguage() const {
    // The string is a temporary that lives until the call returns, which is long enough because
    // languageForDevice does not keep the view.
    return languageForDevice(m_preferredLanguage ? m_preferredLanguage() : std::string());
}

} // namespace zorva

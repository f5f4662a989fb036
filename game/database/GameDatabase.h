#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "engine/core/Id.h"
#include "engine/core/NonCopyable.h"
#include "squirrel.h"

namespace grelt {
class ResourceFileSystem;
}

namespace zorva {

class GoodsCatalog;
class NarrativeTable;
class MissionDescription;
class PlayerShipDescription;
class WeaponDescription;
class GalaxyMapSettings;
struct SolarSystemSettings;

// The game's read-only definitions: the missions of every location, the
// solar systems, player ships, weapons, goods, the galaxy map and the
// narrative dialogues, plus the settings a new game starts with.
//
// Two kinds of source feed it: the JSON files under "data/configs/" and the
// tables the boot script leaves in the script machine's root table
// ("g_missions", "g_goods", "g_playerShips", "g_weaponData"), so it loads
// after "data/script/Boot.nut" has run. Records built from the script are
// checked once here: a table of the wrong type, or an entry without a key it
// needs, is reported through the log sink and skipped, and the rest loads.
//
// Look-ups are single hash probes by Id; an unknown Id gives null (or an
// empty pointer). Records stay at their address until the database is
// destroyed, except missions, which a running level may share beyond that.
// Main thread only.
class GameDatabase : public grelt::NonCopyable {
public:
    using LogSink = std::function<void(const std::string& message)>;

    GameDatabase();
    ~GameDatabase();

    // Reads through the installed resource manager's file system and from
    // Sqrat's default script machine.
    void load();
    // Throws std::runtime_error("Failed to find settings") when
    // "data/configs/common_gameplay.json", "solar_systems.json" or
    // "galaxy_map.json" is absent; one that is there but empty, not JSON or
    // too large adds ": " and the file and what is wrong with it. What
    // earlier steps filled stays. A value of the wrong type or range in
    // those files throws a runtime error naming the file and the key.
    void load(HSQUIRRELVM vm, grelt::ResourceFileSystem& files);

    const PlayerShipDescription* getPlayerShip(grelt::Id id) const;
    const WeaponDescription* getWeapon(grelt::Id id) const;
    const SolarSystemSettings* getSolarSystem(grelt::Id id) const;
    std::size_t getSolarSystemCount() const { return m_solarSystems.size(); }
    // The location's missions in script order, or null for a location
    // without a list.
    const std::vector<std::shared_ptr<MissionDescription>>* getMissions(grelt::Id location) const;
    // The first mission of the location's list with that Id, or empty.
    std::shared_ptr<MissionDescription> getMission(grelt::Id location, grelt::Id mission) const;
    // Every mission of every location, in script order (locations in the
    // order the script lists them).
    const std::vector<std::shared_ptr<MissionDescription>>& getAllMissions() const { return m_missionOrder; }
    // The first mission with that Id in any location, or empty.
    std::shared_ptr<MissionDescription> findMission(grelt::Id mission) const;
    // Unordered, like the table behind it.
    std::vector<grelt::Id> getPlayerShipIds() const;
    const NarrativeTable* getNarrative() const { return m_narrative.get(); }
    // Null before load.
    const GoodsCatalog* getGoodsCatalog() const { return m_goodsCatalog.get(); }
    const GalaxyMapSettings* getGalaxyMapSettings() const { return m_galaxyMap.get(); }

    // The settings of a new game.
    static std::int32_t getDefaultSoundVolume() { return 100; }
    static std::int32_t getDefaultMusicVolume() { return 100; }
    static bool getDefaultInvertVertical() { return false; }
    static float getDefaultSensitivity() { return 0.5f; }
    static bool getDefaultAutofire() { return false; }
    static float getDefaultHudOpacity() { return 0.5f; }
    // "ru" when the device's first preferred language begins with "ru",
    // "en" for every other language (the other GUI languages are only ever
    // chosen by the player).
    grelt::Id getDefaultLanguage() const;
    static grelt::Id languageForDevice(std::string_view firstPreferredLanguage);
    // Where the device's first preferred language comes from (a code such
    // as "ru-RU"); the platform layer installs it. Without one: English.
    void setPreferredLanguageSource(std::function<std::string()> source) { m_preferredLanguage = std::move(source); }

    // The script tables the database is built from ("g_missions", "g_goods",
    // "g_playerShips", "g_weaponData") that the machine's root table lacks or
    // holds as something else than a table or an array, in that order. A
    // game loaded without them must not be saved over the player's record.
    static std::vector<std::string> missingScriptTables(HSQUIRRELVM vm);

    // Where load reports skipped data; standard error by default.
    void setLogSink(LogSink sink) { m_log = std::move(sink); }

    static constexpr const char* kCommonGameplayPath = "data/configs/common_gameplay.json";
    static constexpr const char* kSolarSystemsPath = "data/configs/solar_systems.json";
    static constexpr const char* kGalaxyMapPath = "data/configs/galaxy_map.json";

private:
    void log(const std::string& message) const;
    void loadMissions(HSQUIRRELVM vm);
    void loadSolarSystems(grelt::ResourceFileSystem& files);
    void loadGoods(HSQUIRRELVM vm);
    void loadPlayerShips(HSQUIRRELVM vm);
    void loadWeapons(HSQUIRRELVM vm);
    void loadNarrative(grelt::ResourceFileSystem& files);
    void loadGalaxyMap(grelt::ResourceFileSystem& files);

    // Declaration order is destruction order reversed: the narrative table
    // and galaxy map go first, the missions last.
    std::unordered_map<grelt::Id, std::vector<std::shared_ptr<MissionDescription>>> m_missions;
    std::vector<std::shared_ptr<MissionDescription>> m_missionOrder;
    std::unordered_map<grelt::Id, std::unique_ptr<SolarSystemSettings>> m_solarSystems;
    std::unordered_map<grelt::Id, std::unique_ptr<PlayerShipDescription>> m_playerShips;
    std::unordered_map<grelt::Id, std::unique_ptr<WeaponDescription>> m_weapons;
    std::unique_ptr<GoodsCatalog> m_goodsCatalog;
    std::unique_ptr<GalaxyMapSettings> m_galaxyMap;
    std::unique_ptr<NarrativeTable> m_narrative;

    LogSink m_log;
    std::function<std::string()> m_preferredLanguage;
};

} // namespace zorva

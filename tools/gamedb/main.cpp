// gamedb: loads the game database from a data tree and prints its catalogs,
// a quick check for people writing game data.
//   gamedb [BUNDLE]    BUNDLE is the folder that holds data/ (default: here)
// Runs data/script/Boot.nut, reads data/configs/*.json and prints goods,
// ships, weapons, missions, solar systems, the galaxy map (then the systems
// with missions it does not show) and dialogues,
// with names from data/gui/language/lng_en.txt. Problems found in the data
// go to standard error; the exit status is 1 when there was any, or when
// the database could not load at all (one line saying why).
#include <algorithm>
#include <cstdio>
#include <exception>
#include <string>
#include <vector>

#include "engine/platform/Platform.h"
#include "engine/resources/DefaultFileSystem.h"
#include "game/database/GalaxyMapSettings.h"
#include "game/database/GoodsCatalog.h"
#include "game/database/MissionDescription.h"
#include "game/database/NarrativeTable.h"
#include "game/database/PlayerShipDescription.h"
#include "game/database/SolarSystemSettings.h"
#include "game/database/StandaloneGameData.h"
#include "game/database/WeaponDescription.h"
#include "tb/TBCore.h"
#include "tb/TBLanguage.h"

namespace zorva {
namespace {

const char* kItemTypes[] = {"primary weapon", "secondary weapon", "ore", "loot", "equipment"};
const char* kWeaponKinds[] = {"projectile", "laser", "missile launcher"};

template <std::size_t N>
const char* nameOf(const char* (&names)[N], std::int32_t value) {
    return value >= 0 && static_cast<std::size_t>(value) < N ? names[value] : "?";
}

std::string levels(const std::vector<float>& values) {
    std::string text = "[";
    for (float v : values) {
        if (text.size() > 1) text += ' ';
        text += std::to_string(static_cast<int>(v));
    }
    return text + "]";
}

void loadEnglish(grelt::ResourceFileSystem& files) {
    tb::tb_core_init(nullptr);
    grelt::ScopedDataSource source = grelt::openScoped(files, "data/gui/language/lng_en.txt");
    if (!source) return;
    std::string text(source->getSize(), '\0');
    text.resize(source->read(text.data(), text.size()));
    tb::g_tb_lng->LoadData(text.data(), text.size());
}

void printGoods(const GoodsCatalog& goods) {
    std::printf("goods (%zu)\n", goods.size());
    for (const ShopItemInfo* item : goods.getAllItems()) {
        std::printf("  %2d %-26s %-18s %-16s price %lld flags %d%s  icon %s\n", item->catalogOrder,
                    item->idText.c_str(), item->getName().c_str(),
                    nameOf(kItemTypes, static_cast<std::int32_t>(item->type)),
                    static_cast<long long>(item->price.amount), item->flags,
                    (item->flags & static_cast<std::int32_t>(ItemFlag::CAN_BUY_IN_SHOP)) ? " (shop)" : "",
                    item->getIconTexturePath().c_str());
    }
}

void printShips(const GameDatabase& db) {
    std::printf("player ships (%zu)\n", db.getPlayerShipIds().size());
    for (grelt::Id id : db.getPlayerShipIds()) {
        const PlayerShipDescription& s = *db.getPlayerShip(id);
        std::printf("  %-12s tier %lld level %d price %lld slots %lld%s%s\n", s.m_idText.c_str(),
                    static_cast<long long>(s.m_tier), s.m_levelRequired, static_cast<long long>(s.m_price.amount),
                    static_cast<long long>(s.m_weaponSlots), s.isCraftable() ? " craftable" : "",
                    s.hasPirateSkin() ? " pirate-skin" : "");
        std::printf("    shields %s acceleration levels %d mining levels %d cargo levels %d\n",
                    levels(s.m_shields).c_str(), s.getUpgradeLevelsCount(ShipUpgrade::ACCELERATION),
                    s.getUpgradeLevelsCount(ShipUpgrade::MINING), s.getUpgradeLevelsCount(ShipUpgrade::CARGO));
    }
}

// Returns how many upgrade lists are too short: a weapon's level reads its
// lists at the level's index, and a level past a list falls back to the
// plain value, so a list needs an element for every level 0 to 5.
int printWeapons(const GameDatabase& db) {
    constexpr int kLevels = 6;
    int problems = 0;
    std::printf("weapons\n");
    for (const ShopItemInfo* item : db.getGoodsCatalog()->getAllItems()) {
        const WeaponDescription* w = db.getWeapon(item->id);
        if (w == nullptr) continue;
        std::printf("  %-26s %-16s level %d\n", item->idText.c_str(),
                    nameOf(kWeaponKinds, static_cast<std::int32_t>(w->m_kind)), w->getLevelRequired());
        const ScriptValue upgrade = w->m_data.get("upgrade");
        if (upgrade.isNull()) continue;
        upgrade.forEach([&](const ScriptValue& key, const ScriptValue& list) {
            if (list.type() != OT_ARRAY) return;
            int count = 0;
            list.forEach([&count](const ScriptValue&, const ScriptValue&) { ++count; });
            if (count >= kLevels) return;
            std::fprintf(stderr, "gamedb: weapon %s: upgrade list %s has %d elements, levels 0 to 5 need %d\n",
                         item->idText.c_str(), key.toText().c_str(), count, kLevels);
            ++problems;
        });
    }
    return problems;
}

// One mission's line under its system; counts a mission whose location has
// no entrance in its system as a problem.
void printMission(const MissionDescription& m, const SolarSystemSettings* settings, int& problems) {
    std::printf("    %-28s %-7s %-12s idx %2d xp %4d%s%s resources %zu\n", m.m_idText.c_str(), m.getKindName().c_str(),
                m.getTypeName().c_str(), m.getIdx(), m.m_experience, m.m_endless ? " endless" : "",
                m.isAvailable() ? " available" : "", m.listResources().size());
    if (settings && !settings->hasEntrance(m.m_ssLocation)) {
        std::fprintf(stderr, "gamedb: mission %s: its ss_location has no entrance\n", m.m_idText.c_str());
        ++problems;
    }
}

// Returns how many missions name a location their system has no entrance for.
// The systems of the galaxy map first, in its order, then the systems the
// missions name that the map does not show (their missions no player meets).
int printMissions(const GameDatabase& db) {
    int problems = 0;
    std::printf("solar systems and missions\n");
    std::vector<grelt::Id> onMap;
    for (const GalaxyMapSettings::Entry& system : db.getGalaxyMapSettings()->entries()) {
        onMap.push_back(system.name);
        const SolarSystemSettings* settings = db.getSolarSystem(system.name);
        std::string unlocks;
        for (grelt::Id unlock : system.unlocks) {
            const SolarSystemSettings* opened = db.getSolarSystem(unlock);
            unlocks += (unlocks.empty() ? "" : ", ") + (opened ? opened->m_name : unlock.toString());
        }
        std::printf("  %s at (%g, %g) ring (%g, %g) unlocks [%s]%s\n",
                    settings ? settings->m_name.c_str() : system.name.toString().c_str(), system.position.x,
                    system.position.y, system.buttonTranslate.x, system.buttonTranslate.y, unlocks.c_str(),
                    settings ? "" : " -- no solar_systems.json entry");
        const auto* missions = db.getMissions(system.name);
        if (missions == nullptr) continue;
        for (const auto& m : *missions) printMission(*m, settings, problems);
    }
    std::vector<grelt::Id> offMap;
    for (const auto& m : db.getAllMissions()) {
        if (std::find(onMap.begin(), onMap.end(), m->m_location) == onMap.end() &&
            std::find(offMap.begin(), offMap.end(), m->m_location) == offMap.end()) {
            offMap.push_back(m->m_location);
        }
    }
    for (const grelt::Id system : offMap) {
        const SolarSystemSettings* settings = db.getSolarSystem(system);
        std::printf("  %s -- not on the galaxy map\n", settings ? settings->m_name.c_str() : system.toString().c_str());
        for (const auto& m : *db.getMissions(system)) printMission(*m, settings, problems);
    }
    return problems;
}

int run(const std::string& bundle) {
    grelt::platform::setBundleRoot(bundle);
    grelt::DefaultFileSystem files;
    StandaloneGameData data(files);
    int problems = 0;
    data.database().setLogSink([&problems](const std::string& line) {
        ++problems;
        std::fprintf(stderr, "gamedb: %s\n", line.c_str());
    });

    std::string error;
    if (!data.runBootScript(error)) {
        std::fprintf(stderr, "gamedb: data/script/Boot.nut: %s\n", error.c_str());
        return 1;
    }
    try {
        data.loadDatabase();
    } catch (const std::exception& e) {
        std::fprintf(stderr, "gamedb: %s\n", e.what());
        return 1;
    }

    loadEnglish(files);
    const GameDatabase& db = data.database();
    printGoods(*db.getGoodsCatalog());
    printShips(db);
    problems += printWeapons(db);
    problems += printMissions(db);
    std::printf("narrative dialogues %zu\n", db.getNarrative()->size());
    tb::tb_core_shutdown();
    return problems == 0 ? 0 : 1;
}

} // namespace
} // namespace zorva

int main(int argc, char** argv) {
    if (argc > 2) {
        std::fprintf(stderr, "usage: gamedb [BUNDLE]\n");
        return 2;
    }
    return zorva::run(argc == 2 ? argv[1] : ".");
}

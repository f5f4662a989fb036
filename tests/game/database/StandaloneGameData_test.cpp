#include "game/database/StandaloneGameData.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <regex>
#include <set>

#include "engine/core/JsonUtils.h"
#include "engine/resources/DefaultFileSystem.h"
#include "engine/resources/MemoryFileSystem.h"
#include "game/app/GlobalIds.h"
#include "game/database/GalaxyMapSettings.h"
#include "game/database/GoodsCatalog.h"
#include "game/database/MissionDescription.h"
#include "game/database/NarrativeTable.h"
#include "game/database/PlayerShipDescription.h"
#include "game/database/SolarSystemSettings.h"
#include "game/database/WeaponDescription.h"
#include "tb/TBCore.h"
#include "tb/TBLanguage.h"
#include "tb/TBNode.h"

namespace zorva {
namespace {

// The game's own data tree (tests run from the repository root): what the
// game ships must load without a single complaint and hold what its screens
// and levels rely on.
class SampleGameDataTest : public ::testing::Test {
protected:
    void SetUp() override {
        data_.database().setLogSink([this](const std::string& line) { reports_.push_back(line); });
        std::string error;
        ASSERT_TRUE(data_.runBootScript(error)) << error;
        data_.loadDatabase();
    }

    const GameDatabase& db() { return data_.database(); }

    grelt::DefaultFileSystem files_;
    StandaloneGameData data_{files_};
    std::vector<std::string> reports_;
};

TEST_F(SampleGameDataTest, LoadsWithoutComplaints) {
    EXPECT_TRUE(reports_.empty()) << reports_.front();
    EXPECT_EQ(db().getGoodsCatalog()->size(), 9u);
    EXPECT_EQ(db().getPlayerShipIds().size(), 3u);
}

TEST_F(SampleGameDataTest, ShipsCoverTheThreeWaysToGetOne) {
    const PlayerShipDescription* starter = db().getPlayerShip(grelt::Id("endurance"));
    const PlayerShipDescription* crafted = db().getPlayerShip(grelt::Id("avalon"));
    const PlayerShipDescription* pirate = db().getPlayerShip(grelt::Id("tornado_x"));
    ASSERT_TRUE(starter && crafted && pirate);
    EXPECT_FALSE(starter->isCraftable());
    ASSERT_TRUE(crafted->isCraftable());
    EXPECT_EQ(crafted->getCraftData()->getItemCount(grelt::Id("ship_part_avalon")), 5);
    EXPECT_NE(db().getGoodsCatalog()->find(grelt::Id("ship_part_avalon")), nullptr);
    EXPECT_TRUE(pirate->hasPirateSkin());
    EXPECT_FALSE(crafted->hasPirateSkin());

    EXPECT_EQ(pirate->getUpgradeLevelsCount(ShipUpgrade::ARMOR), 4);
    // The 20.9 shields buff counts as 20.
    EXPECT_FLOAT_EQ(pirate->getShields(2, 1), 170.0f);
    EXPECT_EQ(pirate->getSkinRecipe(1).getItemCount(grelt::Id("loot_box_1")), 3);
    EXPECT_TRUE(pirate->getSkinRecipe(0).empty());
    EXPECT_NE(pirate->getModel(1), pirate->getModel(0));
}

// The upgrade window shows each value beside the next level's: a level the
// data skips reads as zero there, a downgrade for the price of an upgrade.
TEST_F(SampleGameDataTest, EveryShipUpgradeRaisesItsValues) {
    for (const grelt::Id& id : db().getPlayerShipIds()) {
        const PlayerShipDescription* ship = db().getPlayerShip(id);
        struct Row {
            const char* what;
            ShipUpgrade kind;
            std::function<float(std::int32_t)> value;
        };
        const Row rows[] = {
            {"shields", ShipUpgrade::ARMOR, [&](std::int32_t l) { return ship->getShields(l, 0); }},
            {"boost thrust", ShipUpgrade::ACCELERATION, [&](std::int32_t l) { return ship->getAccelerationThrust(l, 0); }},
            {"boost time", ShipUpgrade::ACCELERATION, [&](std::int32_t l) { return ship->getAccelerationTime(l); }},
            {"mining power", ShipUpgrade::MINING, [&](std::int32_t l) { return ship->getMiningDamage(l); }},
            {"cargo", ShipUpgrade::CARGO, [&](std::int32_t l) { return static_cast<float>(ship->getCargo(l, 0)); }},
        };
        for (const Row& row : rows) {
            const std::int32_t levels = ship->getUpgradeLevelsCount(row.kind);
            for (std::int32_t level = 1; level < levels; ++level) {
                EXPECT_GT(row.value(level + 1), row.value(level))
                    << id.toString() << " " << row.what << " from level " << level;
            }
        }
    }
}

TEST_F(SampleGameDataTest, GoodsOfEveryTypeAndTheShopInScriptOrder) {
    const GoodsCatalog& goods = *db().getGoodsCatalog();
    for (ItemType type : {ItemType::PRIMARY_WEAPON, ItemType::SECONDARY_WEAPON, ItemType::ORE, ItemType::NPC_LOOT,
                          ItemType::EQUIPMENT}) {
        const auto all = goods.getAllItems();
        EXPECT_TRUE(std::any_of(all.begin(), all.end(), [&](const ShopItemInfo* i) { return i->type == type; }))
            << static_cast<int>(type);
    }
    std::vector<std::string> shop;
    for (const ShopItemInfo* item : goods.getShopItems()) shop.push_back(item->idText);
    EXPECT_EQ(shop, (std::vector<std::string>{"pixel_gun", "laser_red", "missile_launcher_swarm_1", "loot_box_1",
                                              "scanning_probe"}));
    EXPECT_EQ(goods.find(grelt::Id("goods_ore_iron"))->getIconTexturePath(), "data/gui/icons/ore_iron_lq.texture");
    // The new game's starting goods exist.
    for (const char* id : {"pixel_gun", "goods_ore_asteroid_soil", "goods_ore_iron", "goods_ore_crystal"}) {
        EXPECT_NE(goods.find(grelt::Id(id)), nullptr) << id;
    }
}

// Every goods item and ship the screens show has its picture, and the "_lq"
// texture of a goods icon names an image that is there: a missing file
// leaves an empty slot in the shop, the inventory and the reward lists.
TEST_F(SampleGameDataTest, EveryGoodsAndShipPictureIsInTheTree) {
    const auto exists = [](const std::string& path) { return std::ifstream(path).good(); };
    std::vector<std::pair<std::string, std::string>> pictures;  // full picture, its "_lq" texture
    for (const ShopItemInfo* item : db().getGoodsCatalog()->getAllItems()) {
        pictures.emplace_back(item->iconPath, item->getIconTexturePath());
    }
    for (const grelt::Id& id : db().getPlayerShipIds()) {
        const std::string& icon = db().getPlayerShip(id)->m_previewIcon;
        pictures.emplace_back(icon, icon.substr(0, icon.find('.')) + "_lq.texture");
    }
    ASSERT_EQ(pictures.size(), 12u);
    for (const auto& [full, lq] : pictures) {
        EXPECT_TRUE(exists(full)) << full;
        std::ifstream description(lq);
        ASSERT_TRUE(description.good()) << lq;
        const std::string text{std::istreambuf_iterator<char>(description), std::istreambuf_iterator<char>()};
        const std::string image = grelt::JsonUtils::fromString(text)["path"].asString();
        EXPECT_NE(image, full) << lq << " should name the smaller picture";
        EXPECT_TRUE(exists(image)) << lq << " names " << image;
    }
}

// Every file a material, a script, a package, a world, an entity, an
// effect or a texture description of the tree names, and every one the
// game's code names, is in the tree: the resource manager skips a listed
// file that is missing without a word (a tree may leave out its extras), so
// a wrong name would only show as something not drawn.
TEST(SampleGameFiles, EveryFileTheDataAndTheGameNameIsInTheTree) {
    const std::filesystem::path root(GRELT_SOURCE_DIR);
    // Read when present: the sample tree leaves out the dialogues of two
    // systems, which the full game's data brings.
    const std::set<std::string> optional = {"data/configs/narrative_foggy.json", "data/configs/narrative_daar.json"};
    const std::set<std::string> naming = {".mtl", ".nut", ".package", ".world", ".entity", ".vfx",
                                          ".texture", ".mesh", ".json", ".cpp", ".h"};
    const std::regex path(R"(data/[A-Za-z0-9_./-]+\.[A-Za-z0-9]+)");
    std::size_t files = 0;
    std::size_t named = 0;
    for (const char* top : {"data", "game"}) {
        for (const auto& entry : std::filesystem::recursive_directory_iterator(root / top)) {
            if (!entry.is_regular_file() || naming.count(entry.path().extension().string()) == 0) continue;
            ++files;
            std::ifstream file(entry.path(), std::ios::binary);
            const std::string text{std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>()};
            for (auto it = std::sregex_iterator(text.begin(), text.end(), path); it != std::sregex_iterator(); ++it) {
                const std::string name = it->str();
                ++named;
                if (optional.count(name) != 0) continue;
                EXPECT_TRUE(std::filesystem::exists(root / name))
                    << std::filesystem::relative(entry.path(), root).string() << " names " << name;
            }
        }
    }
    EXPECT_GT(files, 100u);
    EXPECT_GT(named, 300u);
}

TEST_F(SampleGameDataTest, EveryWeaponIsSoldAndItsKindReadsItsParameters) {
    const WeaponDescription* gun = db().getWeapon(grelt::Id("pixel_gun"));
    const WeaponDescription* laser = db().getWeapon(grelt::Id("laser_red"));
    const WeaponDescription* launcher = db().getWeapon(grelt::Id("missile_launcher_swarm_1"));
    ASSERT_TRUE(gun && laser && launcher);
    EXPECT_EQ(gun->m_kind, WeaponKind::Projectile);
    EXPECT_EQ(laser->m_kind, WeaponKind::Laser);
    EXPECT_EQ(launcher->m_kind, WeaponKind::MissileLauncher);
    for (const char* id : {"pixel_gun", "laser_red", "missile_launcher_swarm_1"}) {
        EXPECT_NE(db().getGoodsCatalog()->find(grelt::Id(id)), nullptr) << id;
    }
    EXPECT_EQ(gun->getProjectileGunParams().renderKind, 0);
    EXPECT_EQ(gun->getProjectileGunParams().shapeType, 1);
    // Upgrade lists start at level 0.
    EXPECT_FLOAT_EQ(gun->getProjectileGunUpgrade(0).bulletDamage, 4.0f);
    EXPECT_FLOAT_EQ(gun->getProjectileGunUpgrade(3).bulletDamage, 15.0f);
    EXPECT_FLOAT_EQ(laser->getLaserUpgrade(2).damagePerSec, 44.0f);
    EXPECT_EQ(launcher->getMissileLauncherParams().maxMissiles, 0);
    EXPECT_EQ(launcher->getMissileLauncherUpgrade(2).maxMissiles, 8);
    EXPECT_EQ(launcher->getMissileLauncherParams().trails.texturePath, "data/textures/spark.texture");
}

TEST_F(SampleGameDataTest, MissionsOfEveryKindAcrossTheSystemsWithTheirEntrances) {
    std::vector<std::pair<std::string, std::string>> kinds;
    for (grelt::Id system : {SS_FLAMY, SS_BIG_PLANET, grelt::Id("ss_cold"), grelt::Id("ss_cloudy"), grelt::Id("ss_daar")}) {
        const auto* missions = db().getMissions(system);
        ASSERT_NE(missions, nullptr);
        const SolarSystemSettings* settings = db().getSolarSystem(system);
        ASSERT_NE(settings, nullptr);
        for (const auto& mission : *missions) {
            kinds.emplace_back(mission->getKindName(), mission->getTypeName());
            EXPECT_TRUE(settings->hasEntrance(mission->m_ssLocation)) << mission->m_idText;
            EXPECT_FALSE(mission->getUiDescription().empty()) << mission->m_idText;
        }
    }
    const std::vector<std::pair<std::string, std::string>> expected = {
        {"BATTLE", "MAIN"}, {"BATTLE", "MAIN"}, {"BATTLE", "MAIN"}, {"BATTLE", "FREE_HUNT"}, {"MINING", "MINING"},
        {"BATTLE", "MAIN"}, {"BATTLE", "MAIN"}, {"BATTLE", "EXPLORATION"}, {"BATTLE", "MAIN"}, {"BATTLE", "MAIN"}, {"BATTLE", "MAIN"},
        {"BATTLE", "MAIN"}, {"BATTLE", "MAIN"}, {"BATTLE", "MAIN"}, {"BATTLE", "MAIN"}, {"BATTLE", "MAIN"}};
    EXPECT_EQ(kinds, expected);

    const auto first = db().getMission(SS_FLAMY, grelt::Id("ss_flamy_battle_1"));
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(first->getIdx(), 1) << "main missions are numbered from 1";
    EXPECT_EQ(first->listResources().size(), 2u);
    // Outside the game nothing is completed, so only the openers are offered.
    EXPECT_TRUE(first->isAvailable());
    EXPECT_FALSE(db().getMission(SS_FLAMY, grelt::Id("ss_flamy_battle_2"))->isAvailable());
    const auto hunt = db().getMission(SS_FLAMY, grelt::Id("ss_flamy_freehunt"));
    EXPECT_TRUE(hunt->m_endless);
    EXPECT_TRUE(hunt->listResources().empty());
    EXPECT_EQ(hunt->getIdx(), -1);
}

TEST_F(SampleGameDataTest, GalaxyMapAndNarrativeAreRead) {
    const auto& systems = db().getGalaxyMapSettings()->entries();
    ASSERT_EQ(systems.size(), 6u);
    EXPECT_EQ(systems[0].name, SS_FLAMY);
    EXPECT_EQ(systems[0].unlocks, (std::vector<grelt::Id>{SS_BIG_PLANET, grelt::Id("ss_daar")}));
    EXPECT_EQ(systems[1].unlocks, std::vector<grelt::Id>{grelt::Id("ss_cold")});
    for (const auto& system : systems) EXPECT_NE(db().getSolarSystem(system.name), nullptr);
    // Marker positions are fractions of the map.
    for (const auto& system : systems) {
        EXPECT_GE(system.position.x, 0.0f);
        EXPECT_LE(system.position.x, 1.0f);
        EXPECT_GE(system.position.y, 0.0f);
        EXPECT_LE(system.position.y, 1.0f);
    }
    const auto* outpost = db().getNarrative()->find(grelt::Id("dlg_flamy_outpost"));
    ASSERT_NE(outpost, nullptr);
    EXPECT_EQ(outpost->size(), 3u);
}

// Every system with missions can be reached in play: a new game opens the
// first one, and completing a system opens the systems its galaxy-map entry
// lists; each then offers a mission before any of its own is won. A system
// of the map without missions is opened by nothing, so the map says it is
// coming soon. (Daar's system followed the first one into old saves too.)
TEST_F(SampleGameDataTest, EverySystemWithMissionsIsOpenedInPlayAndOnlyThose) {
    const GalaxyMapSettings& map = *db().getGalaxyMapSettings();
    std::set<grelt::Id> opened = {SS_FLAMY};
    std::vector<grelt::Id> toOpen = {SS_FLAMY};
    while (!toOpen.empty()) {
        const grelt::Id system = toOpen.back();
        toOpen.pop_back();
        for (const grelt::Id next : map.getUnlocks(system)) {
            if (opened.insert(next).second) toOpen.push_back(next);
        }
    }
    std::set<grelt::Id> withMissions;
    for (const auto& mission : db().getAllMissions()) withMissions.insert(mission->m_location);
    EXPECT_EQ(withMissions.size(), 5u);
    for (const grelt::Id system : withMissions) {
        EXPECT_TRUE(opened.count(system) == 1) << system.getId() << " has missions but nothing opens it";
        const auto* missions = db().getMissions(system);
        ASSERT_NE(missions, nullptr);
        EXPECT_TRUE(std::any_of(missions->begin(), missions->end(), [](const auto& m) { return m->isAvailable(); }))
            << system.getId() << " offers nothing when it opens";
    }
    int comingSoon = 0;
    for (const auto& entry : map.entries()) {
        if (withMissions.count(entry.name) == 1) continue;
        ++comingSoon;
        EXPECT_EQ(opened.count(entry.name), 0u) << entry.name.getId() << " has no missions but opens";
    }
    EXPECT_EQ(comingSoon, 1) << "one system of the map says it is coming soon";
    EXPECT_EQ(opened.count(grelt::Id("ss_daar")), 1u);
    EXPECT_EQ(opened.count(grelt::Id("ss_cloudy")), 1u);
}

// Every language file has a text for every key the catalogs look up.
TEST_F(SampleGameDataTest, EveryLanguageHasTheGameDataTexts) {
    std::vector<std::string> keys;
    for (const ShopItemInfo* item : db().getGoodsCatalog()->getAllItems()) {
        keys.push_back(item->idText);
        keys.push_back(item->idText + "_descr");
    }
    for (grelt::Id id : db().getPlayerShipIds()) {
        if (const ShipCraftData* craft = db().getPlayerShip(id)->getCraftData()) keys.push_back(craft->descriptionLngId);
    }
    for (grelt::Id system : {SS_FLAMY, SS_BIG_PLANET, grelt::Id("ss_cold"), grelt::Id("ss_cloudy"), grelt::Id("ss_daar")}) {
        for (const auto& mission : *db().getMissions(system)) {
            keys.push_back(mission->m_idText + "_descr");
            ScriptValue replay;
            if (mission->m_table.find("replay_descr", replay)) keys.push_back(replay.toText());
        }
    }
    std::vector<std::uint32_t> lineKeys;
    for (const char* dialogue : {"dlg_flamy_outpost", "ss_flamy_after_mission_1", "dlg_big_planet_relay",
                                 "dlg_big_planet_all_clear", "tutorial_first_mining", "tutorial_first_freehunt",
                                 "tutorial_first_exploration", "dlg_cold_drones", "ss_cloudy_after_mission_7"}) {
        ASSERT_NE(db().getNarrative()->find(grelt::Id(dialogue)), nullptr) << dialogue;
        for (const NarrativeLine& line : *db().getNarrative()->find(grelt::Id(dialogue))) lineKeys.push_back(line.lngId);
    }
    // The speakers' names and what the screens of the galaxy map and the
    // story say.
    for (const char* key : {"CHARACTER_AV2", "CHARACTER_AGENT", "CHARACTER_ME", "CHARACTER_ENEMY_1",
                            "CHARACTER_MAJ_FARRELL", "CHARACTER_MERCENARY_1", "CHARACTER_MINKOFSKI",
                            "CHARACTER_ZELL_FROST", "CHARACTER_UNKNOWN", "CHARACTER_HUNTER", "CHARACTER_LIMT",
                            "CHARACTER_APOLLION", "CHARACTER_BOSS_DAAR", "CHARACTER_DIARY",
                            "WOULD_YOU_LIKE_TO_SKIP_SPEECH", "COMING_SOON", "LOCATION_LOCKED_DESCR",
                            "MISSION_TITLE_REPLAY"}) {
        keys.push_back(key);
    }
    // Every system's name, its locations' names and the banners of the
    // finale.
    for (const auto& system : db().getGalaxyMapSettings()->entries()) {
        keys.push_back(db().getSolarSystem(system.name)->m_name);
    }
    for (const auto& mission : db().getAllMissions()) {
        ScriptValue location;
        if (mission->m_table.find("ss_location", location)) keys.push_back(location.toText());
    }
    for (const char* key : {"OBJ_DAAR_FINALE", "DAAR_CONVOY_RUNS", "DAAR_CONVOY_CHARGING", "DAAR_FLAGSHIP_EXPOSED"}) {
        keys.push_back(key);
    }

    tb::tb_core_init(nullptr);
    for (const char* language : {"en", "ru", "ja", "kr"}) {
        tb::g_tb_lng->Clear();
        const std::string path = std::string("data/gui/language/lng_") + language + ".txt";
        std::ifstream in(path, std::ios::binary);
        const std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        ASSERT_TRUE(tb::g_tb_lng->LoadData(text.data(), text.size())) << path;
        for (const std::string& key : keys) EXPECT_TRUE(tb::g_tb_lng->HasString(tb::TBID(key))) << language << " " << key;
        for (std::uint32_t key : lineKeys) EXPECT_TRUE(tb::g_tb_lng->HasString(tb::TBID(key))) << language << " " << key;
    }
    tb::tb_core_shutdown();
}

// The keys of a language file in the order it gives them, repeats included.
std::vector<std::string> keysOf(const char* language) {
    const std::string path = std::string("data/gui/language/lng_") + language + ".txt";
    std::ifstream in(path, std::ios::binary);
    const std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    tb::TBNode root;
    EXPECT_TRUE(root.ReadData(text.data(), text.size())) << path;
    std::vector<std::string> keys;
    for (int i = 0; i < root.GetChildCount(); ++i) keys.emplace_back(root.GetChild(i)->GetName());
    return keys;
}

// Every text the English file has, every other language has too: a key
// missing there would show the toolkit's placeholder in that language. The
// failure lists the missing keys.
TEST(SampleLanguageFiles, EveryEnglishKeyIsInEveryLanguage) {
    const std::vector<std::string> english = keysOf("en");
    ASSERT_GT(english.size(), 100u);
    for (const char* language : {"ru", "ja", "kr"}) {
        const std::vector<std::string> keys = keysOf(language);
        std::string missing;
        for (const std::string& key : english) {
            if (std::find(keys.begin(), keys.end(), key) == keys.end()) missing += " " + key;
        }
        EXPECT_TRUE(missing.empty()) << language << " lacks:" << missing;
    }
}

// A key given twice shows only its last text, silently: the failure lists
// each repeated key once per language.
TEST(SampleLanguageFiles, NoLanguageGivesAKeyTwice) {
    for (const char* language : {"en", "ru", "ja", "kr"}) {
        std::vector<std::string> keys = keysOf(language);
        ASSERT_FALSE(keys.empty()) << language;
        std::sort(keys.begin(), keys.end());
        std::string repeated;
        for (auto at = std::adjacent_find(keys.begin(), keys.end()); at != keys.end();
             at = std::adjacent_find(std::upper_bound(at, keys.end(), *at), keys.end())) {
            repeated += " " + *at;
        }
        EXPECT_TRUE(repeated.empty()) << language << " repeats:" << repeated;
    }
}

TEST(StandaloneGameData, ReportsWhyAScriptDidNotRun) {
    grelt::MemoryFileSystem files;
    files.write("data/script/Syntax.nut", "g_goods <- [");
    files.write("data/script/Throws.nut", "throw \"no data here\";");
    StandaloneGameData data(files);
    std::string error;
    EXPECT_FALSE(data.runScript("data/script/Missing.nut", error));
    EXPECT_NE(error.find("Missing.nut"), std::string::npos) << error;
    error.clear();
    EXPECT_FALSE(data.runScript("data/script/Syntax.nut", error));
    EXPECT_FALSE(error.empty());
    error.clear();
    EXPECT_FALSE(data.runScript("data/script/Throws.nut", error));
    EXPECT_NE(error.find("no data here"), std::string::npos) << error;
}

} // namespace
} // namespace zorva

/*
 * Loads the game database from script tables and JSON files held in memory and checks what it
 * keeps, skips, reports or refuses. SetUp runs kTables in the script machine, a test then changes
 * files or tables, and load reads both. Bad input is treated in two ways: an unusable script table
 * or record costs a line in reports_ and is left out, while a required config that is missing or
 * holds a wrong value makes load throw. Changes have to be in place before load, and the reload
 * test calls it twice to show that old contents do not linger.
 */
#include "game/database/GameDatabase.h"

#include <gtest/gtest.h>

#include "GameDataFixture.h"
#include "engine/resources/JsonFileReader.h"
#include "game/database/GalaxyMapSettings.h"
#include "game/database/GoodsCatalog.h"
#include "game/database/MissionDescription.h"
#include "game/database/NarrativeTable.h"
#include "game/database/PlayerShipDescription.h"
#include "game/database/SolarSystemSettings.h"
#include "game/database/WeaponDescription.h"

namespace zorva::testing {
namespace {

// One of everything, small: two missions sharing an id under one location,
// a ship, a weapon and two goods.
constexpr const char* kTables = R"(
function GetProjectileRenderData(name) { return { kind = "projectile_render" }; }
function mission(id, text) {
    return { type = 0, kind = 0, id = id, additional_data = null, initial_player_orientation = grelt.vec3(0, 0, 0),
             initial_player_position = grelt.vec3(0, 0, 0), ss_location = "outpost", icon = "i", endless = false,
             experience = 1, function list_resources() { return null; }, function isAvailable() { return true; },
             function ui_descr() { return text; } };
}
g_missions <- { loc_a = [ mission("m1", "first"), mission("m2", "second"), mission("m1", "third") ], loc_b = [] };
g_goods <- [ { id = "ore", icon_path = "", type = 2, flags = 4, price = zorva.MakeCurrency(5, 0) } ];
g_playerShips <- { scout = { sorting_id = 1, level_required = 1, model = "m", hangar_model = "h", preview_icon = "p",
    scale = 1, max_speed = 1, default_thrust = 1, mining_thrust = 1, weapon_slots = 1, tier = 1,
    price = zorva.MakeCurrency(0, 0), missiles = false, cam_position_offset = grelt.vec3(0, 0, 0),
    mining_tool_position = grelt.vec3(0, 0, 0), shields = {}, acceleration_restore_time = {},
    acceleration_thrust = {}, acceleration_time = {}, mining_damage = {}, mining_prob_modifier = {},
    mining_add_resources = {}, cargo = {} } };
g_weaponData <- { gun = { kind = WeaponKind.Projectile, data = { level_required = 1, shapeType = "sphere",
    shapeRadius = 1, bulletLifeTime = 1, impulseMagnitude = 1, render_projectile = "bolt" } } };
)";

class GameDatabaseTest : public GameDataFixture {
protected:
    void SetUp() override {
        // The base has to go first: it creates the script machine that run() needs and writes the
        // three required configs.
        GameDataFixture::SetUp();
        run(kTables);
    }
};

TEST_F(GameDatabaseTest, LoadsEveryCatalogFromTheScriptAndTheConfigs) {
    // Both systems named on the map are defined here as well, and "ss_b" has a map entry of its
    // own, so the unlock leads somewhere and no report is expected.
    files_.write("data/configs/solar_systems.json", R"({"ss_a": {}, "ss_b": {"skybox": "sky.mesh"}})");
    files_.write("data/configs/galaxy_map.json",
                 R"({"solar_systems": [{"name": "ss_a", "unlocks": ["ss_b"]}, {"name": "ss_b"}]})");
    database().load(data_->vm(), files_);
    // The message is built only when the check fails, so front() is not called on an empty list.
    EXPECT_TRUE(reports_.empty()) << reports_.front();
    EXPECT_NE(database().getPlayerShip(grelt::Id("scout")), nullptr);
    EXPECT_NE(database().getWeapon(grelt::Id("gun")), nullptr);
    EXPECT_NE(database().getGoodsCatalog()->find(grelt::Id("ore")), nullptr);
    ASSERT_NE(database().getSolarSystem(grelt::Id("ss_b")), nullptr);
    EXPECT_EQ(database().getSolarSystem(grelt::Id("ss_b"))->m_skybox, "sky.mesh");
    ASSERT_EQ(database().getGalaxyMapSettings()->entries().size(), 2u);
    EXPECT_EQ(database().getPlayerShipIds(), std::vector<grelt::Id>{grelt::Id("scout")});
    // A location whose script list is empty is still known: the pointer is set and the list behind
    // it is empty. An unknown location gives null instead.
    ASSERT_NE(database().getMissions(grelt::Id("loc_b")), nullptr);
    EXPECT_TRUE(database().getMissions(grelt::Id("loc_b"))->empty());
}

TEST_F(GameDatabaseTest, EveryLookUpOfAnUnknownIdFindsNothing) {
    database().load(data_->vm(), files_);
    const grelt::Id unknown("nothing_by_this_name");
    EXPECT_EQ(database().getPlayerShip(unknown), nullptr);
    EXPECT_EQ(database().getWeapon(unknown), nullptr);
    EXPECT_EQ(database().getSolarSystem(unknown), nullptr);
    EXPECT_EQ(database().getMissions(unknown), nullptr);
    // A mission look-up can miss in two places, so both are tried: a real id under an unknown
    // location, then an unknown id under a real location.
    EXPECT_EQ(database().getMission(unknown, grelt::Id("m1")), nullptr);
    EXPECT_EQ(database().getMission(grelt::Id("loc_a"), unknown), nullptr);
    EXPECT_EQ(database().getGoodsCatalog()->find(unknown), nullptr);
    EXPECT_EQ(database().getNarrative()->find(unknown), nullptr);
}

TEST_F(GameDatabaseTest, MissionsKeepScriptOrderAndTheFirstOfASharedIdIsFound) {
    database().load(data_->vm(), files_);
    const auto* missions = database().getMissions(grelt::Id("loc_a"));
    ASSERT_NE(missions, nullptr);
    // "m1" occurs twice in loc_a and both missions are kept; the shared id matters just when one
    // is looked up.
    ASSERT_EQ(missions->size(), 3u);
    EXPECT_EQ((*missions)[1]->getUiDescription(), "second");
    const auto found = database().getMission(grelt::Id("loc_a"), grelt::Id("m1"));
    ASSERT_NE(found, nullptr);
    EXPECT_EQ(found->getUiDescription(), "first");
    // The location is the key of the table that holds the mission, not its ss_location field,
    // which says "outpost".
    EXPECT_EQ(found->m_location, grelt::Id("loc_a"));
    // Across locations: the same first one, and every mission in order.
    EXPECT_EQ(database().findMission(grelt::Id("m1")), found);
    EXPECT_EQ(database().findMission(grelt::Id("nothing_by_this_name")), nullptr);
    // loc_b adds nothing, so the three missions of loc_a make up the whole list, with "third" at
    // index 2.
    ASSERT_EQ(database().getAllMissions().size(), 3u);
    EXPECT_EQ(database().getAllMissions()[2]->getUiDescription(), "third");
}

TEST_F(GameDatabaseTest, ASharedMissionOutlivesTheDatabase) {
    std::shared_ptr<MissionDescription> kept;
    {
        // A second database reads the same script machine. It is destroyed at the closing brace
        // while the machine lives on in the fixture, so what is tested is the mission's shared
        // ownership.
        GameDatabase database;
        database.setLogSink([](const std::string&) {});
        database.load(data_->vm(), files_);
        kept = database.getMission(grelt::Id("loc_a"), grelt::Id("m2"));
    }
    ASSERT_NE(kept, nullptr);
    EXPECT_EQ(kept->getUiDescription(), "second");
}

TEST_F(GameDatabaseTest, RequiredConfigsThatAreMissingOrCannotBeReadStopTheLoadNamingTheFile) {
    // One byte over the limit: 33554432 + 1 = 33554433, the number the message must show. Spaces
    // will do, since the size is refused before the text would count as JSON.
    const std::string tooLarge(grelt::JsonUtils::kMaxFileBytes + 1, ' ');
    for (const std::string path : {GameDatabase::kCommonGameplayPath, GameDatabase::kSolarSystemsPath,
                                   GameDatabase::kGalaxyMapPath}) {
        struct Case {
            const std::string* content;
            std::string says;
        };
        // The cases hold pointers to these strings, so that a null pointer can mean "remove the
        // file" as distinct from an empty file or one containing null.
        const std::string empty, broken = "{ not json", null = "null";
        const Case cases[] = {
            {nullptr, "Failed to find settings"},
            {&null, "Failed to find settings"},
            {&empty, "Failed to find settings: " + path + " is empty"},
            {&broken, "Failed to find settings: " + path + " is not JSON: line 1, column 3: "},
            {&tooLarge, "Failed to find settings: " + path + " is 33554433 bytes, above the 33554432 a JSON file may have"},
        };
        for (const Case& c : cases) {
            // Starts each case afresh with a new machine and database, and rewrites the three
            // configs. Without it, a file broken for an earlier path would stay broken and stop
            // the load under the wrong name.
            SetUp();
            if (c.content == nullptr) {
                files_.remove(path);
            } else {
                files_.write(path, *c.content);
            }
            try {
                database().load(data_->vm(), files_);
                ADD_FAILURE() << path << " loaded, expected: " << c.says;
            } catch (const std::runtime_error& error) {
                const std::string what = error.what();
                // A missing file and a plain null give the bare message, compared whole. The
                // others are compared by their beginning, because the JSON parser's own words
                // follow the position; in "{ not json" the first wrong character is in column 3.
                if (c.content == nullptr || c.content == &null) {
                    EXPECT_EQ(what, c.says);
                } else {
                    EXPECT_EQ(what.rfind(c.says, 0), 0u) << what;
                }
            }
        }
    }
}

TEST_F(GameDatabaseTest, AConfigValueOfTheWrongTypeOrRangeStopsTheLoadNamingTheFileAndTheKey) {
    struct Case {
        const char* path;
        const char* content;
        const char* says;
    };
    // The messages join the file's path and the key inside it. The last case shows a key three
    // levels down, with the system's name as its first part, and the arrays at the top show the
    // wording when there is no key to name.
    const Case cases[] = {
        {GameDatabase::kGalaxyMapPath, R"({"solar_systems": [{"name": "ss_a", "position": 5}]})",
         "data/configs/galaxy_map.json: solar_systems[0].position is an integer, not an array"},
        {GameDatabase::kGalaxyMapPath, R"({"solar_systems": [{"name": "ss_a", "position": [1e300, 0]}]})",
         "data/configs/galaxy_map.json: solar_systems[0].position[0] is 1e+300, out of the range of a float"},
        {GameDatabase::kGalaxyMapPath, R"([{"name": "ss_a"}])",
         "data/configs/galaxy_map.json: the top value is an array, not an object with \"solar_systems\""},
        {GameDatabase::kSolarSystemsPath, R"([{"skybox": "sky.mesh"}])",
         "data/configs/solar_systems.json: the top value is an array, not an object"},
        {GameDatabase::kSolarSystemsPath, R"({"ss_a": {"jumpgate": {"pos": [1e300, 0]}}})",
         "data/configs/solar_systems.json: ss_a.jumpgate.pos[0] is 1e+300, out of the range of a float"},
    };
    for (const Case& c : cases) {
        // Gives each case valid configs again before one is overwritten, so just the file under
        // test can stop the load.
        SetUp();
        files_.write(c.path, c.content);
        try {
            database().load(data_->vm(), files_);
            ADD_FAILURE() << c.content << " loaded";
        } catch (const std::runtime_error& error) {
            // The exact text is compared, unlike in the test for unreadable files, because no
            // parser wording takes part.
            EXPECT_STREQ(error.what(), c.says);
        }
    }
}

TEST_F(GameDatabaseTest, TheScriptTablesItNeedsAreNamedWhenMissing) {
    EXPECT_TRUE(GameDatabase::missingScriptTables(data_->vm()).empty());
    // One table is deleted and another is replaced by a number: a slot of the wrong type counts as
    // missing too.
    run("delete g_goods; g_weaponData = 5;");
    EXPECT_EQ(GameDatabase::missingScriptTables(data_->vm()), (std::vector<std::string>{"g_goods", "g_weaponData"}));
    // Without a machine all four tables that kTables defines are missing, and the call must cope
    // with null.
    EXPECT_EQ(GameDatabase::missingScriptTables(nullptr).size(), 4u);
}

TEST_F(GameDatabaseTest, AnEmptyCommonGameplayObjectIsEnough) {
    // A comment ahead of the object is accepted, and an object without members is not taken for a
    // missing file.
    files_.write(GameDatabase::kCommonGameplayPath, "// nothing to set yet\n{}");
    EXPECT_NO_THROW(database().load(data_->vm(), files_));
}

TEST_F(GameDatabaseTest, AMissingGalaxyMapFailsAfterEverythingElseLoaded) {
    files_.write("data/configs/solar_systems.json", R"({"ss_a": {}})");
    files_.write("data/configs/narrative_common.json", R"({"d": {"entries": []}})");
    files_.remove(GameDatabase::kGalaxyMapPath);
    // The exception does not undo the load: what was read before the galaxy map stays available,
    // as the look-ups below show. Moving the map earlier in the load order would break them.
    EXPECT_THROW(database().load(data_->vm(), files_), std::runtime_error);
    EXPECT_NE(database().getMissions(grelt::Id("loc_a")), nullptr);
    EXPECT_NE(database().getSolarSystem(grelt::Id("ss_a")), nullptr);
    EXPECT_NE(database().getGoodsCatalog()->find(grelt::Id("ore")), nullptr);
    EXPECT_NE(database().getPlayerShip(grelt::Id("scout")), nullptr);
    EXPECT_NE(database().getWeapon(grelt::Id("gun")), nullptr);
    EXPECT_NE(database().getNarrative()->find(grelt::Id("d")), nullptr);
    // The settings stay null instead of becoming an empty map, so a caller has to check the
    // pointer after a failed load.
    EXPECT_EQ(database().getGalaxyMapSettings(), nullptr);
}

TEST_F(GameDatabaseTest, ScriptTablesOfTheWrongTypeAreReportedAndSkipped) {
    // Covers each level at which a script can go wrong: a whole table of the wrong type, a table
    // that is gone, a location that is not a list and a single mission with nearly all its fields
    // absent.
    run(R"(g_goods <- 5; g_playerShips <- "ships"; delete g_weaponData;
           g_missions.loc_c <- 7; g_missions.loc_a.append({ id = "broken" });)");
    EXPECT_NO_THROW(database().load(data_->vm(), files_));
    EXPECT_EQ(database().getGoodsCatalog()->size(), 0u);
    EXPECT_EQ(database().getPlayerShip(grelt::Id("scout")), nullptr);
    EXPECT_EQ(database().getWeapon(grelt::Id("gun")), nullptr);
    // The broken record would have been the fourth; its three neighbours are unaffected.
    EXPECT_EQ(database().getMissions(grelt::Id("loc_a"))->size(), 3u);
    // The location keeps its place with an empty list although its value was 7, so the look-up
    // does not give null.
    EXPECT_TRUE(database().getMissions(grelt::Id("loc_c"))->empty());
    // One line each: goods, ships, weapons, loc_c and the broken mission.
    EXPECT_EQ(reports_.size(), 5u);
}

TEST_F(GameDatabaseTest, AWeaponOrShipThatCannotBeBuiltIsSkippedAlone) {
    // Both new records lack fields that the working ones in kTables have, and they sit in the same
    // tables as those.
    run(R"(g_weaponData.bad <- { kind = WeaponKind.Laser, data = { level_required = 1 } };
           g_playerShips.bad <- { sorting_id = 1 };)");
    database().load(data_->vm(), files_);
    EXPECT_EQ(database().getWeapon(grelt::Id("bad")), nullptr);
    EXPECT_NE(database().getWeapon(grelt::Id("gun")), nullptr);
    EXPECT_EQ(database().getPlayerShip(grelt::Id("bad")), nullptr);
    EXPECT_NE(database().getPlayerShip(grelt::Id("scout")), nullptr);
    // One line for the weapon and one for the ship; the good records next to them add none.
    EXPECT_EQ(reports_.size(), 2u);
}

TEST_F(GameDatabaseTest, LaterNarrativeFilesReplaceDialoguesOfEarlierOnes) {
    // "shared" is in both files and "common_only" in just this one, which separates replacing a
    // dialogue from replacing the whole table.
    files_.write("data/configs/narrative_common.json",
                 R"({"shared": {"entries": [{"character": "a", "lng_id": "one"}]},
                     "common_only": {"entries": []}})");
    files_.write("data/configs/narrative_daar.json",
                 R"({"shared": {"entries": [{"character": "b", "lng_id": "two"}, {"character": "c", "lng_id": "three"}]}})");
    database().load(data_->vm(), files_);
    const auto* shared = database().getNarrative()->find(grelt::Id("shared"));
    ASSERT_NE(shared, nullptr);
    // Two entries, not three: the later dialogue replaces the earlier one whole, and its lines are
    // not appended.
    ASSERT_EQ(shared->size(), 2u);
    EXPECT_EQ((*shared)[0].character, grelt::Id("b"));
    EXPECT_NE(database().getNarrative()->find(grelt::Id("common_only")), nullptr);
}

TEST_F(GameDatabaseTest, LoadingAgainReplacesWhatTheFilesNoLongerHold) {
    files_.write("data/configs/solar_systems.json", R"({"ss_a": {}, "ss_b": {}})");
    database().load(data_->vm(), files_);
    files_.write("data/configs/solar_systems.json", R"({"ss_b": {"skybox": "new.mesh"}})");
    // The <- operator puts a new table in the slot, so loc_a is gone from the script and not
    // merely emptied.
    run("g_missions <- { loc_b = [] };");
    database().load(data_->vm(), files_);
    // Had the second load merged into the first, "ss_a" would still be found here.
    EXPECT_EQ(database().getSolarSystem(grelt::Id("ss_a")), nullptr);
    EXPECT_EQ(database().getSolarSystem(grelt::Id("ss_b"))->m_skybox, "new.mesh");
    EXPECT_EQ(database().getMissions(grelt::Id("loc_a")), nullptr);
}

TEST_F(GameDatabaseTest, DefaultLanguageIsRussianOnlyForRussianDevices) {
    struct Case {
        const char* preferred;
        grelt::Id language;
    };
    // "ru" counts with or without a region after it. Other languages, a code such as "kr" and an
    // empty answer all end up as English.
    for (const Case& c : {Case{"ru", grelt::Id("ru")}, Case{"ru-RU", grelt::Id("ru")}, Case{"ja-JP", grelt::Id("en")},
                          Case{"kr", grelt::Id("en")}, Case{"", grelt::Id("en")}, Case{"en-GB", grelt::Id("en")}}) {
        // The lambda refers to c by reference, so the language has to be asked for within the same
        // turn of the loop.
        database().setPreferredLanguageSource([&] { return std::string(c.preferred); });
        EXPECT_EQ(database().getDefaultLanguage(), c.language) << c.preferred;
    }
    // A new database has been given no source for the preferred language and must still answer.
    EXPECT_EQ(GameDatabase().getDefaultLanguage(), grelt::Id("en"));
}

} // namespace
} // namespace zorva::testing

// The mission runner: the program plays a mission of the game data headless,
// with fixed frame times, and writes what happened to its event log.

#include <algorithm>
#include <atomic>
#include <chrono>
#include <csignal>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>
#include <json/reader.h>
#include <json/value.h>

#include "engine/core/Id.h"
#include "game/online/LoginToken.h"
#include "game/online/ServerAccessor.h"
#include "tb/TBID.h"
#include "tests/shell/linux/ChildProcess.h"
#include "tests/shell/linux/ZorvaProgram.h"
#include "tools/gameserver/LoopbackGameServer.h"

namespace {

namespace fs = std::filesystem;
using namespace zorva_test;

class ZorvaMission : public ZorvaProgramTest {
protected:
    // A script that holds an enemy fighter still ahead of the ship, under
    // the crosshair, in the first battle, once that many seconds of it have
    // run: the HUD marks and locks it.
    fs::path fighterAhead(const char* from = "0.3") {
        const fs::path ahead = dir / "ahead.nut";
        std::ofstream(ahead) << "class AheadTriggers extends StoryBattleTriggers {\n"
                                "    fighter = null;\n"
                                "    function onUpdate(dt) {\n"
                                "        base.onUpdate(dt);\n"
                                "        if (fighter != null || time < "
                             << from
                             << ") return;\n"
                                << kFighterAheadLines
                                << "    }\n"
                                "}\n"
                                "g_missions.ss_flamy[0].triggers = function() {\n"
                                "    return AheadTriggers(\"OBJ_FLAMY_OUTPOST\", { soft = 250, xp = 20 });\n"
                                "};\n";
        return ahead;
    }
    using Found = std::vector<std::vector<std::string>::const_iterator>;
    // Where the log's lines holding the steps are, each found after the one
    // before; the test fails at the first step that is not there.
    static void findInOrder(const std::vector<std::string>& entries, const std::vector<std::string>& steps,
                            const std::string& text, Found& found) {
        auto at = entries.begin();
        for (const std::string& step : steps) {
            at = std::find_if(at, entries.end(), [&step](const std::string& line) { return line.find(step) != std::string::npos; });
            ASSERT_NE(at, entries.end()) << "no \"" << step << "\" where expected\n" << text;
            found.push_back(at);
        }
    }
    static Json::Value lessonsLearned() {
        return tutorialShown({"TUTORIAL_STAGE_FIRST_ACTION", "TUTORIAL_STAGE_SPEED_CONTROL", "TUTORIAL_STAGE_AIM"});
    }
    // One run of the first battle in a profile past it (the ship can be
    // lost, and the battle starts without the story's introduction); the
    // event log's text.
    std::string play(const std::string& name, const std::string& args, ProgramRun& result,
                     bool pastTheFirstBattle = true) {
        const fs::path log = dir / (name + ".log");
        fs::remove_all(dir / "profile");
        // In the first battle, a player who has had its lessons: they would
        // hold the battle.
        EXPECT_TRUE(pastTheFirstBattle ? seedProfile({"ss_flamy_battle_1"}) : seedProfile({}, lessonsLearned()));
        result = run("--headless --dt 0.05 --mission ss_flamy_battle_1 --event-log '" + log.string() + "' " + args);
        return readFile(log);
    }
    // Flies the first battle by the given input lines, then pauses with
    // Escape and leaves the mission for the main menu.
    void flyThenLeave(const std::string& flying) {
        const fs::path input = dir / "leave.txt";
        std::ofstream(input) << flying << "level+100 key down Escape\n"
                                "level+101 key up Escape\n"
                                "level+105 click btn_leave\n"
                                "level+110 click btn_ok\n";
        ProgramRun result;
        const std::string log = play("leave",
                                     "--size 320x180 --frames 300 --exit-on-scene main_menu --input '" + input.string() + "'",
                                     result, false);
        ASSERT_EQ(result.status, 0) << result.err << log;
        const std::vector<std::string> entries = lines(log);
        const auto at = [&entries](const std::string& text) {
            return std::find_if(entries.begin(), entries.end(),
                                [&text](const std::string& line) { return line.find(text) != std::string::npos; });
        };
        const auto level = at(" scene level");
        const auto dropped = at("analytics mission_dropped id=ss_flamy_battle_1");
        const auto menu = at(" scene main_menu");
        ASSERT_NE(level, entries.end()) << log;
        ASSERT_NE(dropped, entries.end()) << log;
        ASSERT_NE(menu, entries.end()) << log;
        EXPECT_LT(level, dropped);
        EXPECT_LT(dropped, menu);

        // The player's gun fires while the fire control is held (frames 75 to
        // 95 of the level), and only then: the first shot after it went down
        // names the player's ship.
        const int levelFrame = std::stoi(*level);
        constexpr const char* kShot = " event WeaponShot ";
        const auto firstShot = std::find_if(entries.begin(), entries.end(), [levelFrame](const std::string& line) {
            return line.find(kShot) != std::string::npos && std::stoi(line) >= levelFrame + 75;
        });
        ASSERT_NE(firstShot, entries.end()) << log;
        const std::string player = firstShot->substr(firstShot->find(kShot) + std::string(kShot).size());
        int shots = 0;
        for (const std::string& line : entries) {
            if (!line.ends_with(kShot + player)) continue;
            ++shots;
            EXPECT_GE(std::stoi(line), levelFrame + 75) << line;
            EXPECT_LE(std::stoi(line), levelFrame + 96) << line;
        }
        EXPECT_GE(shots, 3) << log;
        // The run ends at the menu: no scene after it (its end writes the save
        // and the windows' closing).
        EXPECT_TRUE(std::none_of(menu + 1, entries.end(),
                                 [](const std::string& line) { return line.find(" scene ") != std::string::npos; }))
            << log;
    }
    // The first line holding the text; end() when none does.
    static std::vector<std::string>::const_iterator firstWith(const std::vector<std::string>& log,
                                                             const std::string& text) {
        return std::find_if(log.begin(), log.end(),
                            [&text](const std::string& line) { return line.find(text) != std::string::npos; });
    }
    // The saved game of the profile as savetool exports it; null when it
    // cannot be read.
    Json::Value exportedGame() {
        Json::Value saved;
        return exportSavedGame(saved) ? saved : Json::Value();
    }
    static Json::Value parsed(const std::string& text) {
        Json::Value value;
        std::istringstream in(text);
        std::string errors;
        if (!Json::parseFromStream(Json::CharReaderBuilder(), in, &value, &errors)) return Json::Value();
        return value;
    }
    // A log line's frame and its seconds since the scene showed.
    struct Stamp {
        int frame = -1;
        double seconds = -1.0;
    };
    static Stamp stampOf(const std::string& line) {
        Stamp stamp;
        std::istringstream fields(line);
        fields >> stamp.frame >> stamp.seconds;
        return stamp;
    }
    // The stamp of the first line holding the text; frame -1 when none does.
    static Stamp firstStamp(const std::vector<std::string>& log, const std::string& text) {
        const auto found = firstWith(log, text);
        return found == log.end() ? Stamp() : stampOf(*found);
    }
    static bool has(const std::vector<std::string>& log, const std::string& text) {
        return std::any_of(log.begin(), log.end(),
                           [&text](const std::string& line) { return line.find(text) != std::string::npos; });
    }
};

TEST_F(ZorvaMission, TheRaidersWearDownAPlayerWhoNeverFiresAndTwoRunsLogTheSame) {
    // The raiders' aim, and so the shield hits on the player, draw from the
    // engine's random numbers, as the player camera's shakes do: how often
    // they hit follows everything the level does. The player holds the
    // pointer right of the centre and circles, never firing (flying straight
    // on it would leave the first battle's slower raiders behind); in 1200
    // frames they land hit after hit.
    const fs::path input = dir / "circle.txt";
    std::ofstream(input) << "level+1 mouse move 20 9\n";
    const std::string args = "--size 32x18 --frames 1200 --input '" + input.string() + "'";
    ProgramRun first;
    const std::string log = play("first", args, first);
    ASSERT_EQ(first.status, 0) << first.err;
    const std::vector<std::string> entries = lines(log);
    ASSERT_FALSE(entries.empty());
    EXPECT_TRUE(has(entries, " scene level")) << log;
    EXPECT_TRUE(has(entries, "analytics mission_started id=ss_flamy_battle_1 kind=MAIN replaying=0 type=BATTLE"));

    // The ship whose shields go down never fired: the player.
    std::vector<float> shields;
    std::string player;
    for (const std::string& line : entries) {
        const std::size_t at = line.find(" event EntityHealthChanged ");
        if (at == std::string::npos) continue;
        const std::string words = line.substr(at + 27);
        if (player.empty()) player = words.substr(0, words.find(' '));
        if (words.starts_with(player + " ")) shields.push_back(std::stof(words.substr(words.find("health=") + 7)));
    }
    ASSERT_GE(shields.size(), 3u) << "the raiders hit the player again and again";
    EXPECT_TRUE(std::is_sorted(shields.rbegin(), shields.rend())) << "the shields only go down";
    EXPECT_FALSE(std::any_of(entries.begin(), entries.end(),
                             [&player](const std::string& line) { return line.ends_with("WeaponShot " + player); }));
    EXPECT_TRUE(has(entries, "event BulletCollision " + player + " shooter=")) << "shot by the raiders";

    ProgramRun second;
    EXPECT_EQ(play("second", args, second), log) << "the same options, the same log";
    EXPECT_EQ(second.status, 0) << second.err;
}

// The player's ship 1.75 s into the first battle: the starry sky behind it,
// the sun's glare with the lens flare across the screen and the speed dust
// streaming past.
TEST_F(ZorvaMission, TheFirstBattleShowsItsSkySunAndDust) {
    const fs::path input = dir / "shot.txt";
    std::ofstream(input) << "level+35 key up F12\n";
    const fs::path shot = dir / "shot.png";
    ProgramRun result;
    play("shot", "--size 160x90 --input '" + input.string() + "' --screenshot '" + shot.string() + "'", result);
    ASSERT_EQ(result.status, 0) << result.err;
    expectMatchesGolden(shot, "level_battle_160x90.png");
}

// The raiders' guns made lasers by a script: 9.4 s into the battle one
// fires at the player, who circles with the pointer right of the centre; its
// red beam is drawn from the raider to the ship.
TEST_F(ZorvaMission, ARaidersLaserShowsItsBeam) {
    const fs::path script = dir / "lasers.nut";
    std::ofstream(script) << "g_weaponData.pixel_gun = g_weaponData.laser_red;\n";
    const fs::path input = dir / "shot.txt";
    std::ofstream(input) << "level+1 mouse move 100 45\n"
                            "level+188 key up F12\n";
    const fs::path shot = dir / "shot.png";
    ProgramRun result;
    const std::string log = play("laser",
                                 "--size 160x90 --extra-script '" + script.string() + "' --input '" + input.string() +
                                     "' --screenshot '" + shot.string() + "'",
                                 result);
    ASSERT_EQ(result.status, 0) << result.err;
    ASSERT_NE(log.find("sound event:/Gameplay/weapons/weapon_tbm_laser"), std::string::npos) << log;
    expectMatchesGolden(shot, "level_laser_160x90.png");
}

// Scenery the level cannot use is left out, each piece with one line, and
// the level starts all the same.
TEST_F(ZorvaMission, BadSceneryIsReportedOnceEachAndTheLevelStartsAnyway) {
    const fs::path script = dir / "scenery.nut";
    std::ofstream(script) << "function SceneVisual(id) {\n"
                             "    return { grelt_world = \"data/worlds/missions/\" + id + \".world\",\n"
                             "             sunFlareSettings = 5, spaceVfxSettings = [null, 5],\n"
                             "             skybox = \"../../outside.mesh\",\n"
                             "             function environmentGenerator() { throw \"the generator broke\"; } };\n"
                             "}\n";
    ProgramRun result;
    const std::string log =
        play("scenery", "--size 32x18 --frames 100 --exit-on-scene level --extra-script '" + script.string() + "'", result);
    ASSERT_EQ(result.status, 0) << result.err << log;
    EXPECT_NE(log.find("analytics mission_started id=ss_flamy_battle_1"), std::string::npos) << "the level was built";
    const std::vector<std::string> said = lines(result.err);
    for (const char* report : {"scene_visual: \"sunFlareSettings\" is not a table; no sun flare",
                               "scene_visual: \"spaceVfxSettings\"[0] is not a table; left out",
                               "scene_visual: \"spaceVfxSettings\"[1] is not a table; left out",
                               "scene_visual: \"skybox\" \"../../outside.mesh\" is outside the data tree; no skybox",
                               "script: AN ERROR HAS OCCURRED [the generator broke]"}) {
        EXPECT_EQ(std::count(said.begin(), said.end(), std::string(report)), 1) << report << "\n" << result.err;
    }
}

// A level that cannot be won is not played: its world places nothing or
// more than a world file may, or a ship's mesh did not load. One line says
// why, and the run is back on the main menu with nothing won.
TEST_F(ZorvaMission, ALevelThatCannotBeWonGoesBackToTheMenuSayingWhy) {
    struct Case {
        const char* name;
        const char* script;
        const char* line;
    };
    const std::string world = "foreach (m in g_missions.ss_flamy) if (m.id == \"ss_flamy_battle_1\") m.scene_visual = "
                              "function() { local v = SceneVisual(\"ss_flamy_battle_1\"); v.grelt_world = ";
    const Case cases[] = {
        {"empty", "\"tests/game/level/fixtures/empty.world\"; return v; };",
         "zorva: mission ss_flamy_battle_1: tests/game/level/fixtures/empty.world places no entities; back to the main "
         "menu"},
        {"crowded", "\"tests/game/level/fixtures/crowded.world\"; return v; };",
         "zorva: mission ss_flamy_battle_1: tests/game/level/fixtures/crowded.world: it places more than the 2000 "
         "entities a world file may; back to the main menu"},
        {"ghost", nullptr,
         "zorva: mission ss_flamy_battle_1: tests/game/level/fixtures/ghost.mesh (needed by "
         "tests/game/level/fixtures/ghost_fighter.entity) is not loaded: its geometry "
         "\"tests/game/level/fixtures/ghost.grmesh\" is missing; back to the main menu"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const fs::path script = dir / (std::string(c.name) + ".nut");
        if (c.script != nullptr) {
            std::ofstream(script) << world << c.script << "\n";
        } else {
            std::ofstream(script) << "foreach (m in g_missions.ss_flamy) if (m.id == \"ss_flamy_battle_1\")\n"
                                     "    m.list_resources = function() { return [\"tests/game/level/fixtures/ghost_fighter.entity\"]; };\n";
        }
        ProgramRun result;
        const std::string log = play(c.name, "--size 32x18 --frames 400 --exit-on-scene main_menu --extra-script '" +
                                                 script.string() + "'",
                                     result);
        ASSERT_EQ(result.status, 0) << result.err << log;
        const std::vector<std::string> said = lines(result.err);
        EXPECT_EQ(std::count(said.begin(), said.end(), std::string(c.line)), 1) << result.err;
        EXPECT_EQ(log.find("MissionComplete"), std::string::npos) << log;
    }
}

// A trigger callback that fails is told once and not called again: one
// script error and one line, not one a frame, and the battle goes on.
TEST_F(ZorvaMission, AFailingTriggerCallbackIsToldOnceAndTheBattleGoesOn) {
    const fs::path script = dir / "broken_update.nut";
    std::ofstream(script) << "class BrokenUpdate extends StoryBattleTriggers {\n"
                             "    function onUpdate(dt) { throw \"broken update\"; }\n"
                             "}\n"
                             "foreach (m in g_missions.ss_flamy) if (m.id == \"ss_flamy_battle_1\")\n"
                             "    m.triggers = function() { return BrokenUpdate(\"OBJ_FLAMY_OUTPOST\", { soft = 250 }); };\n";
    ProgramRun result;
    const std::string log =
        play("broken_update", "--size 32x18 --frames 200 --extra-script '" + script.string() + "'", result);
    ASSERT_EQ(result.status, 0) << result.err << log;
    const std::vector<std::string> said = lines(result.err);
    EXPECT_EQ(std::count(said.begin(), said.end(), std::string("script: AN ERROR HAS OCCURRED [broken update]")), 1)
        << result.err;
    const std::vector<std::string> entries = lines(log);
    EXPECT_EQ(std::count_if(entries.begin(), entries.end(),
                            [](const std::string& line) {
                                return line.ends_with(
                                    "mission ss_flamy_battle_1: \"onUpdate\" failed; it is not called again");
                            }),
              1)
        << log;
    EXPECT_GT(std::count_if(entries.begin(), entries.end(),
                            [](const std::string& line) { return line.ends_with("trigger isCompleted"); }),
              50)
        << "the battle goes on";
}

// The first battle's triggers replaced from a test script: the ship is
// struck down on the first running frame, and the log shows what the mode
// asked of the script before the hangar came back.
TEST_F(ZorvaMission, ALostShipEndsTheBattleAsTheScriptAllowsAndBadTriggersEndItAtOnce) {
    struct Case {
        const char* name;
        const char* intro;
        bool respawn;
        bool withTriggers;
        std::vector<std::string> logged;
        std::vector<std::string> notLogged;
    };
    const Case cases[] = {
        {"lost", "follow_player", false, true, {"trigger onUpdate"},
         {"trigger onCompleted", "trigger wonMission", "trigger getRewards", "trigger getOutro",
          "trigger onPlayerStartedRespawn"}},
        {"respawn", "follow_player", true, true,
         {"trigger onPlayerStartedRespawn", "trigger onPlayerRespawned", "trigger wonMission"}, {"trigger getRewards"}},
        {"unknown_intro", "warp_sideways", false, true,
         {"ss_flamy_battle_1: no intro of the type \"warp_sideways\"; the mission starts at once", "trigger onIntroCompleted"},
         {"trigger wonMission"}},
        {"no_triggers", "follow_player", false, false, {"ss_flamy_battle_1: the mission has no \"triggers\""},
         {"trigger setLevelScene", "trigger getIntro", "trigger onUpdate"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const fs::path script = dir / (std::string(c.name) + ".nut");
        std::ofstream(script) << "class StoryBattleTriggers extends BattleTriggers {\n"
                                 "    struck = false;\n"
                                 "    constructor(objectiveKey, rewards) {}\n"
                                 "    function getIntro() { return { type = \""
                              << c.intro << "\" }; }\n"
                              << "    function allowPlayerRespawn() { return " << (c.respawn ? "true" : "false")
                              << "; }\n"
                                 "    function onUpdate(dt) {\n"
                                 "        time += dt;\n"
                                 "        if (struck) return;\n"
                                 "        struck = true;\n"
                                 "        zorva.getHealthComponentProcessor().applyCriticalDamage(\n"
                                 "            zorva.getEntityByName(\"entity_name_player\"));\n"
                                 "    }\n"
                                 "    function onPlayerStartedRespawn() {\n"
                                 "        local p = zorva.FreehuntRespawnParams();\n"
                                 "        p.respawnTime = 1.0;\n"
                                 "        return p;\n"
                                 "    }\n"
                                 "    function onPlayerRespawned() {}\n"
                                 "    function isCompleted() { return time > 6; }\n"
                                 "    function wonMission() { return false; }\n"
                                 "}\n";
        if (!c.withTriggers) {
            std::ofstream(script, std::ios::app)
                << "foreach (m in g_missions.ss_flamy) if (m.id == \"ss_flamy_battle_1\") delete m.triggers;\n";
        }
        ProgramRun result;
        const std::string log = play(c.name,
                                     "--size 32x18 --frames 3000 --auto-continue --exit-on-scene hangar --extra-script '" +
                                         script.string() + "'",
                                     result);
        ASSERT_EQ(result.status, 0) << result.err << log;
        const std::vector<std::string> entries = lines(log);
        EXPECT_TRUE(has(entries, "MissionComplete ") && has(entries, " won=0 ")) << log;
        EXPECT_TRUE(has(entries, " soft=0 ")) << "a loss brings no currency";
        EXPECT_TRUE(has(entries, " scene hangar")) << log;
        for (const std::string& text : c.logged) EXPECT_TRUE(has(entries, text)) << text << "\n" << log;
        for (const std::string& text : c.notLogged) EXPECT_FALSE(has(entries, text)) << text << "\n" << log;
    }
}

// A script that answers its yes-or-no questions with numbers, as scripts
// do: 0 is no and 1 is yes, so the mission ends and is won; each kind of
// answer is told once for the mission, not at every frame.
TEST_F(ZorvaMission, NumbersAnswerTheScriptsQuestionsAndAreToldOnce) {
    const fs::path script = dir / "numbers.nut";
    std::ofstream(script) << "class NumberTriggers extends StoryBattleTriggers {\n"
                             "    function isCompleted() { return time > 2 ? 1 : 0; }\n"
                             "    function wonMission() { return 1; }\n"
                             "}\n"
                             "g_missions.ss_flamy[0].triggers = function() {\n"
                             "    return NumberTriggers(\"OBJ_FLAMY_OUTPOST\", { soft = 250, xp = 20 });\n"
                             "};\n";
    ProgramRun result;
    const std::string log = play("numbers",
                                 "--size 32x18 --frames 1200 --auto-continue --exit-on-scene hangar --extra-script '" +
                                     script.string() + "'",
                                 result);
    ASSERT_EQ(result.status, 0) << result.err << log;
    const std::vector<std::string> entries = lines(log);
    EXPECT_TRUE(has(entries, "event MissionComplete ss_flamy_battle_1 won=1")) << log;
    const auto count = [&entries](const std::string& text) {
        return std::count_if(entries.begin(), entries.end(),
                             [&text](const std::string& line) { return line.ends_with(text); });
    };
    EXPECT_EQ(count("mission ss_flamy_battle_1: \"isCompleted\" answered an integer, not a bool; read as false"), 1)
        << log;
    EXPECT_EQ(count("mission ss_flamy_battle_1: \"isCompleted\" answered an integer, not a bool; read as true"), 1)
        << log;
    EXPECT_EQ(count("mission ss_flamy_battle_1: \"wonMission\" answered an integer, not a bool; read as true"), 1)
        << log;
}

// A collected-container record holding something that is not an index
// costs only that element: the game loads, plays, and saves the rest.
TEST_F(ZorvaMission, ASaveWithADamagedExplorationRecordLoadsWithoutTheBadElement) {
    const std::string exploration = grelt::Id("ss_big_planet_exploration").toString();
    Json::Value fields;
    fields["m_softCurrency"] = 4321;
    Json::Value& collected = fields["m_explorationState"][exploration];
    collected.append(0);
    collected.append("two");
    collected.append(2);
    ASSERT_TRUE(seedProfile({"ss_flamy_battle_1"}, fields));
    // The battle ends at once, without triggers; the hangar saves the game.
    const fs::path script = dir / "short.nut";
    std::ofstream(script) << "foreach (m in g_missions.ss_flamy) if (m.id == \"ss_flamy_battle_1\") delete m.triggers;\n";
    const fs::path log = dir / "short.log";
    const ProgramRun result = run("--headless --dt 0.05 --size 32x18 --frames 600 --auto-continue --mission ss_flamy_battle_1"
                                  " --exit-on-scene hangar --extra-script '" + script.string() + "' --event-log '" +
                                  log.string() + "'");
    ASSERT_EQ(result.status, 0) << result.err;
    const std::vector<std::string> entries = lines(readFile(log));
    ASSERT_TRUE(has(entries, " save ")) << readFile(log);

    const Json::Value saved = exportedGame();
    ASSERT_TRUE(saved.isObject());
    EXPECT_EQ(saved["m_softCurrency"].asInt(), 4321) << "the player's own save, not a new game";
    Json::Value expected(Json::arrayValue);
    expected.append(0);
    expected.append(2);
    EXPECT_EQ(saved["m_explorationState"][exploration], expected) << saved.toStyledString();
}

TEST_F(ZorvaMission, SteerFireThenEscapeAndLeaveMissionAbandonsItForTheMainMenu) {
    // Past the battle's intro the controls fly the ship: on the desktop the
    // pointer steers and Space fires; a pad connected before the level
    // steers with its left stick and fires with its right trigger.
    struct Case {
        const char* name;
        const char* flying;
    };
    for (const Case& c : {Case{"desktop", "level+70 mouse move 230 60\n"
                                          "level+75 key down Space\n"
                                          "level+95 key up Space\n"},
                          Case{"pad", "0 pad connect 0 TestPad\n"
                                      "level+70 pad axis 0 leftx 0.6\n"
                                      "level+75 pad axis 0 righttrigger 1\n"
                                      "level+95 pad axis 0 righttrigger 0\n"}}) {
        SCOPED_TRACE(c.name);
        flyThenLeave(c.flying);
    }
}

TEST_F(ZorvaMission, ThePauseMenuOpensTheOptionsWhoseClosingSavesOnce) {
    const fs::path input = dir / "options.txt";
    std::ofstream(input) << "level+40 key down Escape\n"
                            "level+41 key up Escape\n"
                            "level+45 click btn_options\n"
                            "level+70 key down Escape\n"
                            "level+71 key up Escape\n";
    ProgramRun result;
    const std::string log = play("options", "--size 320x180 --frames 120 --input '" + input.string() + "'", result);
    ASSERT_EQ(result.status, 0) << result.err << log;
    const std::vector<std::string> entries = lines(log);
    const auto at = [&entries](const std::string& text) { return firstWith(entries, text); };
    const auto paused = at(" window open PauseMenuPopup");
    const auto opened = at(" window open OptionsWindow");
    const auto closed = at(" window close OptionsWindow");
    ASSERT_NE(paused, entries.end()) << log;
    ASSERT_NE(opened, entries.end()) << log;
    ASSERT_NE(closed, entries.end()) << log;
    EXPECT_LT(paused, opened);
    EXPECT_LT(opened, closed);
    EXPECT_EQ(std::count_if(opened, closed + 1,
                            [](const std::string& line) { return line.find(" save orwe_a") != std::string::npos; }),
              1)
        << log;
}

// A level that cannot be built says why in one line and goes back to the
// main menu.
TEST_F(ZorvaMission, ALevelThatCannotBeBuiltSaysWhyOnceAndReturnsToTheMenu) {
    struct Case {
        std::string script;
        std::string says;
    };
    const std::vector<Case> cases = {
        {"function SceneVisual(id) { throw \"broken\"; }\n", "scene_visual() is missing, fails or gives no table"},
        {"function SceneVisual(id) { return { grelt_world = \"data/worlds/missions/none.world\" }; }\n",
         "data/worlds/missions/none.world is missing or cannot be loaded"},
        {"function SceneVisual(id) { return { sky = 1 }; }\n", "names no grelt_world"},
    };
    for (const Case& c : cases) {
        const fs::path script = dir / "extra.nut";
        std::ofstream(script) << c.script;
        ProgramRun result;
        const std::string log =
            play("broken", "--size 32x18 --frames 100 --exit-on-scene main_menu --extra-script '" + script.string() + "'",
                 result);
        EXPECT_EQ(result.status, 0) << c.says << ": " << result.err << log;
        const std::vector<std::string> said = gameLines(result.err, false);
        ASSERT_EQ(said.size(), 1u) << result.err;
        EXPECT_NE(said.front().find(c.says), std::string::npos) << said.front();
        EXPECT_NE(said.front().find("back to the main menu"), std::string::npos) << said.front();
        // The last scene (the run's end then writes its save and the
        // windows' closing).
        const std::vector<std::string> entries = lines(log);
        const auto lastScene = std::find_if(entries.rbegin(), entries.rend(),
                                            [](const std::string& line) { return line.find(" scene ") != std::string::npos; });
        ASSERT_NE(lastScene, entries.rend()) << log;
        EXPECT_TRUE(lastScene->ends_with(" scene main_menu")) << log;
        EXPECT_EQ(log.find("analytics mission_started"), std::string::npos) << "the mission never started";
    }
}

// The mission HUDs as the program draws them at 320 x 180 with fixed frame
// times: the first battle's bars, gauges and the raiders' pointers on the
// crosshair's ellipse; the ore field's cargo gauge and the pointer to the ore
// off to the side, once the portal intro is over and its hint tapped away.
// A test script's triggers add a fighter a second into the battle, destroy
// it half a second later and then the player's ship: the fighter dies in its
// two steps within 1.6 s, bursting and throwing debris; the player's ship
// burns a second, explodes and the mission is lost.
TEST_F(ZorvaMission, AKilledFighterAndThePlayersShipDieInTwoSteps) {
    const fs::path script = dir / "kill.nut";
    std::ofstream(script) << "class KillingTriggers extends StoryBattleTriggers {\n"
                             "    fighter = null;\n"
                             "    step = 0;\n"
                             "    function onUpdate(dt) {\n"
                             "        base.onUpdate(dt);\n"
                             "        local health = zorva.getHealthComponentProcessor();\n"
                             "        if (step == 0 && time >= 1.0) {\n"
                             "            fighter = zorva.LevelEntitiesFactory.newNpcShip(\"data/entities/enemy_fighter.entity\",\n"
                             "                grelt.vec3(0, 0, -30), grelt.vec3(0, 0, 0));\n"
                             "            step = 1;\n"
                             "        } else if (step == 1 && time >= 1.5) {\n"
                             "            health.applyCriticalDamage(fighter);\n"
                             "            step = 2;\n"
                             "        } else if (step == 2 && time >= 4.0) {\n"
                             "            health.applyCriticalDamage(zorva.getEntityByName(\"entity_name_player\"));\n"
                             "            step = 3;\n"
                             "        }\n"
                             "    }\n"
                             "}\n"
                             "g_missions.ss_flamy[0].triggers = function() {\n"
                             "    return KillingTriggers(\"OBJ_FLAMY_OUTPOST\", { soft = 250 });\n"
                             "};\n";
    ProgramRun result;
    const std::string log =
        play("kill", "--size 32x18 --frames 300 --exit-on-scene mission_complete_scene --extra-script '" + script.string() + "'", result);
    ASSERT_EQ(result.status, 0) << result.err;
    const std::vector<std::string> entries = lines(log);

    // The seconds of the first line holding the text, -1 when none does.
    const auto secondsOf = [&entries](const std::string& text) {
        for (const std::string& line : entries) {
            if (line.find(text) == std::string::npos) continue;
            const std::size_t from = line.find(' ') + 1;
            return std::stod(line.substr(from, line.find(' ', from) - from));
        }
        return -1.0;
    };
    std::vector<std::string> dying;
    for (const std::string& line : entries) {
        const std::size_t at = line.find(" visuals START_DYING ");
        if (at != std::string::npos) dying.push_back(line.substr(at + 21));
    }
    ASSERT_EQ(dying.size(), 2u) << "the fighter, then the player's ship\n" << log;
    const std::string& fighter = dying[0];
    const std::string& player = dying[1];

    const double fighterDies = secondsOf("visuals START_DYING " + fighter);
    const double fighterExplodes = secondsOf("visuals EXPLODE " + fighter);
    const double fighterGone = secondsOf("event NpcShipWillBeDestroyed " + fighter);
    ASSERT_GE(fighterDies, 0.0) << log;
    ASSERT_GE(fighterExplodes, fighterDies) << log;
    ASSERT_GE(fighterGone, fighterExplodes) << log;
    EXPECT_LE(fighterGone - fighterDies, 1.6) << log;
    const double burst = secondsOf(" explosion at=");
    const double debris = secondsOf(" debris at=");
    EXPECT_GE(burst, fighterExplodes) << log;
    EXPECT_LE(burst, fighterGone) << log;
    EXPECT_GE(debris, fighterExplodes) << log;
    EXPECT_LE(debris, fighterGone) << log;

    const double playerDies = secondsOf("visuals START_DYING " + player);
    const double playerExplodes = secondsOf("visuals EXPLODE " + player);
    EXPECT_NEAR(playerDies - fighterDies, 2.5, 0.06) << "the triggers' own clock\n" << log;
    EXPECT_NEAR(playerExplodes - playerDies, 1.0, 0.06) << "a second of burning\n" << log;
    EXPECT_EQ(secondsOf("event NpcShipWillBeDestroyed " + player), -1.0) << log;
    EXPECT_TRUE(has(entries, "analytics mission_completed id=ss_flamy_battle_1 kind=MAIN")) << log;
    EXPECT_TRUE(has(entries, "event MissionComplete ss_flamy_battle_1 won=0")) << "the mission is lost\n" << log;
}

TEST_F(ZorvaMission, TheMissionHudsAsTheGoldenImagesShowThem) {
    // A fighter held still ahead of the ship, under the crosshair: the HUD
    // locks it.
    const fs::path ahead = fighterAhead();
    const fs::path lockLog = dir / "ahead.log";
    const std::string locking = " --extra-script '" + ahead.string() + "' --event-log '" + lockLog.string() + "'";
    struct Case {
        const char* mission;
        int frames;
        std::string options;
        const char* golden;
    };
    for (const Case& c : {Case{"ss_flamy_battle_1", 160, locking, "battle_hud_320x180.png"},
                          Case{"ss_flamy_mining", 110, " --auto-continue", "mining_hud_320x180.png"},
                          // Half way through the portal intro, between its bars.
                          Case{"ss_flamy_mining", 50, "", "mining_portal_intro_320x180.png"}}) {
        fs::remove_all(dir / "profile");
        // A battle past the story's introduction and the first battle's
        // lessons, which would cover it.
        if (std::string(c.mission) != "ss_flamy_mining") {
            ASSERT_TRUE(seedProfile({}, lessonsLearned()));
        }
        const fs::path shot = dir / "shot.png";
        const ProgramRun result = run(std::string("--headless --dt 0.05 --size 320x180 --mission ") + c.mission +
                                      " --frames " + std::to_string(c.frames) + c.options + " --screenshot '" +
                                      shot.string() + "'");
        ASSERT_EQ(result.status, 0) << result.err;
        if (c.options == locking) {
            ASSERT_TRUE(has(lines(readFile(lockLog)), " lock ")) << "the fighter ahead is locked";
        }
        expectMatchesGolden(shot, c.golden);
    }
}

TEST_F(ZorvaMission, TheBossesOfTheRelayFightFromTheirFirstSecond) {
    // The CatsEye's pods fire only at a ship on their flank: the ship starts
    // on its left one.
    const fs::path flank = dir / "flank.nut";
    std::ofstream(flank) << R"(foreach (mission in g_missions.ss_big_planet) {
    if (mission.id == "ss_big_planet_catseye") {
        mission.initial_player_position = grelt.vec3(-190, 0, -150);
        mission.initial_player_orientation = grelt.vec3(0, 270, 0);
    }
}
)";
    struct Case {
        const char* mission;
        // What the log must show within two seconds of the player's
        // control: nobody fires during an intro.
        const char* shown;
    };
    for (const Case& c : {Case{"ss_big_planet_revada", "event string script_boss2_request_support"},
                          Case{"ss_big_planet_catseye", "event SimpleEvent 21"}}) {
        SCOPED_TRACE(c.mission);
        fs::remove_all(dir / "profile");
        // Past the story's introduction, which would hold the level.
        ASSERT_TRUE(seedProfile({}));
        const fs::path log = dir / "boss.log";
        const ProgramRun result = run(std::string("--headless --dt 0.05 --size 32x18 --frames 160 --mission ") +
                                      c.mission + " --extra-script '" + flank.string() + "' --event-log '" +
                                      log.string() + "'");
        ASSERT_EQ(result.status, 0) << result.err;
        const std::string text = readFile(log);
        const std::vector<std::string> entries = lines(text);
        EXPECT_TRUE(has(entries, std::string("analytics mission_started id=") + c.mission));
        const Stamp intro = firstStamp(entries, "trigger onIntroCompleted");
        const double control = intro.frame >= 0 ? intro.seconds : 0.0;
        const Stamp shown = firstStamp(entries, c.shown);
        ASSERT_GE(shown.frame, 0) << text;
        EXPECT_LE(shown.seconds, control + 2.0) << text;
    }
}

// The intro of a relay boss's battle hands the ship to the player beyond the
// reach of the boss's turrets (120 units), not already under their guns on a
// course into the hull, which left no time to turn or stop; facing the boss,
// and not on the flank of a launcher pod, whose missiles reach it anywhere
// there (the CatsEye's ship was handed over flying away from it on one).
TEST_F(ZorvaMission, ARelayBossBattleStartsBeyondItsTurretsReach) {
    const fs::path script = dir / "intro_end.nut";
    std::ofstream(script) << R"(class IntroEnd extends RelayBossTriggers {
    boss = null;
    turret = null;
    constructor(objectiveKey, missionRewards, guardedPlace, bossName, turretName) {
        base.constructor(objectiveKey, missionRewards, guardedPlace);
        boss = bossName;
        turret = turretName;
    }
    function onIntroCompleted() {
        base.onIntroCompleted();
        local graph = grelt.world().sceneGraph;
        local at = graph.getWorldPosition(zorva.getEntityByName("entity_name_player"));
        local nearest = 1.0e9;
        local counted = 0;
        for (local i = 1; i <= 4; ++i) {
            local gun = zorva.GetEntityByNameFrom(zorva.getEntityByName(boss), turret + i);
            if (!gun.valid) continue;
            local p = graph.getWorldPosition(gun);
            local dx = p.x - at.x, dy = p.y - at.y, dz = p.z - at.z;
            local d = sqrt(dx * dx + dy * dy + dz * dz);
            if (d < nearest) nearest = d;
            counted++;
        }
        // How straight the ship faces the boss, and on how many pods' flanks
        // it is (a pod fires at a ship on its side of the pod).
        local player = zorva.getEntityByName("entity_name_player");
        local ship = zorva.getEntityByName(boss);
        local b = graph.getWorldPosition(ship);
        local tx = b.x - at.x, ty = b.y - at.y, tz = b.z - at.z;
        local length = sqrt(tx * tx + ty * ty + tz * tz);
        local ahead = graph.getWorldDirection(player);
        local facing = (ahead.x * tx + ahead.y * ty + ahead.z * tz) / length;
        local right = graph.getWorldRight(ship);
        local exposed = 0;
        foreach (pod in [["missile_launcher_left_hit_box", -1], ["missile_launcher_right_hit_box", 1]]) {
            local box = zorva.GetEntityByNameFrom(ship, pod[0]);
            if (!box.valid) continue;
            local p = graph.getWorldPosition(box);
            local side = ((at.x - p.x) * right.x + (at.y - p.y) * right.y + (at.z - p.z) * right.z) * pod[1];
            if (side > 0) exposed++;
        }
        zorva.sendString(format("test_intro_end %d %.0f %.2f %d", counted, nearest, facing, exposed));
    }
}
foreach (mission in g_missions.ss_big_planet) {
    if (mission.id == "ss_big_planet_revada")
        mission.triggers = function() {
            return IntroEnd("OBJ_BIG_PLANET_RELAY", { soft = 900, xp = 60 }, grelt.vec3(0, 0, -140), "boss_revada",
                "revada_turret_");
        };
    if (mission.id == "ss_big_planet_catseye")
        mission.triggers = function() {
            return IntroEnd("OBJ_BIG_PLANET_RELAY", { soft = 1200, xp = 80 }, grelt.vec3(0, 0, -150), "boss_catseye",
                "catseye_turret_");
        };
}
)";
    constexpr double kTurretReach = 120.0;
    for (const char* mission : {"ss_big_planet_revada", "ss_big_planet_catseye"}) {
        SCOPED_TRACE(mission);
        fs::remove_all(dir / "profile");
        ASSERT_TRUE(seedProfile({}));
        const fs::path log = dir / "intro.log";
        const ProgramRun result = run(std::string("--headless --dt 0.05 --size 32x18 --frames 160 --mission ") +
                                      mission + " --extra-script '" + script.string() + "' --event-log '" +
                                      log.string() + "'");
        ASSERT_EQ(result.status, 0) << result.err;
        const std::string text = readFile(log);
        const std::size_t at = text.find("event string test_intro_end ");
        ASSERT_NE(at, std::string::npos) << text;
        std::istringstream told(text.substr(at + std::string("event string test_intro_end ").size()));
        int turrets = 0;
        double nearest = 0.0;
        double facing = 0.0;
        int exposed = -1;
        told >> turrets >> nearest >> facing >> exposed;
        EXPECT_EQ(turrets, 4);
        EXPECT_GT(nearest, kTurretReach);
        EXPECT_GT(facing, 0.95);
        EXPECT_EQ(exposed, 0);
    }
}

// Each boss of the relay played with its weapons shot off one every 3 s,
// then the boss itself, its escort and the fighters that came to help.
TEST_F(ZorvaMission, TheRelayBossesFallInTwoStepsAndTheirSupportComesWhenCalled) {
    const fs::path script = dir / "weapon_by_weapon.nut";
    std::ofstream(script) << R"(// Every 3 s one of the boss's weapons goes: first a shot at the boss while
// its weapons stand, then each weapon in turn (turrets by their entities
// going, launcher groups by a shot at their hit box), then the boss, its
// escort and the fighters that came to help, which it counts. Each fighter
// that comes is named in the log as it comes.
class WeaponByWeapon extends RelayBossTriggers {
    next = 3.0;
    boss = null;
    order = null;
    constructor(objectiveKey, missionRewards, guardedPlace, bossName, weapons, escort) {
        base.constructor(objectiveKey, missionRewards, guardedPlace);
        boss = bossName;
        order = [boss];
        order.extend(weapons);
        order.append(boss);
        order.extend(escort);
    }
    function callSupport() {
        local before = support.len();
        base.callSupport();
        for (local i = before; i < support.len(); ++i) zorva.sendString("test_fighter " + support[i].id);
    }
    function onUpdate(dt) {
        base.onUpdate(dt);
        if (time < next) return;
        next += 3.0;
        local health = zorva.getHealthComponentProcessor();
        if (order.len() == 0) {
            local flying = 0;
            foreach (npc in support) {
                if (!health.has(npc) || health.getHealthPercent(npc) <= 0) continue;
                flying++;
                health.applyCriticalDamage(npc);
            }
            zorva.sendString("test_support " + flying);
            return;
        }
        local name = order.remove(0);
        local target = zorva.getEntityByName(name);
        if (!target.valid && zorva.getEntityByName(boss).valid)
            target = zorva.GetEntityByNameFrom(zorva.getEntityByName(boss), name);
        if (!target.valid) return;
        if (name.find("turret") != null) grelt.world().destroy(target);
        else health.applyCriticalDamage(target);
    }
}
foreach (mission in g_missions.ss_big_planet) {
    if (mission.id == "ss_big_planet_revada")
        mission.triggers = function() {
            return WeaponByWeapon("OBJ_BIG_PLANET_RELAY", { soft = 900, xp = 60 }, grelt.vec3(0, 0, -140), "boss_revada",
                ["revada_turret_1", "revada_turret_2", "revada_turret_3", "revada_turret_4"],
                ["transport_1", "relay_defender"]);
        };
    if (mission.id == "ss_big_planet_catseye")
        mission.triggers = function() {
            return WeaponByWeapon("OBJ_BIG_PLANET_RELAY", { soft = 1200, xp = 80 }, grelt.vec3(0, 0, -150), "boss_catseye",
                ["missile_launcher_left_hit_box", "catseye_turret_1", "catseye_turret_2", "catseye_turret_3",
                 "catseye_turret_4", "missile_launcher_right_hit_box"], []);
        };
}
)";
    struct Case {
        const char* mission;
        const char* previous;
        const char* support;
        const char* lost;
        // Every weapon lost is told the script.
        int weapons;
        const char* allGone;
        // The visuals' own event, one per weapon group lost.
        const char* visualsEvent;
        int visualsEvents;
    };
    std::ptrdiff_t firing = 0;
    for (const Case& c :
         {Case{"ss_big_planet_revada", "ss_big_planet_battle_1", "script_boss2_request_support",
               "script_boss2_turret_destroyed", 4, "script_boss2_all_turrets_destroyed", "event Boss_2_TurretDestroyed ",
               4},
          Case{"ss_big_planet_catseye", "ss_big_planet_revada", "script_boss_3_support_request",
               "script_boss3_weapon_destroyed", 6, "script_boss3_all_weapons_destroyed",
               "event Boss_3_MissileLauncherGroupDestroyed launchers=", 2}}) {
        SCOPED_TRACE(c.mission);
        fs::remove_all(dir / "profile");
        ASSERT_TRUE(seedProfile({"ss_big_planet_battle_1", c.previous}));
        const fs::path log = dir / "boss.log";
        const ProgramRun result = run(std::string("--headless --dt 0.05 --size 32x18 --frames 1400 --auto-continue --mission ") +
                                      c.mission + " --exit-on-scene hangar --extra-script '" + script.string() +
                                      "' --event-log '" + log.string() + "'");
        const std::string text = readFile(log);
        ASSERT_EQ(result.status, 0) << result.err << "the run reaches the hangar\n" << text;
        const std::vector<std::string> entries = lines(text);
        const auto count = [&entries](const std::string& shown) { return countContaining(entries, shown); };
        // The Revada asks at 4, 2 and 1 turrets left, the CatsEye at 2 and 1
        // turrets left and once for its left group.
        EXPECT_EQ(count("event string " + std::string(c.support)), 3) << text;
        EXPECT_EQ(count("event string " + std::string(c.lost)), c.weapons) << text;
        EXPECT_EQ(count(c.visualsEvent), c.visualsEvents) << text;
        EXPECT_TRUE(has(entries, std::string("analytics mission_completed id=") + c.mission)) << text;
        EXPECT_TRUE(has(entries, " won=1")) << text;

        // The shot at the boss while its weapons stand kills nothing; the one
        // after the last weapon went does.
        const auto allGone = std::find_if(entries.begin(), entries.end(), [&c](const std::string& line) {
            return line.ends_with(std::string("event string ") + c.allGone);
        });
        ASSERT_NE(allGone, entries.end()) << text;
        const auto dying = [](const std::string& line) { return line.find(" visuals START_DYING ") != std::string::npos; };
        EXPECT_TRUE(std::none_of(entries.begin(), allGone, dying)) << text;
        const auto bossDies = std::find_if(allGone, entries.end(), dying);
        ASSERT_NE(bossDies, entries.end()) << text;
        const std::string boss = bossDies->substr(bossDies->find("START_DYING ") + 12);
        const auto explodes = std::find_if(bossDies, entries.end(), [&boss](const std::string& line) {
            return line.ends_with(" visuals EXPLODE " + boss);
        });
        ASSERT_NE(explodes, entries.end()) << "it burns, then explodes\n" << text;
        EXPECT_GT(std::stoi(*explodes), std::stoi(*bossDies)) << text;

        // Each request brought a fighter out of a portal, each with its
        // sound, still flying when the boss and its escort were gone.
        EXPECT_EQ(count(std::string("sound ") + "event:/Gameplay/enemy_portal"), 3) << text;
        EXPECT_TRUE(has(entries, "event string test_support 3")) << text;
        // They came to fight the player: count those that opened fire.
        std::vector<std::string> fighters;
        for (const std::string& line : entries) {
            const std::size_t at = line.find("event string test_fighter ");
            if (at != std::string::npos) fighters.push_back(line.substr(at + 26));
        }
        EXPECT_EQ(fighters.size(), 3u) << text;
        firing += std::count_if(fighters.begin(), fighters.end(), [&entries](const std::string& fighter) {
            return std::any_of(entries.begin(), entries.end(), [&fighter](const std::string& line) {
                return line.ends_with(" event WeaponShot " + fighter);
            });
        });
    }
    // Whether a fighter comes into its firing cone before the run kills it
    // depends on how it meets the player; over both bosses some do.
    EXPECT_GT(firing, 0);
}

// A boss mission played by a test script: from the player's ship, moved
// 25 units behind the boss each time, it shoots the boss every 0.3 s while
// the boss has more than `mark` of its health, then once a second; at
// `killAt` s it kills the boss (without `shoot` it only kills it). Every jump of the boss of more than 30
// units in one frame is reported as "test_teleport", with "on_sphere" when
// it lands `radius` from the origin. With `ahead` the player's ship waits
// between shots `aheadBy` units ahead of the boss's nose, a little above it, so the
// boss faces it closely; with `aheadOnceHurt` it waits there only once the
// boss's health is down to `mark`. A boss that ends its attack runs only
// nearer than 40 units is met nearer, so that it still breaks away.
struct BossRun {
    const char* mission;
    const char* system;
    const char* boss;
    float mark;
    float killAt;
    int radius;
    bool shoot = true;
    bool ahead = false;
    bool aheadOnceHurt = false;
    int aheadBy = 40;
};

std::string bossScript(const BossRun& boss) {
    std::ostringstream script;
    script << R"(class BossUnderFire extends StoryBattleTriggers {
    boss = null;
    last = null;
    next = 4.0;
    function onUpdate(dt) {
        base.onUpdate(dt);
        local world = grelt.world();
        if (boss == null) boss = zorva.getEntityByName(")" << boss.boss << R"(");
        if (!world.alive(boss)) return;
        local at = world.sceneGraph.getWorldPosition(boss);
        if (last != null) {
            local dx = at.x - last.x, dy = at.y - last.y, dz = at.z - last.z;
            if (dx * dx + dy * dy + dz * dz > 900) {
                local r2 = at.x * at.x + at.y * at.y + at.z * at.z;
                local onSphere = r2 > ()" << boss.radius - 1 << "*" << boss.radius - 1 << ") && r2 < (" << boss.radius + 1
           << "*" << boss.radius + 1 << R"();
                zorva.sendString(onSphere ? "test_teleport on_sphere" : "test_teleport elsewhere");
            }
        }
        last = at;
        local hurt = zorva.getHealthComponentProcessor().getHealthPercent(boss) <= )" << boss.mark << R"(;
        if ()" << (boss.ahead ? "true" : "false") << " || (" << (boss.aheadOnceHurt ? "true" : "false") << R"( && hurt)) {
            local nose = world.sceneGraph.getWorldDirection(boss);
            local up = world.sceneGraph.getWorldUp(boss);
            world.sceneGraph.setPosition(zorva.getEntityByName("entity_name_player"),
                grelt.vec3(at.x + nose.x * )" << boss.aheadBy << R"( + up.x * 2, at.y + nose.y * )" << boss.aheadBy
           << R"( + up.y * 2, at.z + nose.z * )" << boss.aheadBy << R"( + up.z * 2));
        }
        if (time < next) return;
        local health = zorva.getHealthComponentProcessor();
        if (time >= )" << boss.killAt << R"() {
            health.applyCriticalDamage(boss);
            next = 1e9;
            return;
        }
        next += health.getHealthPercent(boss) > )" << boss.mark << R"( ? 0.3 : 1.0;
        if (!)" << (boss.shoot ? "true" : "false") << R"() return;
        local player = zorva.getEntityByName("entity_name_player");
        world.sceneGraph.setPosition(player, grelt.vec3(at.x, at.y, at.z + 25));
        zorva.getWeaponComponentProcessor().fire(player, grelt.vec3(0, 0, -1));
    }
}
foreach (mission in g_missions.)" << boss.system << R"()
    if (mission.id == ")" << boss.mission << R"(")
        mission.triggers = function() { return BossUnderFire("OBJ_DESTROY_BOSS", { soft = 100, xp = 10 }); };
)";
    return script.str();
}

class ZorvaBossMission : public ZorvaMission {
protected:
    // The run's event log, after checking that the boss died in two steps,
    // the mission was won and the hangar came.
    std::vector<std::string> playBoss(const BossRun& boss, const std::vector<std::string>& won) {
        const fs::path script = dir / (std::string(boss.mission) + ".nut");
        std::ofstream(script) << bossScript(boss);
        fs::remove_all(dir / "profile");
        EXPECT_TRUE(seedProfile(won));
        const fs::path log = dir / (std::string(boss.mission) + ".log");
        const ProgramRun result = run("--headless --dt 0.05 --size 32x18 --frames 1400 --auto-continue --mission " +
                                      std::string(boss.mission) + " --exit-on-scene hangar --extra-script '" +
                                      script.string() + "' --event-log '" + log.string() + "'");
        EXPECT_EQ(result.status, 0) << result.err << "the run reaches the hangar";
        const std::vector<std::string> entries = lines(readFile(log));
        EXPECT_TRUE(has(entries, std::string("analytics mission_completed id=") + boss.mission));
        EXPECT_TRUE(has(entries, " won=1"));
        const auto dying = std::find_if(entries.begin(), entries.end(), [](const std::string& line) {
            return line.find(" visuals START_DYING ") != std::string::npos;
        });
        EXPECT_NE(dying, entries.end()) << "the boss dies in two steps";
        EXPECT_TRUE(std::any_of(dying, entries.end(), [](const std::string& line) {
            return line.find(" visuals EXPLODE ") != std::string::npos;
        }));
        return entries;
    }
    static long count(const std::vector<std::string>& entries, const std::string& text) {
        return std::count_if(entries.begin(), entries.end(),
                             [&text](const std::string& line) { return line.ends_with(text); });
    }
};

TEST_F(ZorvaBossMission, FlamyFlaresItsEnginesAfterEveryBreakAwayAndFallsInTwoSteps) {
    const std::vector<std::string> entries =
        playBoss({"ss_flamy_boss", "ss_flamy", "boss_flamy", 0.0f, 30.0f, 0},
                 {"ss_flamy_battle_1", "ss_flamy_battle_2", "ss_flamy_battle_3"});
    EXPECT_GE(count(entries, "event SimpleEvent 44"), 1);
    EXPECT_EQ(count(entries, "test_teleport elsewhere") + count(entries, "test_teleport on_sphere"), 0);
}

TEST_F(ZorvaBossMission, KongelarEscapesThroughPortalsWhenHitFiresRocketsAndFallsInTwoSteps) {
    const std::vector<std::string> entries =
        playBoss({"ss_cold_kongelar", "ss_cold", "boss_kongelar", 0.45f, 30.0f, 120, true, true}, {});
    EXPECT_GE(count(entries, "event SimpleEvent 21"), 1) << "a volley at the player ahead of its nose";
    EXPECT_GE(count(entries, "test_teleport on_sphere"), 2) << "the hits below half health";
    EXPECT_EQ(count(entries, "test_teleport elsewhere"), 0);
}

TEST_F(ZorvaBossMission, AtriaTeleportsAtMostTwiceFiresWhenHurtAndFallsInTwoSteps) {
    const std::vector<std::string> entries =
        playBoss({"ss_cloudy_atria", "ss_cloudy", "boss_atria", 0.45f, 50.0f, 150, true, false, true, 12}, {});
    const long teleports = count(entries, "test_teleport on_sphere");
    EXPECT_GE(teleports, 1);
    EXPECT_LE(teleports, 2);
    EXPECT_EQ(count(entries, "test_teleport elsewhere"), 0);
    EXPECT_GE(count(entries, "event SimpleEvent 21"), 1) << "a volley at the player ahead of it once it is hurt";
}

// The elite's battle: its first break-away drops bombs that arm themselves
// and go off; then the script kills it.
TEST_F(ZorvaBossMission, TheElitesBombsGoOffInItsBattle) {
    const std::vector<std::string> entries =
        playBoss({"ss_big_planet_elites", "ss_big_planet", "elite_1", 2.0f, 30.0f, 0, false}, {"ss_big_planet_battle_1"});
    EXPECT_TRUE(std::any_of(entries.begin(), entries.end(), [](const std::string& line) {
        return line.find("event BombDetonated ") != std::string::npos;
    }));
}

// On the desktop the player slows down with the wheel, finds the fighter
// the script holds still under the resting crosshair, which locks it, and
// fires with Space until it dies: the kill's reward joins the mission's, and
// the saved game has them once the hangar shows.
TEST_F(ZorvaMission, TheDesktopPlayerLocksAFighterAndShootsItDown) {
    const fs::path script = dir / "lock.nut";
    std::ofstream(script) << "class LockTriggers extends StoryBattleTriggers {\n"
                             "    fighter = null;\n"
                             "    function onUpdate(dt) {\n"
                             "        base.onUpdate(dt);\n"
                             "        if (fighter != null || time < 0.3) return;\n"
                             "        foreach (name in [\"raider_1\", \"raider_2\"])\n"
                             "            grelt.world().destroyWithChildren(zorva.getEntityByName(name));\n"
                             << kFighterAheadLines
                             << "        zorva.SetEntityPropInt(fighter, \"reward_soft_curr\", 40);\n"
                             "        zorva.SetEntityPropInt(fighter, \"experience\", 5);\n"
                             "    }\n"
                             "}\n"
                             "g_missions.ss_flamy[0].triggers = function() {\n"
                             "    return LockTriggers(\"OBJ_FLAMY_OUTPOST\", { soft = 250, loot = [\"goods_ore_iron\"], xp = 20 });\n"
                             "};\n";
    // A new player but for the first battle's lessons, which would hold the
    // fight: the story's introduction comes first and is tapped through
    // (some 820 frames), then the mission's own intro.
    Json::Value newPlayer = lessonsLearned();
    newPlayer["m_playerProgressState"]["introShown"] = false;
    ASSERT_TRUE(seedProfile({}, newPlayer));
    const fs::path input = dir / "lock.txt";
    std::ofstream(input) << "level+915 mouse wheel 10\n"
                            "level+935 key down Space\n"
                            "level+1120 key up Space\n";
    const fs::path logFile = dir / "lock.log";
    const ProgramRun result = run("--headless --size 320x180 --dt 0.0333 --frames 1800 --mission ss_flamy_battle_1"
                                  " --auto-continue --exit-on-scene hangar --input '" + input.string() +
                                  "' --extra-script '" + script.string() + "' --event-log '" + logFile.string() + "'");
    const std::string log = readFile(logFile);
    ASSERT_EQ(result.status, 0) << result.err << log;
    const std::vector<std::string> entries = lines(log);
    const auto at = [&entries](const std::string& text) {
        return std::find_if(entries.begin(), entries.end(),
                            [&text](const std::string& line) { return line.find(text) != std::string::npos; });
    };
    const auto locked = at(" lock ");
    ASSERT_NE(locked, entries.end()) << log;
    const std::string fighter = locked->substr(locked->find(" lock ") + 6);
    const auto hit = at(" event BulletCollision " + fighter + " shooter=");
    const auto killed = at(" event NpcShipWillBeDestroyed " + fighter + " byPlayer=1");
    const auto rewarded = at(" trigger onNpcWillBeDestroyedByPlayer");
    const auto order = {at(" auto-continue tap_to_continue"), at(" trigger onIntroCompleted"), locked, hit, killed, rewarded, at(" trigger onCompleted"),
                        at(" trigger wonMission"), at(" trigger getRewards"), at(" trigger getOutro"),
                        at(" event MissionComplete ss_flamy_battle_1 won=1 xp=125 soft=290 "),
                        at(" scene mission_complete_scene"), at(" scene hangar")};
    for (auto step = order.begin(); step != order.end(); ++step) {
        ASSERT_NE(*step, entries.end()) << "step " << (step - order.begin()) << "\n" << log;
        if (step != order.begin()) {
            EXPECT_LT(*(step - 1), *step) << "step " << (step - order.begin()) << "\n" << log;
        }
    }

    // What a new game holds, for the save to be compared with.
    ASSERT_EQ(std::system((std::string("'") + SAVETOOL_PROGRAM + "' new '" + GRELT_SOURCE_DIR + "' >'" +
                           (dir / "new_game.json").string() + "'")
                              .c_str()),
              0);
    const Json::Value saved = exportedGame();
    const Json::Value fresh = parsed(readFile(dir / "new_game.json"));
    ASSERT_TRUE(saved.isObject());
    ASSERT_TRUE(fresh.isObject());
    const std::string ore = grelt::Id("goods_ore_iron").toString();
    EXPECT_GE(saved["m_softCurrency"].asInt(), fresh["m_softCurrency"].asInt() + 290) << saved.toStyledString();
    EXPECT_EQ(saved["m_playerInventory"]["m_otherItems"]["m_counts"][ore].asInt(),
              fresh["m_playerInventory"]["m_otherItems"]["m_counts"][ore].asInt() + 1);
    EXPECT_EQ(saved["m_level"]["m_experience"].asInt(), fresh["m_level"]["m_experience"].asInt() + 125);
    Json::Value done(Json::arrayValue);
    done.append(grelt::Id("ss_flamy_battle_1").toString());
    EXPECT_EQ(saved["m_completeMissions"], done);
    // The fighter was the player's kill of its breed: the statistics and the
    // "First blood" quest count it.
    EXPECT_EQ(saved["m_stats"]["m_killsByBreedId"]["fighters"].asInt(), 1) << saved["m_stats"].toStyledString();
    int firstBlood = -1;
    for (const Json::Value& quest : saved["m_questManager"]["m_activeQuests"]) {
        if (quest["__id"].asString() == "quest_first_blood") firstBlood = quest["__data"]["currentCount"].asInt();
    }
    EXPECT_EQ(firstBlood, 1) << saved["m_questManager"].toStyledString();
}

// A new player wins the first battle with the desktop's mouse as a player
// plays it: the input script's hunting hand looks at the battle's HUD each
// frame, steers the pointer after the raiders (toward the one it sees, or
// the way the HUD's pointer shows one out of view), brings the crosshair
// onto the target's marker and holds the left button while it is on it.
// Nothing in the input names a frame of the battle: the hand takes the
// mouse when the level shows and acts on what the screen shows. Both raiders
// fall to the player's guns within three minutes of the level's clock, the
// story's introduction included, at 30 and at 60 frames a second; the
// mission is won and the hangar follows.
TEST_F(ZorvaMission, AHuntingMousePlayerWinsTheFirstBattleWithTheDesktopControlsAtAnyFrameRate) {
    const fs::path input = dir / "hunt.txt";
    // The first battle's lesson comes first: the player reads it and presses OK.
    // The first battle's lesson comes first: --auto-continue reads it and
    // presses its OK, as the shell's README says.
    std::ofstream(input) << "level+0 hunt\n";
    for (const int fps : {30, 60}) {
        SCOPED_TRACE(testing::Message() << fps << " frames a second");
        fs::remove_all(dir / "profile");
        const fs::path logFile = dir / ("hunt" + std::to_string(fps) + ".log");
        const ProgramRun result =
            run("--headless --size 320x180 --dt " + std::string(fps == 30 ? "0.0333333" : "0.0166667") +
                " --frames " + std::to_string(240 * fps) + " --mission ss_flamy_battle_1 --auto-continue"
                " --exit-on-scene hangar --trace --input '" + input.string() + "' --event-log '" + logFile.string() +
                "'");
        const std::string log = readFile(logFile);
        ASSERT_EQ(result.status, 0) << result.err << log;
        const std::vector<std::string> out = lines(result.out);
        const auto said = [&out](const std::string& text) { return std::find(out.begin(), out.end(), text) != out.end(); };
        EXPECT_TRUE(said("hunt"));
        EXPECT_TRUE(said("pointer captured")) << "the desktop controls steered";
        EXPECT_TRUE(std::any_of(out.begin(), out.end(), [](const std::string& line) { return line.rfind("touch 1 ", 0) == 0; }))
            << "the left button fired";
        const std::vector<std::string> entries = lines(log);
        const auto count = [&entries](const std::string& text) { return countContaining(entries, text); };
        EXPECT_GE(count(" lock "), 2) << log;
        EXPECT_EQ(count(" event NpcShipWillBeDestroyed "), 2) << log;
        EXPECT_EQ(count(" byPlayer=1"), 2) << "both raiders fell to the player's guns\n" << log;
        EXPECT_LE(firstStamp(entries, " trigger onCompleted").seconds, 180.0) << log;
        EXPECT_EQ(count(" event MissionComplete ss_flamy_battle_1 won=1 "), 1) << log;
        EXPECT_EQ(count(" event SimpleEvent 37"), 0) << "the player's ship was never lost";
        EXPECT_EQ(count(" scene hangar"), 1);
    }
}

// A finger on the screen of the first battle played with the mouse, during
// its introduction: the level takes the touch controls before the first
// lesson shows, so the lesson, which the game now words for a touch
// screen (the stick, FIRE, MSL, BOOST), names the controls on the screen.
TEST_F(ZorvaMission, AFingerInABattlePlayedWithTheMouseBringsTheTouchControlsBeforeItsLesson) {
    ASSERT_TRUE(seedProfile({}));
    const fs::path input = dir / "finger.txt";
    std::ofstream(input) << "level+30 touch began 5 160 90\n"
                            "level+31 touch ended 5 160 90\n";
    const fs::path logFile = dir / "finger.log";
    const ProgramRun result = run("--headless --size 320x180 --dt 0.0333333 --frames 1500 --mission ss_flamy_battle_1"
                                  " --auto-continue --input '" + input.string() + "' --event-log '" + logFile.string() + "'");
    const std::string log = readFile(logFile);
    ASSERT_EQ(result.status, 0) << result.err << log;
    const std::vector<std::string> entries = lines(log);
    const auto at = [&entries](const std::string& text) {
        for (std::size_t i = 0; i < entries.size(); ++i) {
            if (entries[i].find(text) != std::string::npos) return static_cast<long>(i);
        }
        return -1L;
    };
    ASSERT_GE(at(" controls desktop"), 0) << "the mouse's controls first\n" << log;
    ASSERT_GE(at(" tutorial TUTORIAL_STAGE_FIRST_ACTION"), 0) << log;
    EXPECT_GT(at(" controls touch"), at(" controls desktop")) << log;
    EXPECT_LT(at(" controls touch"), at(" tutorial TUTORIAL_STAGE_FIRST_ACTION"))
        << "the touch controls are on the screen when the lesson names them\n" << log;
}

// The relay's second battle is fought in its three waves: one raider at a
// time, the next coming out of a portal only once the one before it has
// fallen, at 30 and at 60 frames a second. The hunting hand plays it, the
// speed lesson put away once it has been read; all three raiders fall to
// its guns and the mission is won.
TEST_F(ZorvaMission, TheRelaysSecondBattleBringsItsRaidersOneWaveAtATime) {
    const fs::path input = dir / "waves.txt";
    std::ofstream(input) << "level+0 hunt\n"
                            "level+1 until tutorial TUTORIAL_STAGE_SPEED_CONTROL\n"
                            "log+80 touch began 1 160 90\n"
                            "log+81 touch ended 1 160 90\n";
    for (const int fps : {30, 60}) {
        SCOPED_TRACE(testing::Message() << fps << " frames a second");
        fs::remove_all(dir / "profile");
        const fs::path logFile = dir / ("waves" + std::to_string(fps) + ".log");
        const ProgramRun result =
            run("--headless --size 320x180 --dt " + std::string(fps == 30 ? "0.0333333" : "0.0166667") +
                " --frames " + std::to_string(400 * fps) + " --mission ss_flamy_battle_2 --auto-continue"
                " --exit-on-scene hangar --input '" + input.string() + "' --event-log '" + logFile.string() + "'");
        const std::string log = readFile(logFile);
        ASSERT_EQ(result.status, 0) << result.err << log;
        // Kills and portals in the order they came: a portal only after a
        // kill, and never two before the next kill.
        std::string order;
        for (const std::string& line : lines(log)) {
            if (line.find(" event NpcShipWillBeDestroyed ") != std::string::npos) order += 'k';
            if (line.find(" sound event:/Gameplay/enemy_portal") != std::string::npos) order += 'p';
        }
        EXPECT_EQ(order, "kpkpk") << log;
        EXPECT_EQ(countContaining(lines(log), " byPlayer=1"), 3) << "every raider fell to the player's guns";
        EXPECT_EQ(countContaining(lines(log), " event MissionComplete ss_flamy_battle_2 won=1 "), 1) << log;
    }
}

// A won battle is never lost, whenever the run ends after the win: the
// first battle, won by the hunting hand, ended at each moment after the
// win (killed outright 10, 45 and 85 frames into the victory outro, which
// leaves only what was written when the win was decided; 30 frames into
// the outro by the window's close or by the frame limit, as the win is
// decided, on the mission-complete scene's first frame, in its reward
// window)
// saves the same game as the run that reaches the hangar: the mission
// complete, the same experience, credits and items, paid once. (The hangar alone has shown the story's dialogue the win
// queued, so the narrative record is left out of the comparison.)
TEST_F(ZorvaMission, AWonBattleIsSavedAlikeWheneverTheRunEndsAfterTheWin) {
    const std::string battle = "--headless --size 320x180 --dt 0.0333333 --mission ss_flamy_battle_1 --auto-continue ";
    const auto play = [&](const std::string& name, const std::string& input, const std::string& args,
                          std::vector<std::string>& entries, bool killed = false) {
        fs::remove_all(dir / "profile");
        const fs::path script = dir / (name + ".txt");
        const fs::path log = dir / (name + ".log");
        std::ofstream(script) << "level+0 hunt\n" << input;
        const ProgramRun result =
            run(battle + args + " --input '" + script.string() + "' --event-log '" + log.string() + "'");
        entries = lines(readFile(log));
        // A run killed ends with no status of its own: the shell that ran it
        // says 128 and the signal.
        EXPECT_EQ(result.status, killed ? 128 + SIGKILL : 0) << result.err;
        Json::Value saved = exportedGame();
        saved["__meta"].removeMember("saveTimeStr");
        saved.removeMember("m_narrativeState");
        return saved;
    };
    std::vector<std::string> entries;
    const Json::Value reference = play("hangar", "", "--frames 7200 --exit-on-scene hangar", entries);
    ASSERT_TRUE(has(entries, " scene hangar")) << "the hand won the battle";
    const auto completed = firstWith(entries, " event MissionComplete ss_flamy_battle_1 won=1 ");
    ASSERT_NE(completed, entries.end());
    ASSERT_NE(completed->find(" xp=120 "), std::string::npos) << *completed;
    ASSERT_TRUE(reference["m_completeMissions"].isArray());
    EXPECT_EQ(reference["m_completeMissions"].size(), 1u);
    EXPECT_EQ(reference["m_completeMissions"][0].asString(), grelt::Id("ss_flamy_battle_1").toString());
    EXPECT_EQ(reference["m_level"]["m_experience"].asInt(), 120) << "paid once";
    EXPECT_EQ(reference["m_softCurrency"].asInt64(), 750);
    const int won = firstStamp(entries, " trigger onCompleted").frame;
    ASSERT_GT(won, 0);

    struct Moment {
        const char* name;
        std::string input;
        std::string args;
        // The last scene the run reached.
        const char* scene;
        // Killed (SIGKILL): nothing of the run's end, no save, ran.
        bool killed = false;
    };
    const Moment moments[] = {
        {"killed 10 frames into the outro", "level+0 until trigger onCompleted\nlog+10 kill\n", "--frames 7200",
         "level", true},
        {"killed 45 frames into the outro", "level+0 until trigger onCompleted\nlog+45 kill\n", "--frames 7200",
         "level", true},
        {"killed 85 frames into the outro", "level+0 until trigger onCompleted\nlog+85 kill\n", "--frames 7200",
         "level", true},
        {"the window closed in the outro", "level+0 until trigger onCompleted\nlog+30 close\n", "--frames 7200",
         "level"},
        {"the frame limit in the outro", "", "--frames " + std::to_string(won + 30), "level"},
        {"the window closed as the win is decided", "level+0 until event MissionComplete\nlog+0 close\n",
         "--frames 7200", "level"},
        {"the mission-complete scene's first frame", "", "--frames 7200 --exit-on-scene mission_complete_scene",
         "mission_complete_scene"},
        {"the window closed in the reward window", "mission_complete_scene+10 close\n", "--frames 7200",
         "mission_complete_scene"},
    };
    for (const Moment& moment : moments) {
        SCOPED_TRACE(moment.name);
        const Json::Value saved = play("moment", moment.input, moment.args, entries, moment.killed);
        EXPECT_EQ(lastScene(entries), moment.scene) << "ended at that moment";
        EXPECT_FALSE(has(entries, " scene hangar"));
        EXPECT_EQ(saved, reference) << saved.toStyledString();
    }
}

// The intros take the player's controls away: the first battle's fly-by
// and the free hunt's portal. Until the intro is over nobody fires and
// nothing is damaged; the raiders open fire once the player can answer.
TEST_F(ZorvaMission, NobodyFiresAndNothingIsDamagedWhileAnIntroHasThePlayersControls) {
    for (const char* mission : {"ss_flamy_battle_1", "ss_flamy_freehunt"}) {
        SCOPED_TRACE(mission);
        fs::remove_all(dir / "profile");
        ASSERT_TRUE(seedProfile({"ss_flamy_battle_1"}));
        const fs::path input = dir / "intro.txt";
        // The pointer right of the centre: once the intro is over the ship
        // circles, and the raiders come after it.
        std::ofstream(input) << "level+1 mouse move 20 9\n"
                                "level+1 until trigger onIntroCompleted\n"
                                "log+1200 close\n";
        const fs::path logFile = dir / "intro.log";
        const ProgramRun result = run(std::string("--headless --dt 0.05 --size 32x18 --frames 4000 --auto-continue --mission ") +
                                      mission + " --input '" + input.string() + "' --event-log '" + logFile.string() + "'");
        const std::string log = readFile(logFile);
        ASSERT_EQ(result.status, 0) << result.err << log;
        const std::vector<std::string> entries = lines(log);
        const auto level = firstWith(entries, " scene level");
        const auto started = firstWith(entries, " trigger onIntroCompleted");
        ASSERT_NE(level, entries.end()) << log;
        ASSERT_NE(started, entries.end()) << log;
        EXPECT_GT(stampOf(*started).seconds, 1.0) << "an intro that lasts";
        for (auto line = level; line != started; ++line) {
            EXPECT_EQ(line->find(" event WeaponShot "), std::string::npos) << *line;
            EXPECT_EQ(line->find(" event EntityDamageApplied "), std::string::npos) << *line;
        }
        EXPECT_TRUE(std::any_of(started, entries.end(),
                                [](const std::string& line) { return line.find(" event WeaponShot ") != std::string::npos; }))
            << "the fight starts after the intro\n" << log;
    }
}

// One fight at any frame rate: the hunting hand plays the same scripted
// fight at 30 and at 60 frames a second (three fighters, one after the
// other, crossing the ship's bows 90 units ahead at 12 units a second, their
// AI off, so that nothing but the player decides the fight) and wins both,
// the second time within a quarter of the first.
TEST_F(ZorvaMission, TheSameScriptedFightIsWonAsFastAtThirtyAndSixtyFramesASecond) {
    const fs::path script = dir / "crossing.nut";
    std::ofstream(script) << R"(
class CrossingTriggers extends StoryBattleTriggers {
    launched = 0;
    function onUpdate(dt) {
        base.onUpdate(dt);
        if (time < 0.3) return;
        if (launched == 0) {
            foreach (name in ["raider_1", "raider_2"]) grelt.world().destroyWithChildren(zorva.getEntityByName(name));
        }
        if (launched < 3 && zorva.CountWithTag("NPC_ENEMY_TAG") == 0) launch();
    }
    function launch() {
        local graph = grelt.world().sceneGraph;
        local player = zorva.getEntityByName("entity_name_player");
        local p = graph.getWorldPosition(player);
        local d = graph.getWorldDirection(player);
        // Across the nose, from one side and then the other.
        local side = launched % 2 == 0 ? 1.0 : -1.0;
        local sx = -d.z * side;
        local sz = d.x * side;
        local length = sqrt(sx * sx + sz * sz);
        sx /= length;
        sz /= length;
        local at = grelt.vec3(p.x + 90 * d.x - 25 * sx, p.y + 90 * d.y, p.z + 90 * d.z - 25 * sz);
        local yaw = atan2(-sx, -sz) * 57.29578;
        local npc = zorva.LevelEntitiesFactory.newNpcShip("data/entities/enemy_fighter.entity", at, grelt.vec3(0, yaw, 0));
        zorva.getAIComponentProcessor().setActive(npc, false);
        local movement = zorva.getShipMovementProcessor();
        movement.setMaxSpeed(npc, 12);
        movement.setThrust(npc, 30);
        launched++;
    }
    function isCompleted() { return launched == 3 && enemiesLeft() == 0; }
    function wonMission() { return isCompleted(); }
}
g_missions.ss_flamy[0].triggers = function() {
    return CrossingTriggers("OBJ_FLAMY_OUTPOST", { soft = 250, xp = 20 });
};
)";
    const fs::path input = dir / "hunt.txt";
    std::ofstream(input) << "level+0 hunt\n";
    std::vector<double> won;
    for (const int fps : {30, 60}) {
        SCOPED_TRACE(testing::Message() << fps << " frames a second");
        fs::remove_all(dir / "profile");
        ASSERT_TRUE(seedProfile({}, lessonsLearned()));
        const fs::path logFile = dir / ("crossing" + std::to_string(fps) + ".log");
        const ProgramRun result =
            run("--headless --size 320x180 --dt " + std::string(fps == 30 ? "0.0333333" : "0.0166667") +
                " --frames " + std::to_string(200 * fps) + " --mission ss_flamy_battle_1 --auto-continue"
                " --exit-on-scene mission_complete_scene --input '" + input.string() + "' --extra-script '" +
                script.string() + "' --event-log '" + logFile.string() + "'");
        const std::string log = readFile(logFile);
        ASSERT_EQ(result.status, 0) << result.err << log;
        const std::vector<std::string> entries = lines(log);
        EXPECT_EQ(std::count_if(entries.begin(), entries.end(),
                                [](const std::string& line) { return line.find(" byPlayer=1") != std::string::npos; }),
                  3)
            << log;
        ASSERT_TRUE(has(entries, " event MissionComplete ss_flamy_battle_1 won=1 ")) << log;
        won.push_back(firstStamp(entries, " trigger onCompleted").seconds);
        ASSERT_GT(won.back(), 0.0) << log;
    }
    EXPECT_LE(std::max(won[0], won[1]), 1.25 * std::min(won[0], won[1])) << won[0] << " s and " << won[1] << " s";
}

// A free hunt of three seconds ends on its results panel: the game holds
// under it until the player continues, then the mission completes as won,
// with the score sent to the location's leaderboard, and the hangar follows.
// The hunt's script keeps its own counts; the test's starts them off.
TEST_F(ZorvaMission, AFreeHuntEndsOnItsResultsThenTheHangar) {
    const fs::path script = dir / "hunt.nut";
    std::ofstream(script) << "class ScoredHunt extends FreeHuntTriggers {\n"
                             "    score = 37;\n"
                             "    kills = 4;\n"
                             "    assists = 2;\n"
                             "    deaths = 1;\n"
                             "}\n"
                             "foreach (m in g_missions.ss_flamy)\n"
                             "    if (m.id == \"ss_flamy_freehunt\") m.triggers = function() { return ScoredHunt(); };\n";
    const std::string hunt = "--headless --dt 0.05 --mission ss_flamy_freehunt --mission-params '{\"freehunt_duration\": 3}'"
                             " --extra-script '" + script.string() + "' ";

    ASSERT_TRUE(seedProfile({"ss_flamy_battle_1"}));
    const fs::path log = dir / "hunt.log";
    ProgramRun result = run(hunt + "--size 32x18 --frames 600 --auto-continue --exit-on-scene hangar --event-log '" +
                            log.string() + "'");
    ASSERT_EQ(result.status, 0) << result.err;
    const std::vector<std::string> entries = lines(readFile(log));
    const auto at = [&entries](const std::string& text) { return firstWith(entries, text); };
    const auto outro = at(" trigger getOutro");
    const auto pressed = at(" auto-continue tap_to_continue_btn");
    const auto complete = at(" event MissionComplete ss_flamy_freehunt won=1 ");
    const auto results = at(" scene mission_complete_scene");
    const auto hangar = at(" scene hangar");
    ASSERT_NE(outro, entries.end()) << readFile(log);
    ASSERT_NE(pressed, entries.end()) << readFile(log);
    ASSERT_NE(complete, entries.end()) << readFile(log);
    ASSERT_NE(results, entries.end()) << readFile(log);
    ASSERT_NE(hangar, entries.end()) << readFile(log);
    // The hunt is won, and written, when its time is up; the panel and the
    // fade after it only show it.
    EXPECT_LT(outro, complete);
    EXPECT_LT(complete, pressed);
    EXPECT_EQ(std::stoi(*complete), std::stoi(*outro));
    EXPECT_LT(pressed, results);
    EXPECT_LT(results, hangar);
    EXPECT_TRUE(has(entries, " leaderboard LEADERBOARD_FLAMY 37")) << readFile(log);
    // The paused level runs no outro update until the panel is left; after
    // it a second of fade, at 20 frames a second (the press comes before
    // the level's update in its frame, the results in the frame after the
    // level ended).
    EXPECT_TRUE(std::none_of(outro, pressed, [](const std::string& line) {
        return line.find(" trigger onOutroUpdate") != std::string::npos;
    })) << readFile(log);
    const int fading = std::stoi(*results) - 1 - std::stoi(*pressed);
    EXPECT_GE(fading, 19) << readFile(log);
    EXPECT_LE(fading, 21) << readFile(log);

    // The panel over the paused level, its rows all in.
    fs::remove_all(dir / "profile");
    ASSERT_TRUE(seedProfile({"ss_flamy_battle_1"}));
    const fs::path shot = dir / "hunt.png";
    result = run(hunt + "--size 320x180 --frames 160 --screenshot '" + shot.string() + "'");
    ASSERT_EQ(result.status, 0) << result.err;
    expectMatchesGolden(shot, "freehunt_results_320x180.png");
}

TEST_F(ZorvaMission, ANewPlayerMinesOreLeavesByThePortalAndTheHangarSavesIt) {
    const fs::path input = dir / "mine.txt";
    std::ofstream(input) << kFirstMiningFlight;
    fs::remove_all(dir / "profile");
    const fs::path log = dir / "mine.log";
    const ProgramRun result =
        run("--headless --dt 0.0333 --size 320x180 --frames 900 --mission ss_flamy_mining --auto-continue"
            " --exit-on-scene hangar --input '" + input.string() + "' --event-log '" + log.string() + "'");
    const std::string text = readFile(log);
    ASSERT_EQ(result.status, 0) << result.err << text;

    // In this order, each after the one before it.
    const std::vector<std::string> entries = lines(text);
    auto at = entries.begin();
    for (const char* step : {" scene level", "sound event:/Gameplay/portal_idle", "sound event:/Gameplay/player_portal",
                             "music event:/Music/Mining", "window open HudNotification",
                             "auto-continue hud_global_notification", "sound event:/Gameplay/mining_got_ore",
                             "window open CompleteMissionDialog", "event MiningMissionEnded ",
                             "event MissionComplete ss_flamy_mining won=1", " scene mission_complete_scene",
                             "sound event:/MissionComplete/reward", "auto-continue btn_continue",
                             "music event:/Music/Hangar", " scene hangar"}) {
        at = std::find_if(at, entries.end(), [step](const std::string& line) { return line.find(step) != std::string::npos; });
        ASSERT_NE(at, entries.end()) << "no \"" << step << "\" where expected\n" << text;
    }

    // The loot the mission reported: one kind of ore and how much of it.
    const auto complete = std::find_if(entries.begin(), entries.end(), [](const std::string& line) {
        return line.find("event MissionComplete ss_flamy_mining") != std::string::npos;
    });
    const std::size_t lootAt = complete->find(" loot=");
    ASSERT_NE(lootAt, std::string::npos) << *complete;
    const std::string loot = complete->substr(lootAt + 6, complete->find(' ', lootAt + 6) - lootAt - 6);
    const std::size_t colon = loot.find(':');
    ASSERT_NE(colon, std::string::npos) << *complete;
    const std::string ore = loot.substr(0, colon);
    const int mined = std::stoi(loot.substr(colon + 1));
    EXPECT_GE(mined, 1) << *complete;

    const fs::path exported = dir / "exported.json";
    ASSERT_EQ(std::system((std::string("'") + SAVETOOL_PROGRAM + "' export '" + (dir / "profile").string() + "' '" +
                           GRELT_SOURCE_DIR + "' >'" + exported.string() + "'")
                              .c_str()),
              0);
    Json::Value saved;
    std::istringstream json(readFile(exported));
    std::string errors;
    ASSERT_TRUE(Json::parseFromStream(Json::CharReaderBuilder(), json, &saved, &errors)) << errors;
    EXPECT_GE(saved["m_playerInventory"]["m_otherItems"]["m_counts"][ore].asInt(), mined) << readFile(exported);
    EXPECT_EQ(saved["m_stats"]["m_oreMined"].asInt(), mined);
    EXPECT_EQ(saved["m_playerProgressState"]["miningCount"].asInt(), 1);
    Json::Value completed(Json::arrayValue);
    completed.append(grelt::Id("ss_flamy_mining").toString());
    EXPECT_EQ(saved["m_completeMissions"], completed);
    EXPECT_GE(saved["m_level"]["m_experience"].asInt(), 40) << "the mission's own experience at least";
}

// A new player's first battles teach as they start: the first battle how to
// fight, holding the battle under the lesson until its own button is
// pressed; the second how to set the speed, holding it until a touch once
// the lesson has been up a second. The saved game remembers both: the next
// attempt at either teaches nothing.
TEST_F(ZorvaMission, ANewPlayersFirstBattlesTeachTheirLessonsInPlay) {
    struct Case {
        const char* mission;
        std::vector<std::string> won;
        const char* stage;
        const char* input;
        const char* shown;
        const char* closed;
        // How long the lesson holds the battle at least: the speed lesson
        // is put away by the run's touch 30 frames in.
        int heldFrames;
        // The lessons the player has had; the mission's changes.
        std::vector<std::string> learned;
        std::string options;
    };
    const std::string ahead = " --extra-script '" + fighterAhead().string() + "'";
    const Case cases[] = {
        {"ss_flamy_battle_1", {}, "TUTORIAL_STAGE_FIRST_ACTION", "level+1 click btn_ok\n",
         " window open InformationPopup", " window close InformationPopup", 1, {"TUTORIAL_STAGE_AIM"}, ""},
        {"ss_flamy_battle_2", {"ss_flamy_battle_1"}, "TUTORIAL_STAGE_SPEED_CONTROL",
         "level+1 until tutorial TUTORIAL_STAGE_SPEED_CONTROL\n"
         "log+30 touch began 1 160 90\n"
         "log+31 touch ended 1 160 90\n",
         nullptr, nullptr, 30, {"TUTORIAL_STAGE_AIM"}, ""},
        // Where to aim, as the first target is marked: a fighter ahead.
        {"ss_flamy_battle_1", {}, "TUTORIAL_STAGE_AIM",
         "level+1 until tutorial TUTORIAL_STAGE_AIM\n"
         "log+20 click btn_close\n",
         " window open HudNotification", " window close HudNotification", 20,
         {"TUTORIAL_STAGE_FIRST_ACTION", "TUTORIAL_STAGE_SPEED_CONTROL"}, ahead},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.mission) + " " + c.stage);
        fs::remove_all(dir / "profile");
        ASSERT_TRUE(seedProfile(c.won, tutorialShown(c.learned)));
        const fs::path input = dir / "lessons.txt";
        std::ofstream(input) << c.input;
        for (const bool first : {true, false}) {
            SCOPED_TRACE(first ? "first attempt" : "second attempt");
            const fs::path log = dir / (first ? "lessons1.log" : "lessons2.log");
            const ProgramRun result = run("--headless --dt 0.05 --size 320x180 --frames 240 --mission " +
                                          std::string(c.mission) + (first ? " --input '" + input.string() + "'" : "") +
                                          " --event-log '" + log.string() + "'" + c.options);
            const std::string text = readFile(log);
            ASSERT_EQ(result.status, 0) << result.err << text;
            const std::vector<std::string> entries = lines(text);
            if (!first) {
                EXPECT_TRUE(has(entries, " trigger onIntroCompleted")) << text;
                EXPECT_FALSE(has(entries, " tutorial ")) << text;
                continue;
            }
            std::vector<std::string> steps = {" trigger onIntroCompleted", std::string(" tutorial ") + c.stage};
            if (c.shown != nullptr) steps.insert(steps.end(), {c.shown, c.closed});
            steps.push_back(" trigger onUpdate");
            Found found;
            ASSERT_NO_FATAL_FAILURE(findInOrder(entries, steps, text, found));
            // The lesson holds the battle from the moment it shows until the
            // player puts it away.
            EXPECT_FALSE(std::any_of(found[1], found.back(), [](const std::string& line) {
                return line.find(" trigger onUpdate") != std::string::npos;
            })) << text;
            EXPECT_GE(std::stoi(*found.back()) - std::stoi(*found[1]), c.heldFrames) << text;
        }
        Json::Value saved;
        ASSERT_TRUE(exportSavedGame(saved));
        std::vector<std::string> stages;
        for (const Json::Value& stage : saved["m_tutorial"]["m_stages"]) stages.push_back(stage.asString());
        EXPECT_NE(std::find(stages.begin(), stages.end(), grelt::Id(c.stage).toString()), stages.end());
        EXPECT_EQ(saved["m_tutorial"]["m_stageQueue"].size(), 0u);
    }
}

// A new player's first battle teaches the controls before where to aim,
// though a target is marked from the start. Escape at the lesson on aiming
// opens the pause over it; the options opened from the pause and closed
// again, the pause continued, the lesson still holds the battle: nothing of
// it runs from the lesson to its close, the pause menu's time included.
TEST_F(ZorvaMission, ANewPlayerLearnsTheControlsFirstAndNothingRunsUnderThePauseOverTheAimLesson) {
    ASSERT_TRUE(seedProfile({}, tutorialShown({})));
    // The fighter comes ahead once the lesson on the controls has been put
    // away (the objective is told 3.2 s in, the lesson comes 4.5 s later).
    const fs::path input = dir / "new_player.txt";
    std::ofstream(input) << "level+1 until tutorial TUTORIAL_STAGE_FIRST_ACTION\n"
                            "log+20 click btn_ok\n"
                            "log+21 until tutorial TUTORIAL_STAGE_AIM\n"
                            "log+10 key down Escape\n"
                            "log+11 key up Escape\n"
                            "log+12 click btn_options\n"
                            "log+60 key down Escape\n"
                            "log+61 key up Escape\n"
                            "log+70 click btn_continue\n"
                            "log+90 click btn_close\n";
    const fs::path log = dir / "new_player.log";
    const ProgramRun result =
        run("--headless --dt 0.05 --size 320x180 --frames 600 --mission ss_flamy_battle_1 --input '" + input.string() +
            "' --event-log '" + log.string() + "' --extra-script '" + fighterAhead("8.0").string() + "'");
    const std::string text = readFile(log);
    ASSERT_EQ(result.status, 0) << result.err << text;
    const std::vector<std::string> entries = lines(text);
    Found found;
    ASSERT_NO_FATAL_FAILURE(findInOrder(entries,
                                        {" tutorial TUTORIAL_STAGE_FIRST_ACTION", " window close InformationPopup",
                                         " tutorial TUTORIAL_STAGE_AIM", " window open PauseMenuPopup",
                                         " window open OptionsWindow", " window close OptionsWindow",
                                         " window close PauseMenuPopup", " window close HudNotification",
                                         " trigger onUpdate"},
                                        text, found));
    EXPECT_FALSE(std::any_of(entries.begin(), found[0], [](const std::string& line) {
        return line.find(" tutorial TUTORIAL_STAGE_AIM") != std::string::npos;
    })) << "the lesson on aiming came before the one on the controls\n" << text;
    EXPECT_FALSE(std::any_of(found[2], found[8], [](const std::string& line) {
        return line.find(" trigger onUpdate") != std::string::npos;
    })) << "the battle ran under the lesson or the pause\n" << text;
    EXPECT_GE(std::stoi(*found[6]) - std::stoi(*found[3]), 40) << "the pause was up a while\n" << text;
}

// Escape while the speed lesson holds the second battle opens the pause
// menu over the lesson; continuing leaves the lesson up and the battle
// held, until the player's touch puts the lesson away.
TEST_F(ZorvaMission, EscapeDuringTheSpeedLessonPausesOverItAndTheLessonStays) {
    ASSERT_TRUE(seedProfile({"ss_flamy_battle_1"}));
    const fs::path input = dir / "lesson_pause.txt";
    std::ofstream(input) << "level+1 until tutorial TUTORIAL_STAGE_SPEED_CONTROL\n"
                            "log+5 key down Escape\n"
                            "log+6 key up Escape\n"
                            "log+7 click btn_continue\n"
                            "log+60 touch began 1 160 90\n"
                            "log+61 touch ended 1 160 90\n";
    const fs::path log = dir / "lesson_pause.log";
    const ProgramRun result = run("--headless --dt 0.05 --size 320x180 --frames 300 --mission ss_flamy_battle_2 --input '" +
                                  input.string() + "' --event-log '" + log.string() + "'");
    const std::string text = readFile(log);
    ASSERT_EQ(result.status, 0) << result.err << text;
    const std::vector<std::string> entries = lines(text);
    Found found;
    ASSERT_NO_FATAL_FAILURE(findInOrder(entries,
                                        {" tutorial TUTORIAL_STAGE_SPEED_CONTROL", " window open PauseMenuPopup",
                                         " window close PauseMenuPopup", " trigger onUpdate"},
                                        text, found));
    const int lessonFrame = std::stoi(*found[0]);
    EXPECT_LE(std::stoi(*found[1]) - lessonFrame, 8) << "the pause opens on the press\n" << text;
    // Nothing of the battle ran from the lesson to the touch: neither under
    // the pause nor after it closed.
    EXPECT_FALSE(std::any_of(found[0], found[3], [](const std::string& line) {
        return line.find(" trigger onUpdate") != std::string::npos;
    })) << text;
    EXPECT_GE(std::stoi(*found[3]) - lessonFrame, 61) << "the battle goes on once the lesson is put away\n" << text;
}

// A pad player past the first battle is shown the pad's controls once, as
// the next battle's intro ends: the overlay holds the game for two seconds
// before its prompt can be pressed. The saved game remembers it, so the
// next run goes straight on.
TEST_F(ZorvaMission, APadPlayersSecondBattleShowsThePadsControlsOnce) {
    ASSERT_TRUE(seedProfile({"ss_flamy_battle_1"}));
    const fs::path input = dir / "pad.txt";
    std::ofstream(input) << "0 pad connect 0 Pad\n";
    for (const bool first : {true, false}) {
        SCOPED_TRACE(first ? "first run" : "second run");
        const fs::path log = dir / (first ? "pad1.log" : "pad2.log");
        const ProgramRun result = run("--headless --dt 0.05 --size 32x18 --frames 200 --mission ss_flamy_battle_2"
                                      " --auto-continue --input '" + input.string() + "' --event-log '" +
                                      log.string() + "'");
        const std::string text = readFile(log);
        ASSERT_EQ(result.status, 0) << result.err << text;
        const std::vector<std::string> entries = lines(text);
        if (!first) {
            EXPECT_TRUE(has(entries, " trigger onIntroCompleted")) << text;
            EXPECT_FALSE(has(entries, "GamepadTutorialOverlay")) << text;
            continue;
        }
        Found found;
        ASSERT_NO_FATAL_FAILURE(findInOrder(entries,
                                            {" scene level", " trigger onIntroCompleted",
                                             "window open GamepadTutorialOverlay", "auto-continue tap_to_continue",
                                             "window close GamepadTutorialOverlay"},
                                            text, found));
        EXPECT_GE(std::stoi(*found[3]) - std::stoi(*found[2]), 40) << "two seconds of 50 ms before the prompt\n" << text;
        // The battle stands still under it.
        EXPECT_FALSE(std::any_of(found[2], found[3], [](const std::string& line) {
            return line.find(" trigger onUpdate") != std::string::npos;
        })) << text;
    }
}

// A death ray laid across the way out of the portal, once the player flies
// on his own: the ship is lost, the mission fails, its window goes on to
// the hangar, and the saved game holds nothing the mission would have given.
TEST_F(ZorvaMission, AShipLostInTheOreFieldFailsTheMissionAndTheSaveGainsNothing) {
    const fs::path script = dir / "mines.nut";
    std::ofstream(script) << R"(class MineLayer {
    entity = null;
    time = 0.0;
    laid = false;
    constructor(e) { entity = e; }
    function onUpdate(dt) {
        time += dt;
        if (laid || time < 6.0) return;
        laid = true;
        local player = zorva.getEntityByName("entity_name_player");
        local graph = grelt.world().sceneGraph;
        local at = graph.getWorldPosition(player);
        local ahead = graph.getWorldDirection(player);
        local params = zorva.DeathStarRayCreationParams();
        params.len = 80;
        params.xSize = 40;
        params.ySize = 40;
        params.partsCount = 2;
        params.initialPos = grelt.vec3(at.x + ahead.x * 20, at.y + ahead.y * 20, at.z + ahead.z * 20);
        local ray = zorva.LevelEntitiesFactory.newDeathStarRay(params);
        zorva.sendString("test_mines " + (ray.valid ? "laid" : "none"));
    }
}
foreach (m in g_missions.ss_flamy) {
    if (m.id != "ss_flamy_mining") continue;
    local field = m.scene_visual;
    m.scene_visual = function() {
        local visual = field.call(this);
        local generator = visual.environmentGenerator;
        visual.environmentGenerator = function() {
            generator.call(this);
            zorva.addCustomScript(grelt.world().spawn(), "MineLayer");
        };
        return visual;
    };
}
)";
    fs::remove_all(dir / "profile");
    const fs::path log = dir / "lost.log";
    const ProgramRun result = run("--headless --dt 0.0333 --size 32x18 --frames 900 --mission ss_flamy_mining"
                                  " --auto-continue --exit-on-scene hangar --extra-script '" + script.string() +
                                  "' --event-log '" + log.string() + "'");
    const std::string text = readFile(log);
    ASSERT_EQ(result.status, 0) << result.err << text;
    const std::vector<std::string> entries = lines(text);
    auto at = entries.begin();
    for (const char* step : {" scene level", "auto-continue hud_global_notification", "event string test_mines laid",
                             " visuals START_DYING ", "event MissionComplete ss_flamy_mining won=0",
                             " scene mission_complete_scene", "auto-continue btn_continue", " scene hangar"}) {
        at = std::find_if(at, entries.end(), [step](const std::string& line) { return line.find(step) != std::string::npos; });
        ASSERT_NE(at, entries.end()) << "no \"" << step << "\" where expected\n" << text;
    }
    EXPECT_FALSE(has(entries, "sound event:/MissionComplete/reward")) << text;

    ASSERT_EQ(std::system((std::string("'") + SAVETOOL_PROGRAM + "' new '" + GRELT_SOURCE_DIR + "' >'" +
                           (dir / "new_game.json").string() + "'")
                              .c_str()),
              0);
    const Json::Value saved = exportedGame();
    const Json::Value fresh = parsed(readFile(dir / "new_game.json"));
    ASSERT_TRUE(saved.isObject());
    ASSERT_TRUE(fresh.isObject());
    EXPECT_EQ(saved["m_softCurrency"], fresh["m_softCurrency"]);
    EXPECT_EQ(saved["m_playerInventory"]["m_otherItems"], fresh["m_playerInventory"]["m_otherItems"]);
    EXPECT_EQ(saved["m_level"], fresh["m_level"]);
    EXPECT_EQ(saved["m_stats"]["m_oreMined"], fresh["m_stats"]["m_oreMined"]);
    EXPECT_EQ(saved["m_playerProgressState"]["miningCount"], fresh["m_playerProgressState"]["miningCount"]);
    EXPECT_EQ(saved["m_completeMissions"], fresh["m_completeMissions"]);
}

// The lines of the log that end with the text, in order.
std::vector<std::string> endingWith(const std::vector<std::string>& entries, const std::vector<std::string>& texts) {
    std::vector<std::string> found;
    for (const std::string& line : entries) {
        for (const std::string& text : texts) {
            if (line.ends_with(text)) found.push_back(text);
        }
    }
    return found;
}

TEST_F(ZorvaMission, TheDroneCarrierShieldsItselfThreeTimesBeforeItCanDie) {
    const fs::path script = dir / "carrier_steps.nut";
    std::ofstream(script) << R"(// Every 2 s a critical hit on the carrier, then its defender drones
// removed; after the fourth hit the spawner and its drones are shot down.
class CarrierSteps extends DaarTriggers {
    next = 2.0;
    step = 0;
    function onUpdate(dt) {
        base.onUpdate(dt);
        local health = zorva.getHealthComponentProcessor();
        local player = zorva.getEntityByName("entity_name_player");
        if (player.valid) health.setGodMode(player, true);
        if (step >= 8) {
            foreach (name in ["small_drone", "medium_drone_spawner"]) {
                local ship = zorva.getEntityByName(name);
                if (ship.valid && health.has(ship)) health.applyCriticalDamage(ship);
            }
        }
        if (time < next) return;
        next += 2.0;
        if (step % 2 == 0) {
            local carrier = zorva.getEntityByName("drone_carrier");
            if (carrier.valid && health.has(carrier)) health.applyCriticalDamage(carrier);
        } else {
            for (local drone = zorva.getEntityByName("defender_drone"); drone.valid;
                 drone = zorva.getEntityByName("defender_drone"))
                grelt.world().destroy(drone);
        }
        step++;
    }
}
foreach (mission in g_missions.ss_daar)
    if (mission.id == "ss_daar_carrier")
        mission.triggers = function() { return CarrierSteps("OBJ_DAAR_CARRIER", { soft = 1400, xp = 90 }); };
)";
    fs::remove_all(dir / "profile");
    ASSERT_TRUE(seedProfile({"ss_big_planet_battle_1"}));
    const fs::path log = dir / "carrier.log";
    const ProgramRun result = run("--headless --dt 0.05 --size 32x18 --frames 1400 --auto-continue "
                                  "--mission ss_daar_carrier --exit-on-scene hangar --extra-script '" +
                                  script.string() + "' --event-log '" + log.string() + "'");
    ASSERT_EQ(result.status, 0) << result.err << "the run reaches the hangar";
    const std::vector<std::string> entries = lines(readFile(log));
    const std::string on = "event string drone_carrier_enable_shield";
    const std::string off = "event string drone_carrier_disable_shield";
    EXPECT_EQ(endingWith(entries, {on, off}), (std::vector<std::string>{on, off, on, off, on, off}));
    // Nothing dies before the third shield is down; the carrier does after.
    const auto lastOff = std::find_if(entries.rbegin(), entries.rend(),
                                      [&off](const std::string& line) { return line.ends_with(off); });
    ASSERT_NE(lastOff, entries.rend());
    const auto dying = [](const std::string& line) { return line.find(" visuals START_DYING ") != std::string::npos; };
    EXPECT_TRUE(std::none_of(entries.begin(), lastOff.base(), dying));
    EXPECT_TRUE(std::any_of(lastOff.base(), entries.end(), dying));
    EXPECT_TRUE(has(entries, "analytics mission_completed id=ss_daar_carrier"));
    EXPECT_TRUE(has(entries, " won=1"));
}

TEST_F(ZorvaMission, DaarChargesTwiceAtItsStationsAndFallsInTheThirdStage) {
    const fs::path script = dir / "daar_steps.nut";
    std::ofstream(script) << R"(// A critical hit on Daar at 3 s and 2 s after each charging; its drones
// are shot down as soon as they appear.
class DaarSteps extends DaarTriggers {
    hitAt = 3.0;
    function onUpdate(dt) {
        base.onUpdate(dt);
        local health = zorva.getHealthComponentProcessor();
        local player = zorva.getEntityByName("entity_name_player");
        if (player.valid) health.setGodMode(player, true);
        local drone = zorva.getEntityByName("small_drone");
        if (drone.valid && health.has(drone)) health.applyCriticalDamage(drone);
        if (hitAt == null || time < hitAt) return;
        hitAt = null;
        local boss = zorva.getEntityByName("boss_daar");
        if (boss.valid && health.has(boss)) health.applyCriticalDamage(boss);
    }
    function onStringEvent(text) {
        base.onStringEvent(text);
        if (text == "daar_boss_done_charging") hitAt = time + 2.0;
    }
}
foreach (mission in g_missions.ss_daar)
    if (mission.id == "ss_daar_boss")
        mission.triggers = function() { return DaarSteps("OBJ_DAAR_BOSS", { soft = 2000, xp = 120 }); };
)";
    fs::remove_all(dir / "profile");
    ASSERT_TRUE(seedProfile({"ss_big_planet_battle_1"}));
    const fs::path log = dir / "daar.log";
    const ProgramRun result = run("--headless --dt 0.05 --size 32x18 --frames 1800 --auto-continue "
                                  "--mission ss_daar_boss --exit-on-scene hangar --extra-script '" +
                                  script.string() + "' --event-log '" + log.string() + "'");
    ASSERT_EQ(result.status, 0) << result.err << "the run reaches the hangar";
    const std::vector<std::string> entries = lines(readFile(log));
    const std::string enters = "event string daar_boss_enters_charging";
    const std::string done = "event string daar_boss_done_charging";
    EXPECT_EQ(endingWith(entries, {enters, done}), (std::vector<std::string>{enters, done, enters, done}));
    // Only in its third stage does the hit start its death.
    const auto lastDone = std::find_if(entries.rbegin(), entries.rend(),
                                       [&done](const std::string& line) { return line.ends_with(done); });
    ASSERT_NE(lastDone, entries.rend());
    const auto dying = [](const std::string& line) { return line.find(" visuals START_DYING ") != std::string::npos; };
    EXPECT_TRUE(std::any_of(lastDone.base(), entries.end(), dying));
    EXPECT_TRUE(has(entries, "analytics mission_completed id=ss_daar_boss"));
    EXPECT_TRUE(has(entries, " won=1"));
}

TEST_F(ZorvaMission, AMissionTheDataDoesNotHaveIsABadCommandLine) {
    const ProgramRun result = run("--headless --frames 5 --size 16x16 --mission no_such_mission");
    EXPECT_EQ(result.status, 2);
    ASSERT_EQ(gameLines(result.err).size(), 1u) << result.err;
    EXPECT_NE(result.err.find("no_such_mission"), std::string::npos) << result.err;
}

TEST_F(ZorvaMission, TheRunEndsWithStatusThreeWhenTheSceneNeverShows) {
    const ProgramRun result = run("--headless --frames 5 --size 16x16 --exit-on-scene hangar");
    EXPECT_EQ(result.status, 3);
    ASSERT_EQ(gameLines(result.err).size(), 1u) << result.err;
    EXPECT_NE(result.err.find("hangar"), std::string::npos) << result.err;
}

TEST_F(ZorvaMission, TheExplorationsScriptFindsEveryContainerItPlaces) {
    // The exploration's script places its containers through the level's
    // factory from an entity file the mission must have loaded.
    ASSERT_TRUE(seedProfile({"ss_big_planet_battle_1"}));
    const ProgramRun result = run("--headless --dt 0.05 --size 16x16 --frames 10 --mission ss_big_planet_exploration");
    ASSERT_EQ(result.status, 0) << result.err;
    EXPECT_EQ(result.err.find("no exploration container"), std::string::npos) << result.err;
}

// An exploration asks the pilot to leave once all three containers are
// aboard (the test's script flies the ship onto each in turn): a pilot who
// stays is asked again 20 s later, one who leaves ends the exploration won,
// with every container counted.
TEST_F(ZorvaMission, AnExplorationAsksToLeaveOnceEveryContainerIsAboard) {
    const fs::path script = dir / "collect.nut";
    std::ofstream(script) << R"(class Collector extends ExplorationTriggers {
    next = 2.0;
    index = 0;
    function onUpdate(dt) {
        base.onUpdate(dt);
        if (time < next || index >= places.len()) return;
        next += 2.0;
        grelt.world().sceneGraph.setPosition(zorva.getEntityByName("entity_name_player"), places[index]);
        index++;
    }
}
foreach (m in g_missions.ss_big_planet)
    if (m.id == "ss_big_planet_exploration") m.triggers = function() { return Collector(); };
)";
    const fs::path input = dir / "leave.txt";
    std::ofstream(input) << "level+10 click btn_cancel\n"
                            "level+11 click btn_complete\n";
    ASSERT_TRUE(seedProfile({"ss_flamy_battle_1", "ss_big_planet_battle_1"}));
    const fs::path log = dir / "leave.log";
    const ProgramRun result = run("--headless --dt 0.05 --size 32x18 --frames 2400 --auto-continue --mission "
                                  "ss_big_planet_exploration --exit-on-scene hangar --input '" + input.string() +
                                  "' --extra-script '" + script.string() + "' --event-log '" + log.string() + "'");
    const std::string text = readFile(log);
    ASSERT_EQ(result.status, 0) << result.err << text;
    const std::vector<std::string> entries = lines(text);
    const auto count = [&entries](const std::string& shown) { return countContaining(entries, shown); };
    EXPECT_EQ(count("trigger onExplorationContainerCollected"), 3) << text;
    EXPECT_EQ(count("window open CompleteExplorationDialog"), 2) << text;
    // Asked only once all three are aboard, and again 20 s after staying.
    auto at = entries.begin();
    double cancelled = 0.0;
    for (const char* step : {"trigger onExplorationContainerCollected", "trigger onExplorationContainerCollected",
                             "trigger onExplorationContainerCollected", "window open CompleteExplorationDialog",
                             "event string script_exploration_cancel_exit", "window open CompleteExplorationDialog",
                             "event string script_exploration_leave", "trigger onCompleted",
                             "event MissionComplete ss_big_planet_exploration won=1", " scene hangar"}) {
        at = std::find_if(at, entries.end(), [step](const std::string& line) { return line.find(step) != std::string::npos; });
        ASSERT_NE(at, entries.end()) << "no \"" << step << "\" where expected\n" << text;
        const double seconds = stampOf(*at).seconds;
        if (std::string(step).find("cancel_exit") != std::string::npos) cancelled = seconds;
        if (std::string(step) == "window open CompleteExplorationDialog" && cancelled > 0.0) {
            EXPECT_NEAR(seconds, cancelled + 20.0, 0.2) << *at;
        }
    }
    EXPECT_TRUE(has(entries, "containers=3")) << text;
}

// The relay's first battle: the camera's long sweep toward the ship lasts
// its ten seconds (intro "fly_thru"), and once the raiders are gone the
// camera looks at the relay for the outro's four seconds ("entity_lookat")
// before the level ends, where the won outro would take three.
TEST_F(ZorvaMission, TheRelaysFirstBattleSweepsInFromAfarAndEndsLookingAtTheRelay) {
    const fs::path script = dir / "relay.nut";
    std::ofstream(script) << R"(class RaidersDown extends RelayBattleTriggers {
    function onUpdate(dt) {
        base.onUpdate(dt);
        if (time < 1.0) return;
        foreach (name in ["raider_1", "raider_2"]) {
            local raider = zorva.getEntityByName(name);
            if (raider.valid && zorva.getHealthComponentProcessor().has(raider))
                zorva.getHealthComponentProcessor().applyCriticalDamage(raider);
        }
    }
}
foreach (m in g_missions.ss_big_planet)
    if (m.id == "ss_big_planet_battle_1")
        m.triggers = function() { return RaidersDown("OBJ_BIG_PLANET_RELAY", { soft = 600, xp = 40 }); };
)";
    ASSERT_TRUE(seedProfile({"ss_flamy_battle_1"}));
    const fs::path log = dir / "relay.log";
    const ProgramRun result = run("--headless --dt 0.05 --size 32x18 --frames 1200 --auto-continue --mission "
                                  "ss_big_planet_battle_1 --exit-on-scene mission_complete_scene --extra-script '" +
                                  script.string() + "' --event-log '" + log.string() + "'");
    const std::string text = readFile(log);
    ASSERT_EQ(result.status, 0) << result.err << text;
    const std::vector<std::string> entries = lines(text);
    const Stamp started = firstStamp(entries, "trigger onStarted");
    const Stamp introDone = firstStamp(entries, "trigger onIntroCompleted");
    ASSERT_GE(started.frame, 0) << text;
    EXPECT_NEAR(introDone.seconds - started.seconds, 10.0, 0.1) << text;
    const Stamp outro = firstStamp(entries, "trigger getOutro");
    // The results' music starts in the frame after the level ends.
    const Stamp results = firstStamp(entries, "music event:/Music/MissionComplete");
    ASSERT_GE(outro.frame, 0) << text;
    ASSERT_GE(results.frame, 0) << text;
    EXPECT_NEAR(results.seconds - 0.05 - outro.seconds, 4.0, 0.15) << text;
    EXPECT_TRUE(has(entries, "won=1")) << text;
}

// The finale: the camera flies past Daar's flagship for its six seconds
// (intro "entity_flyby"); the convoy, held in the flagship's lee until then
// (the AI event "AI_USE_0_THRUST"), runs for its jump point ("AI_USE_DEFAULT_
// THRUST") and stops there (the script's setThrust); the banner tells of its
// run once the new objective has been announced. The flagship, a plain
// capital ship, loses its four turrets before it can die, and bursts over its
// hull. When the last enemy is gone the script's own camera turns around the
// wreck for five seconds and the level ends at once after it (outro
// "null"); the hangar then plays the finale's music and the save holds the
// mission. The test's script keeps the player's ship whole and brings each
// enemy down in turn.
TEST_F(ZorvaMission, TheFinaleFliesPastTheFlagshipRunsTheConvoyAndEndsOnItsOwnCamera) {
    const fs::path script = dir / "finale.nut";
    std::ofstream(script) << R"(class FinaleUnderFire extends DaarFinaleTriggers {
    next = 26.0;
    logged = 0.0;
    order = null;
    function postInit() {
        base.postInit();
        zorva.getHealthComponentProcessor().setGodMode(zorva.getEntityByName("entity_name_player"), true);
    }
    function onUpdate(dt) {
        base.onUpdate(dt);
        local world = grelt.world();
        local convoyShip = zorva.getEntityByName("daar_convoy");
        if (time >= logged && world.alive(convoyShip)) {
            logged += 1.0;
            zorva.sendString(format("test_convoy %.1f", world.sceneGraph.getWorldPosition(convoyShip).x));
            zorva.sendString(format("test_banners_waiting %d", ui().getInfoQueueSize()));
        }
        if (order == null) order = ["turret_front_left", "turret_front_right", "turret_back_left", "turret_back_right",
                                    "daar_flagship", "escort_1", "escort_2", "daar_convoy"];
        if (time < next || order.len() == 0) return;
        // The convoy last, once its second run has long ended.
        if (order[0] == "daar_convoy" && time < 58.0) return;
        next += 2.0;
        local name = order.remove(0);
        local target = zorva.getEntityByName(name);
        if (!target.valid && zorva.getEntityByName("daar_flagship").valid)
            target = zorva.GetEntityByNameFrom(zorva.getEntityByName("daar_flagship"), name);
        if (!target.valid) return;
        if (name.find("turret") != null) world.destroy(target);
        else zorva.getHealthComponentProcessor().applyCriticalDamage(target);
    }
}
foreach (m in g_missions.ss_daar)
    if (m.id == "ss_daar_battle_14")
        m.triggers = function() { return FinaleUnderFire("OBJ_DAAR_FINALE", { soft = 2500, xp = 150 }); };
)";
    ASSERT_TRUE(seedProfile({"ss_flamy_battle_1", "ss_daar_carrier", "ss_daar_boss"}));
    const fs::path log = dir / "finale.log";
    const ProgramRun result = run("--headless --dt 0.05 --size 32x18 --frames 2400 --auto-continue --mission "
                                  "ss_daar_battle_14 --exit-on-scene hangar --extra-script '" + script.string() +
                                  "' --event-log '" + log.string() + "'");
    const std::string text = readFile(log);
    ASSERT_EQ(result.status, 0) << result.err << text;
    const std::vector<std::string> entries = lines(text);
    const auto first = [&entries](const std::string& shown) { return firstStamp(entries, shown); };

    // The fly-by, then the convoy: still until the intro is done, then
    // running, then stopped at its jump point.
    const Stamp started = first("trigger onStarted");
    const Stamp introDone = first("trigger onIntroCompleted");
    ASSERT_GE(started.frame, 0) << text;
    EXPECT_NEAR(introDone.seconds - started.seconds, 6.4, 0.15) << "six seconds of flight, then the fade\n" << text;
    std::vector<std::pair<double, double>> convoy;  // (seconds, x)
    for (const std::string& line : entries) {
        const std::size_t at = line.find("event string test_convoy ");
        if (at != std::string::npos) convoy.emplace_back(stampOf(line).seconds, std::stod(line.substr(at + 25)));
    }
    ASSERT_GE(convoy.size(), 20u) << text;
    // Its first place, told as the intro ends, is where the world put it.
    EXPECT_NEAR(convoy.front().first, introDone.seconds, 0.1) << text;
    EXPECT_NEAR(convoy.front().second, 20.0, 0.2) << "held in the flagship's lee through the intro\n" << text;
    const auto at = [&convoy](double seconds) {
        for (const auto& sample : convoy) {
            if (sample.first >= seconds) return sample.second;
        }
        return convoy.back().second;
    };
    EXPECT_GT(at(introDone.seconds + 6.0), at(introDone.seconds) + 20.0) << "it runs once the fight starts";
    // Its run is news the banner tells once the new objective has been
    // announced: it waits its turn, and its turn comes.
    std::vector<int> waiting;
    for (const std::string& line : entries) {
        const std::size_t found = line.find("event string test_banners_waiting ");
        if (found != std::string::npos) waiting.push_back(std::stoi(line.substr(found + 34)));
    }
    ASSERT_GE(waiting.size(), 8u) << text;
    EXPECT_EQ(waiting.front(), 1) << "the run's news waits while the objective is announced\n" << text;
    EXPECT_EQ(waiting[7], 0) << "and is told once it is\n" << text;
    EXPECT_NEAR(at(introDone.seconds + 18.0), at(introDone.seconds + 19.0), 0.5) << "and waits at its jump point";

    // The capital ship: four turrets lost, then its burning death.
    const auto turretLost = [](const std::string& line) { return line.find("event Boss_2_TurretDestroyed") != std::string::npos; };
    EXPECT_EQ(std::count_if(entries.begin(), entries.end(), turretLost), 4) << text;
    const auto lastTurret = std::find_if(entries.rbegin(), entries.rend(), turretLost);
    ASSERT_NE(lastTurret, entries.rend()) << text;
    // With the guns silent the convoy runs on, and stops for good.
    const double silent = stampOf(*lastTurret).seconds;
    EXPECT_GT(at(silent + 6.0), at(silent) + 20.0) << "it flees once more";
    EXPECT_NEAR(at(silent + 20.0), at(silent + 21.0), 0.5) << "and stops at its second point";
    const std::string flagship = lastTurret->substr(lastTurret->find("ship=") + 5);
    const Stamp flagshipDies = first("visuals START_DYING " + flagship);
    const Stamp flagshipExplodes = first("visuals EXPLODE " + flagship);
    EXPECT_GT(flagshipDies.frame, stampOf(*lastTurret).frame) << text;
    int hullBursts = 0;
    for (const std::string& line : entries) {
        const int frame = stampOf(line).frame;
        if (frame >= flagshipDies.frame && frame < flagshipExplodes.frame && line.find(" explosion at=") != std::string::npos)
            ++hullBursts;
    }
    EXPECT_GE(hullBursts, 3) << text;

    // The script's own camera after the last enemy, then no outro.
    const auto lastGone = std::find_if(entries.rbegin(), entries.rend(), [](const std::string& line) {
        return line.find("event NpcShipWillBeDestroyed") != std::string::npos;
    });
    ASSERT_NE(lastGone, entries.rend()) << text;
    const Stamp completed = first("trigger onCompleted");
    EXPECT_NEAR(completed.seconds - stampOf(*lastGone).seconds, 5.1, 0.15) << text;
    const Stamp outro = first("trigger getOutro");
    const Stamp ended = first(" scene mission_complete_scene");
    ASSERT_GE(ended.frame, 0) << text;
    EXPECT_LE(ended.frame - outro.frame, 3) << "the null outro ends the level at once\n" << text;
    EXPECT_TRUE(has(entries, "event MissionComplete ss_daar_battle_14 won=1")) << text;
    const auto hangar = firstWith(entries, " scene hangar");
    ASSERT_NE(hangar, entries.end()) << text;
    EXPECT_TRUE(std::any_of(firstWith(entries, " scene mission_complete_scene"), hangar, [](const std::string& line) {
        return line.ends_with("music event:/Music/electric_dream");
    })) << "the finale's music for the hangar after it\n" << text;
    const Json::Value saved = exportedGame();
    bool complete = false;
    for (const Json::Value& id : saved["m_completeMissions"]) complete |= id.asString() == grelt::Id("ss_daar_battle_14").toString();
    EXPECT_TRUE(complete) << saved.toStyledString();
}

// A probe launched with E once the exploration plays bursts 1.5 s later in
// two glow flashes where it flew, and the player has one probe less; a
// player without probes launches nothing.
TEST_F(ZorvaMission, AScanningProbeBurstsInTwoGlowsAndIsUsedUp) {
    const std::string probe = grelt::Id("scanning_probe").toString();
    const fs::path input = dir / "probe.txt";
    std::ofstream(input) << "level+99 key down E\n"
                            "level+100 key up E\n";
    for (const int probes : {2, 0}) {
        SCOPED_TRACE(probes);
        fs::remove_all(dir / "profile");
        Json::Value fields;
        fields["m_playerInventory"]["m_otherItems"]["m_counts"][probe] = probes;
        ASSERT_TRUE(seedProfile({"ss_big_planet_battle_1"}, fields));
        const fs::path log = dir / "probe.log";
        const ProgramRun result = run("--headless --dt 0.05 --size 32x18 --frames 200 --mission ss_big_planet_exploration"
                                      " --input '" + input.string() + "' --event-log '" + log.string() + "'");
        ASSERT_EQ(result.status, 0) << result.err;
        const std::string text = readFile(log);
        std::vector<std::string> glows;
        for (const std::string& line : lines(text)) {
            if (line.find(" glow at=") != std::string::npos) glows.push_back(line);
        }
        Json::Value saved;
        ASSERT_TRUE(exportSavedGame(saved));
        const Json::Value& left = saved["m_playerInventory"]["m_otherItems"]["m_counts"][probe];
        if (probes == 0) {
            EXPECT_TRUE(glows.empty()) << text;
            EXPECT_EQ(left.asInt(), 0) << saved.toStyledString();
            continue;
        }
        ASSERT_EQ(glows.size(), 2u) << text;
        EXPECT_EQ(glows[0], glows[1]) << "one frame, one place";
        // The key went up at 5 s of the level; the probe flies 1.5 s.
        const std::size_t from = glows[0].find(' ') + 1;
        EXPECT_NEAR(std::stod(glows[0].substr(from, glows[0].find(' ', from) - from)), 6.5, 0.06) << text;
        EXPECT_EQ(left.asInt(), probes - 1) << saved.toStyledString();
    }
}

// A pad player carrying scanning probes is shown the pad's radar lesson as
// the exploration starts: queued when its intro ends, shown as it runs.
TEST_F(ZorvaMission, AnExplorationShowsAPadPlayerTheRadarLesson) {
    const fs::path input = dir / "pad.txt";
    std::ofstream(input) << "1 pad connect 0 TestPad\n";
    Json::Value fields;
    fields["m_playerInventory"]["m_otherItems"]["m_counts"][grelt::Id("scanning_probe").toString()] = 2;
    fields["m_playerProgressState"]["gamepadTutorialActionShown"] = true;
    ASSERT_TRUE(seedProfile({"ss_big_planet_battle_1"}, fields));
    const fs::path log = dir / "radar.log";
    const ProgramRun result = run("--headless --dt 0.05 --size 32x18 --frames 160 --mission ss_big_planet_exploration"
                                  " --input '" + input.string() + "' --event-log '" + log.string() + "'");
    ASSERT_EQ(result.status, 0) << result.err;
    const std::string text = readFile(log);
    const std::vector<std::string> entries = lines(text);
    const Stamp introDone = firstStamp(entries, "trigger onIntroCompleted");
    const Stamp lesson = firstStamp(entries, "tutorial TUTORIAL_STAGE_GAMEPAD_RADAR");
    ASSERT_GE(introDone.frame, 0) << text;
    ASSERT_GE(lesson.frame, 0) << text;
    EXPECT_LE(lesson.frame - introDone.frame, 2) << text;
}

// A death-star ray a level script lays along the idle player's course a
// second into the battle, its 80 of length reaching back over the ship, is
// fatal: the ship starts dying within 2 s and the mission is lost. (Laid
// 500 aside, the ship lives on.)
TEST_F(ZorvaMission, ADeathStarRayOnThePlayersCourseIsFatal) {
    const fs::path script = dir / "ray.nut";
    std::ofstream(script) << R"(class RayTriggers extends StoryBattleTriggers {
    ray = null;
    function onUpdate(dt) {
        base.onUpdate(dt);
        if (ray != null || time < 1.0) return;
        local player = zorva.getEntityByName("entity_name_player");
        local graph = grelt.world().sceneGraph;
        local at = graph.getWorldPosition(player);
        local ahead = graph.getWorldDirection(player);
        local params = zorva.DeathStarRayCreationParams();
        params.len = 80;
        params.xSize = 40;
        params.ySize = 40;
        params.partsCount = 2;
        params.initialPos = grelt.vec3(at.x + ahead.x * 20, at.y + ahead.y * 20, at.z + ahead.z * 20);
        ray = zorva.LevelEntitiesFactory.newDeathStarRay(params);
        zorva.sendString("test_ray " + (ray.valid ? "laid" : "none"));
    }
}
g_missions.ss_flamy[0].triggers = function() {
    return RayTriggers("OBJ_FLAMY_OUTPOST", { soft = 250 });
};
)";
    ProgramRun result;
    const std::string log = play("ray", "--size 32x18 --frames 400 --exit-on-scene mission_complete_scene --extra-script '" +
                                            script.string() + "'",
                                 result);
    ASSERT_EQ(result.status, 0) << result.err << log;
    const std::vector<std::string> entries = lines(log);
    const auto laid = std::find_if(entries.begin(), entries.end(),
                                   [](const std::string& line) { return line.ends_with("event string test_ray laid"); });
    ASSERT_NE(laid, entries.end()) << log;
    const auto dies = std::find_if(laid, entries.end(), [](const std::string& line) {
        return line.find(" visuals START_DYING ") != std::string::npos;
    });
    ASSERT_NE(dies, entries.end()) << log;
    EXPECT_TRUE(std::none_of(entries.begin(), laid, [](const std::string& line) {
        return line.find(" visuals START_DYING ") != std::string::npos;
    })) << log;
    EXPECT_LE(std::stoi(*dies) - std::stoi(*laid), 40) << "within 2 s\n" << log;
    EXPECT_TRUE(has(entries, "event MissionComplete ss_flamy_battle_1 won=0")) << log;
}

// The game under memory ceilings, as a small machine or a container gives
// it its memory: one run of the program under `prlimit --as` per ceiling, a
// few runs at a time. Every run ends by itself (within a safety net of a time
// limit), with status 0, 1 or 3, never by a signal; one that ends with status
// 1 has said that memory ran out, and one the game ended for want of memory
// says so in one line and nothing else of memory; any other shows a scene in
// its last frame; and the player's saved game reads back after every run,
// never set aside. What the last frame
// shown offered the player is what the program reports as it ends (the event
// log's "shown" line: the buttons a click could press in it).
// A sanitizer's program reserves terabytes of address space as it starts,
// which no ceiling allows: against one the tests are skipped, and they run
// against the Release game (scripts/test's second pass).
class ZorvaMemoryCeiling : public ZorvaMission {
protected:
    // A safety net only: a run that hangs never ends; one that ends takes a
    // fraction of it even on a slow, busy machine.
    static constexpr std::chrono::minutes kPatience{15};
    static constexpr int kRunsAtOnce = 4;

    // What a run plays, besides the options every run has: its name (for
    // its folder and the messages), its options, its input script, and the
    // X display its window opens on (headless without one).
    struct Play {
        std::string name;
        std::vector<std::string> args;
        std::string input;
        std::string display;
    };

    // The first battle, as a new player meets it, played by the hunting hand
    // until the hangar follows the win.
    static Play firstBattle(const std::string& display = {}) {
        return {"battle",
                {"--frames", "2400", "--mission", "ss_flamy_battle_1", "--auto-continue", "--exit-on-scene", "hangar"},
                "level+0 hunt\n",
                display};
    }
    // The first mission started from the outpost's details on the galaxy
    // map, as a new player starts it (its hint put away first), and played
    // by the hunting hand a while past its story's opening.
    static Play mapMission() {
        return {"map_mission",
                {"--frames", "900", "--scene", "galaxy_map", "--auto-continue"},
                "galaxy_map+1 click hud_global_notification\n"
                "galaxy_map+20 click flamy_outpost\n"
                "galaxy_map+40 click btn_start_mission\n"
                "level+0 hunt\n",
                {}};
    }
    // The hangar, and a click on one of its HUD's buttons as soon as it can
    // be pressed; the run goes on a while after it.
    static Play hangarClick(const std::string& button, const std::string& display = {}) {
        return {button, {"--frames", "300", "--scene", "hangar"}, "hangar+0 click " + button + "\n", display};
    }
    // The daily gift taken in the hangar as soon as the game server's time
    // (at `url`) has come and its button can be pressed.
    static Play dailyGift(const std::string& url) {
        return {"gift",
                {"--frames", "300", "--scene", "hangar", "--server", url},
                "hangar+0 wait btn_gift/notif_icon\nhangar+1 click btn_gift\n",
                {}};
    }

    // What one run under a ceiling came to.
    struct CeilingRun {
        int kilobytes = 0;
        std::string size;
        std::string play;
        bool windowed = false;
        bool started = false;
        bool timedOut = false;
        int status = -1;  // -1: ended by a signal
        double seconds = 0.0;
        std::string err;
        std::vector<std::string> log;  // the event log's lines
        fs::path profile;
        fs::path screenshot;
        std::string lastScene() const { return zorva_test::lastScene(log); }
        std::string label() const {
            char ceiling[32];
            std::snprintf(ceiling, sizeof ceiling, kilobytes % 1024 == 0 ? "%.0f MB" : "%.1f MB", kilobytes / 1024.0);
            return play + " under " + ceiling + " at " + size + (windowed ? " in a window" : "");
        }
        // The buttons of the last frame shown, by id number; none when no
        // frame showed or the program did not say.
        std::vector<std::uint32_t> shownButtons() const {
            std::vector<std::uint32_t> buttons;
            for (const std::string& line : log) {
                std::istringstream fields(line);
                std::string frame, seconds, kind, shownFrame;
                fields >> frame >> seconds >> kind >> shownFrame;
                if (kind != "shown") continue;
                buttons.clear();
                for (std::uint32_t id = 0; fields >> id;) buttons.push_back(id);
            }
            return buttons;
        }
        // The game's own line that it ends for want of memory: at start (the
        // saved game as it was, or kept as start-up saved it on the way), or
        // with not even the main menu fitting (saved at the end or not).
        static bool saysTheGameEnds(const std::string& line) {
            return line == kStartLeftAsItWas ||
                   line == "zorva: there is not enough memory for the game to start; what it saved while starting is kept" ||
                   line == "zorva: the game ran out of memory; there is not enough for the main menu, and the game ends" ||
                   line == "zorva: the game ran out of memory; there is not enough for the main menu, and the game ends "
                           "unsaved (the save before it is kept)";
        }
        static constexpr const char* kStartLeftAsItWas =
            "zorva: there is not enough memory for the game to start; the saved game is left as it was";
        // A line of the game's on memory that ran out (the shell's words on
        // the last frame's picture, which a test option asks for, are not
        // the game's).
        bool speaksOfMemory(const std::string& line) const {
            return line.rfind("zorva: ", 0) == 0 &&
                   (line.find("memory") != std::string::npos || line.find("Cannot allocate") != std::string::npos) &&
                   line.find(screenshot.string()) == std::string::npos;
        }
        bool saysTheSaveIsAsItWas() const {
            const std::vector<std::string> said = lines(err);
            return std::find(said.begin(), said.end(), kStartLeftAsItWas) != said.end();
        }
        bool gameEnded() const {
            const std::vector<std::string> said = lines(err);
            return std::any_of(said.begin(), said.end(), saysTheGameEnds);
        }
        bool showsButton(const char* id) const {
            const std::vector<std::uint32_t> buttons = shownButtons();
            return std::find(buttons.begin(), buttons.end(), static_cast<std::uint32_t>(tb::TBID(id))) != buttons.end();
        }
    };

    // Why the program under test cannot run under a ceiling; empty when it
    // can. Asked for its help with its sanitizers' help turned on, a
    // sanitizer's program lists their options first.
    std::string whyNoCeilings() {
        if (std::system("prlimit --version >/dev/null 2>&1") != 0) return "prlimit (util-linux) is not installed";
        const fs::path said = dir / "help.txt";
        const std::string command = "ASAN_OPTIONS=help=1 TSAN_OPTIONS=help=1 '" + zorvaProgram() + "' --help >/dev/null 2>'" +
                                    said.string() + "'";
        if (std::system(command.c_str()) != 0) return "the program did not answer --help";
        const std::string help = readFile(said);
        if (help.find("AddressSanitizer") != std::string::npos || help.find("ThreadSanitizer") != std::string::npos) {
            return "the program under test is built with a sanitizer, which reserves more address space than any "
                   "ceiling allows (scripts/test runs this suite against the Release game)";
        }
        return {};
    }

    // A profile holding a new game's saved record, as the game keeps one
    // after a first run.
    fs::path newGameProfile() {
        const fs::path profile = dir / "new_game_profile";
        if (fs::exists(profile)) return profile;
        const fs::path document = dir / "new_game.json";
        const std::string bundle = std::string("'") + GRELT_SOURCE_DIR + "'";
        EXPECT_EQ(std::system(("'" + std::string(SAVETOOL_PROGRAM) + "' new " + bundle + " >'" + document.string() + "'").c_str()), 0);
        EXPECT_EQ(std::system(("'" + std::string(SAVETOOL_PROGRAM) + "' import '" + document.string() + "' '" +
                               profile.string() + "' " + bundle + " >/dev/null")
                                  .c_str()),
                  0);
        return profile;
    }

    CeilingRun runUnder(int kilobytes, const std::string& size, const fs::path& seeded, const Play& play) {
        CeilingRun run;
        run.kilobytes = kilobytes;
        run.size = size;
        run.play = play.name;
        run.windowed = !play.display.empty();
        const fs::path folder = dir / ("ceiling_" + play.name + "_" + std::to_string(kilobytes) + "k_" + size +
                                       (run.windowed ? "_window" : ""));
        fs::create_directories(folder);
        run.profile = folder / "profile";
        fs::copy(seeded, run.profile, fs::copy_options::recursive);
        run.screenshot = folder / "last.png";
        const fs::path input = folder / "input.txt";
        std::ofstream(input) << play.input;
        const fs::path log = folder / "events.log";
        const fs::path errors = folder / "stderr.txt";
        std::vector<std::string> args = {
            "prlimit", "--as=" + std::to_string(std::int64_t{kilobytes} << 10), zorvaProgram(), "--render-threads", "2",
            "--bundle", GRELT_SOURCE_DIR, "--profile", run.profile.string(), "--size", size, "--dt", "0.0333333",
            "--input", input.string(), "--event-log", log.string(), "--screenshot", run.screenshot.string()};
        if (!run.windowed) args.push_back("--headless");
        args.insert(args.end(), play.args.begin(), play.args.end());
        std::vector<std::string> environment;
        if (run.windowed) environment.push_back("DISPLAY=" + play.display);
        const ChildProcess::Clock::time_point start = ChildProcess::Clock::now();
        {
            ChildProcess game(args, environment, errors);
            run.started = game.started();
            if (run.started) {
                run.timedOut = !game.drain(start + kPatience);
                // Past its time the run is killed as the process goes.
                if (!run.timedOut) run.status = game.status();
            }
        }
        run.seconds = std::chrono::duration<double>(ChildProcess::Clock::now() - start).count();
        run.err = readFile(errors);
        run.log = lines(readFile(log));
        return run;
    }

    // One run per ceiling, size and play, kRunsAtOnce at a time; in the
    // order asked for.
    struct Ask {
        int kilobytes;
        std::string size;
        Play play;
    };
    std::vector<CeilingRun> runUnder(const std::vector<Ask>& asked) {
        const fs::path seeded = newGameProfile();
        std::vector<CeilingRun> runs(asked.size());
        std::atomic<std::size_t> next{0};
        std::vector<std::thread> workers;
        for (int i = 0; i < kRunsAtOnce; ++i) {
            workers.emplace_back([&] {
                for (std::size_t at; (at = next.fetch_add(1)) < runs.size();) {
                    runs[at] = runUnder(asked[at].kilobytes, asked[at].size, seeded, asked[at].play);
                }
            });
        }
        for (std::thread& worker : workers) worker.join();
        return runs;
    }
    // Ceilings in megabytes, or in kilobytes (kilobytesFrom).
    static std::vector<Ask> ask(const std::vector<int>& ceilings, const std::string& size, const Play& play,
                                int unit = 1024) {
        std::vector<Ask> asked;
        for (const int ceiling : ceilings) asked.push_back({ceiling * unit, size, play});
        return asked;
    }
    static std::vector<int> ceilingsFrom(int from, int to, int step) {
        std::vector<int> ceilings;
        for (int megabytes = from; megabytes <= to; megabytes += step) ceilings.push_back(megabytes);
        return ceilings;
    }
    // Megabytes `from` to `to` in steps of `step` kilobytes, in kilobytes.
    static std::vector<int> kilobytesFrom(int from, int to, int step) {
        std::vector<int> ceilings;
        for (int kilobytes = from * 1024; kilobytes <= to * 1024; kilobytes += step) ceilings.push_back(kilobytes);
        return ceilings;
    }

    // Whether a picture shows something: a tenth of its pixels or more are
    // not black (a frame drawn without its scene is black throughout).
    static bool showsSomething(const fs::path& picture) {
        const auto image = decodePng(picture);
        if (!image || image->levels.empty()) return false;
        const std::vector<std::uint8_t>& bytes = image->levels[0].bytes;
        std::size_t lit = 0;
        for (std::size_t i = 0; i + 3 < bytes.size(); i += 4) {
            if (bytes[i] > 8 || bytes[i + 1] > 8 || bytes[i + 2] > 8) ++lit;
        }
        return lit * 10 >= bytes.size() / 4;
    }

    // What every run under a ceiling comes to, the buttons of its last
    // scene among it; false when the run never ran to an end (the rest of
    // its checks would say nothing more).
    bool expectEndedWell(const CeilingRun& run) {
        EXPECT_TRUE(run.started) << "prlimit did not start";
        EXPECT_FALSE(run.timedOut) << "still running after " << kPatience.count() << " minutes\n" << run.err;
        if (!run.started || run.timedOut) return false;
        EXPECT_NE(run.status, -1) << "ended by a signal\n" << run.err;
        EXPECT_TRUE(run.status == 0 || run.status == 1 || run.status == 3) << run.status << "\n" << run.err;
        const std::vector<std::string> said = lines(run.err);
        const auto ends = std::count_if(said.begin(), said.end(), CeilingRun::saysTheGameEnds);
        EXPECT_LE(ends, 1) << "the end is said in one line\n" << run.err;
        if (ends == 1) {
            // And in that line alone: what ran out on the way to it is not
            // told besides.
            EXPECT_EQ(std::count_if(said.begin(), said.end(),
                                    [&run](const std::string& line) { return run.speaksOfMemory(line); }),
                      1)
                << run.err;
        }
        if (run.err.find("not enough memory for the game to start") != std::string::npos) {
            // A start without memory is that one line: what failed on the
            // way to it is not told besides.
            EXPECT_EQ(run.err.find("zorva: the game ran out of memory"), std::string::npos) << run.err;
        }
        if (run.status == 1) {
            // Ended for want of memory, and said so.
            EXPECT_TRUE(std::any_of(said.begin(), said.end(),
                                    [](const std::string& line) {
                                        return line.rfind("zorva: ", 0) == 0 && line.find("memory") != std::string::npos;
                                    }))
                << run.err;
        } else if (run.status != -1) {
            EXPECT_FALSE(run.lastScene().empty()) << run.err;
            EXPECT_TRUE(showsSomething(run.screenshot)) << "the last frame shows no scene\n" << run.err;
        }
        expectButtonsOfItsLastScene(run);
        Json::Value saved;
        EXPECT_TRUE(exportSavedGame(saved, run.profile)) << "the saved game does not read back\n" << run.err;
        EXPECT_FALSE(fs::exists(run.profile / "defaults/k6f7277655f612e756e7265616461626c65.rec"))
            << "the saved game was set aside\n" << run.err;
        return run.status != -1;
    }

    // A run that ended on the main menu, given back for want of memory,
    // shows it with its buttons, never its backdrop alone; one that ended
    // in the hangar it played in, its HUD (a battle's run ends as the hangar
    // comes, before its HUD has slid in), or the gift's reward window over
    // it with its collect button.
    static void expectButtonsOfItsLastScene(const CeilingRun& run) {
        // A run the game ended itself has said so in its one line instead.
        if (run.status == -1 || run.gameEnded()) return;
        if (run.lastScene() == "main_menu") {
            EXPECT_TRUE(run.showsButton("btn_options") && run.showsButton("btn_new_game"))
                << "the menu's last frame has nothing to press\n" << run.err;
        } else if (run.lastScene() == "hangar" && run.play != "battle") {
            EXPECT_TRUE(run.showsButton("btn_quests") || (run.play == "gift" && run.showsButton("btn_collect")))
                << "the hangar's last frame has nothing to press\n" << run.err;
        }
    }

    static void tabulate(const std::vector<CeilingRun>& runs, const char* property) {
        std::string table;
        for (const CeilingRun& run : runs) {
            char row[200];
            std::snprintf(row, sizeof row, "%-40s status %2d, %6.1f s, last scene %s, %zu buttons shown\n",
                          run.label().c_str(), run.status, run.seconds,
                          run.lastScene().empty() ? "none" : run.lastScene().c_str(), run.shownButtons().size());
            table += row;
        }
        std::printf("%s", table.c_str());
        ::testing::Test::RecordProperty(property, table);
    }
};

// The first battle from where not even the engine starts to where the battle
// is won as without a ceiling. A run that decided the win, whatever ended
// it, has the won mission, its experience and its credits in the record; one
// that did not has none of them: the win is paid once or not at all, never
// in part or twice (the level applies its outcome again as it goes, when the
// first try ran out of memory). A level that ran out gives way to the main
// menu with its buttons. Where there is room the battle is won and the
// hangar follows.
TEST_F(ZorvaMemoryCeiling, TheFirstBattleUnderEveryCeilingEndsWellAndKeepsTheSavedGame) {
    if (const std::string why = whyNoCeilings(); !why.empty()) GTEST_SKIP() << why;
    std::vector<int> ceilings = {100, 110, 120, 130};
    for (int megabytes = 140; megabytes <= 330; megabytes += 5) ceilings.push_back(megabytes);
    for (int megabytes = 340; megabytes <= 600; megabytes += 20) ceilings.push_back(megabytes);
    // Small frames keep the many runs quick; at the game's own size, where
    // its frames and the last one's picture take their room too, a few
    // runs across the ceilings where the battle no longer fits whole; and at
    // the smallest window's, half a megabyte apart, across the ceilings
    // where the level starts, is won and runs out about as it is won.
    std::vector<Ask> asked = ask(ceilings, "320x180", firstBattle());
    for (const Ask& big : ask(ceilingsFrom(150, 250, 10), "1280x720", firstBattle())) asked.push_back(big);
    for (const Ask& close : ask(kilobytesFrom(150, 175, 512), "640x360", firstBattle(), 1)) asked.push_back(close);
    const std::vector<CeilingRun> runs = runUnder(asked);

    for (const CeilingRun& run : runs) {
        SCOPED_TRACE(run.label());
        if (!expectEndedWell(run)) continue;
        const bool won = has(run.log, " event MissionComplete ss_flamy_battle_1 won=1 ");
        Json::Value saved;
        ASSERT_TRUE(exportSavedGame(saved, run.profile));
        const bool paid = saved["m_softCurrency"].asInt64() != 0;
        if (won || paid) {
            // The win was decided: it is in the record whatever came after,
            // once.
            EXPECT_TRUE(won) << "paid for a win never decided\n" << run.err;
            EXPECT_EQ(saved["m_completeMissions"].size(), 1u) << saved.toStyledString() << run.err;
            EXPECT_EQ(saved["m_level"]["m_experience"].asInt(), 120) << run.err;
            EXPECT_EQ(saved["m_softCurrency"].asInt64(), 750) << run.err;
        } else {
            EXPECT_EQ(saved["m_completeMissions"].size(), 0u) << saved.toStyledString() << run.err;
            EXPECT_EQ(saved["m_level"]["m_experience"].asInt(), 0) << run.err;
        }
        if (run.kilobytes >= 500 * 1024) {
            EXPECT_EQ(run.status, 0) << run.err;
            EXPECT_EQ(run.lastScene(), "hangar") << "the battle is won where there is room\n" << run.err;
        }
    }
    tabulate(runs, "runs");
}

// The daily gift taken in the hangar, with the game server's time, under the
// ceilings where the hangar comes and goes at the smallest window's size: a
// gift is on disk whole (its credits, its loot boxes and its day together)
// or not at all, and a run that saved it never says the saved game was left
// as it was. Where there is room it is taken. A suite of its own, which runs
// beside the other ceilings'.
class ZorvaDailyGiftUnderMemoryCeilings : public ZorvaMemoryCeiling {};

TEST_F(ZorvaDailyGiftUnderMemoryCeilings, TheGiftIsOnDiskWholeOrNotAtAll) {
    if (const std::string why = whyNoCeilings(); !why.empty()) GTEST_SKIP() << why;
    // A day on which a new game's gift is due.
    zorva::gameserver::LoopbackGameServer server(zorva::ServerAccessor::defaultSettings().signingKey,
                                                 zorva::kLoginTokenIssuer);
    ASSERT_GT(server.port(), 0);
    server.setNow("2024-03-05T12:00:00Z");
    std::vector<int> ceilings = ceilingsFrom(145, 175, 1);
    ceilings.push_back(215);
    const std::vector<CeilingRun> runs = runUnder(ask(ceilings, "640x360", dailyGift(server.url())));

    const std::string boxes = std::to_string(grelt::Id("loot_box_1").getId());
    for (const CeilingRun& run : runs) {
        SCOPED_TRACE(run.label());
        if (!expectEndedWell(run)) continue;
        Json::Value saved;
        ASSERT_TRUE(exportSavedGame(saved, run.profile));
        const std::int64_t credits = saved["m_softCurrency"].asInt64();
        const int boxesHeld = saved["m_playerInventory"]["m_otherItems"]["m_counts"].get(boxes, 0).asInt();
        const bool stamped = saved["m_dailyBonus"].isMember("m_timepoint");
        if (credits == 0 && boxesHeld == 0 && !stamped) continue;
        // Whole: credits and boxes of one band (2,000 to 3,000 with 10 to 20
        // boxes, or 4,000 to 5,000 with 20 to 30), and the day stamped.
        const bool rich = credits >= 4000;
        EXPECT_TRUE(rich ? credits <= 5000 : credits >= 2000 && credits <= 3000) << credits << "\n" << run.err;
        EXPECT_TRUE(rich ? boxesHeld >= 20 && boxesHeld <= 30 : boxesHeld >= 10 && boxesHeld <= 20)
            << boxesHeld << "\n" << run.err;
        EXPECT_TRUE(stamped) << saved["m_dailyBonus"].toStyledString() << run.err;
        EXPECT_FALSE(run.saysTheSaveIsAsItWas()) << "the gift was saved\n" << run.err;
    }
    const auto roomy =
        std::find_if(runs.begin(), runs.end(), [](const CeilingRun& run) { return run.kilobytes == 215 * 1024; });
    ASSERT_NE(roomy, runs.end());
    Json::Value taken;
    ASSERT_TRUE(exportSavedGame(taken, roomy->profile));
    EXPECT_TRUE(taken["m_dailyBonus"].isMember("m_timepoint")) << "taken where there is room\n" << roomy->err;
    tabulate(runs, "runs");
}

// A mission started from a location's details on the galaxy map, under the
// ceilings where its level's files come and go: a file that could not load
// for want of memory is told so, never as a file that does not decode, and
// the level does not play on without it (no grey sky): it ends, back to the
// main menu, with its one line, or, where the menu does not fit after it,
// the game ends with its own.
TEST_F(ZorvaMemoryCeiling, AMissionFromTheGalaxyMapNeverPlaysWithoutAFileMemoryKeptFromIt) {
    if (const std::string why = whyNoCeilings(); !why.empty()) GTEST_SKIP() << why;
    const std::vector<CeilingRun> runs = runUnder(ask(ceilingsFrom(156, 184, 1), "640x360", mapMission()));
    for (const CeilingRun& run : runs) {
        SCOPED_TRACE(run.label());
        if (run.started && !run.timedOut && run.status == 4) {  // a click found nothing to press
            // The outpost's click was dropped for want of memory, and said
            // so: its details never opened, and the script's next click
            // found nothing to press.
            EXPECT_TRUE(run.err.find("; the input was dropped") != std::string::npos ||
                        run.err.find("; the frame was dropped") != std::string::npos)
                << run.err;
            Json::Value saved;
            EXPECT_TRUE(exportSavedGame(saved, run.profile)) << "the saved game does not read back\n" << run.err;
            continue;
        }
        if (!expectEndedWell(run)) continue;
        bool fileLeftOut = false;
        for (const std::string& line : lines(run.err)) {
            if (line.rfind("ResourceManager: ", 0) != 0 || line.find(" not loaded: ") == std::string::npos) continue;
            fileLeftOut = true;
            EXPECT_NE(line.find(": out of memory"), std::string::npos) << line;
            EXPECT_EQ(line.find("does not decode"), std::string::npos) << line;
        }
        if (fileLeftOut && run.lastScene() == "level") {
            // The level ends with its line, or, where not even the menu
            // after it fits, the game does with its one.
            const bool levelEnded = run.err.find("zorva: the game ran out of memory; the level ends") != std::string::npos;
            const bool gameEnded = run.status == 1 && run.err.find(", and the game ends") != std::string::npos;
            EXPECT_TRUE(levelEnded || gameEnded) << "the level played on without a file\n" << run.err;
        }
    }
    tabulate(runs, "runs");
}

// The hangar's screens opened with a click (the shop, the inventory, the
// quests, the ships view) under the ceilings where the hangar and the menu
// come and go, small and headless and at the game's own size in a window:
// a screen that cannot open for want of memory leaves the hangar as it was,
// its buttons shown, and says so; a hangar that then cannot be drawn gives
// way to the main menu, or the run ends with its one line. The first battle
// played in a window across the same ceilings: a level that runs out gives
// way to the main menu with its buttons. Where there is room each screen
// opens.
TEST_F(ZorvaMemoryCeiling, TheHangarsScreensAndALevelsEndUnderEveryCeilingLeaveButtonsToPress) {
    if (const std::string why = whyNoCeilings(); !why.empty()) GTEST_SKIP() << why;
    const VirtualDisplay screen(dir / "xvfb.txt", "1920x1080x24", kPatience);
    ASSERT_FALSE(screen.name().empty()) << "Xvfb did not start: " << readFile(dir / "xvfb.txt");
    std::vector<int> small = ceilingsFrom(140, 160, 1);
    for (const int megabytes : ceilingsFrom(165, 215, 5)) small.push_back(megabytes);
    const std::vector<int> big = ceilingsFrom(150, 215, 5);
    std::vector<Ask> asked;
    for (const char* button : {"btn_shop", "btn_inventory", "btn_quests", "btn_ships"}) {
        for (const Ask& run : ask(small, "320x180", hangarClick(button))) asked.push_back(run);
        for (const Ask& run : ask(big, "1280x720", hangarClick(button, screen.name()))) asked.push_back(run);
    }
    for (const Ask& run : ask(big, "1280x720", firstBattle(screen.name()))) asked.push_back(run);
    const std::vector<CeilingRun> runs = runUnder(asked);

    for (const CeilingRun& run : runs) {
        SCOPED_TRACE(run.label());
        if (!expectEndedWell(run)) continue;
        const bool screenShown = has(run.log, " event UiFullScreenWindowShown");
        if (run.play != "battle" && run.lastScene() == "hangar" && !screenShown) {
            // Not opened: the hangar as it was, said once.
            EXPECT_TRUE(run.status == 1 || run.err.find("zorva: the game ran out of memory; the input was dropped") !=
                                               std::string::npos ||
                        run.err.find("zorva: the game ran out of memory; the frame was dropped") != std::string::npos)
                << "the screen did not open, and nothing said why\n" << run.err;
        }
        if (run.kilobytes == 215 * 1024 && run.play != "battle") {
            EXPECT_EQ(run.status, 0) << run.err;
            EXPECT_TRUE(screenShown) << "the screen opens where there is room\n" << run.err;
        }
    }
    tabulate(runs, "runs");
}


} // namespace

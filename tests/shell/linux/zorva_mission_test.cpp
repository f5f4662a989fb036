// The mission runner: the program plays a mission of the game data headless,
// with fixed frame times, and writes what happened to its event log.

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <json/reader.h>
#include <json/value.h>

#include "engine/core/Id.h"
#include "tests/shell/linux/ZorvaProgram.h"

namespace {

namespace fs = std::filesystem;
using namespace zorva_test;

class ZorvaMission : public ZorvaProgramTest {
protected:
    // One run of the first battle in a profile past it (the ship can be
    // lost, and the battle starts without the story's introduction); the
    // event log's text.
    std::string play(const std::string& name, const std::string& args, ProgramRun& result,
                     bool pastTheFirstBattle = true) {
        const fs::path log = dir / (name + ".log");
        fs::remove_all(dir / "profile");
        EXPECT_TRUE(seedProfile(pastTheFirstBattle ? std::vector<std::string>{"ss_flamy_battle_1"}
                                                   : std::vector<std::string>{}));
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
    static bool has(const std::vector<std::string>& log, const std::string& text) {
        return std::any_of(log.begin(), log.end(),
                           [&text](const std::string& line) { return line.find(text) != std::string::npos; });
    }
};

TEST_F(ZorvaMission, TheRaidersWearAnIdlePlayerDownAndTwoRunsLogTheSame) {
    // The raiders' aim, and so the shield hits on the player, draw from the
    // engine's random numbers, as the player camera's shakes do: how often
    // they hit follows everything the level does. In 4200 frames they land
    // a handful.
    ProgramRun first;
    const std::string log = play("first", "--size 32x18 --frames 4200", first);
    ASSERT_EQ(first.status, 0) << first.err;
    const std::vector<std::string> entries = lines(log);
    ASSERT_FALSE(entries.empty());
    EXPECT_TRUE(has(entries, " scene level")) << log;
    EXPECT_TRUE(has(entries, "analytics mission_started id=ss_flamy_battle_1 kind=MAIN replaying=0 type=BATTLE"));

    // The ship whose shields go down never fired: the player, who sat idle.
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
    EXPECT_EQ(play("second", "--size 32x18 --frames 4200", second), log) << "the same options, the same log";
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

// The raiders' guns made lasers by a script: 26 s into the battle the first
// one fires at the idle player, its red beam drawn from the raider to the
// ship.
TEST_F(ZorvaMission, ARaidersLaserShowsItsBeam) {
    const fs::path script = dir / "lasers.nut";
    std::ofstream(script) << "g_weaponData.pixel_gun = g_weaponData.laser_red;\n";
    const fs::path input = dir / "shot.txt";
    std::ofstream(input) << "level+524 key up F12\n";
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

    const fs::path exported = dir / "exported.json";
    ASSERT_EQ(std::system((std::string("'") + SAVETOOL_PROGRAM + "' export '" + (dir / "profile").string() + "' '" +
                           GRELT_SOURCE_DIR + "' >'" + exported.string() + "'")
                              .c_str()),
              0);
    Json::Value saved;
    std::istringstream text(readFile(exported));
    std::string errors;
    ASSERT_TRUE(Json::parseFromStream(Json::CharReaderBuilder(), text, &saved, &errors)) << errors;
    EXPECT_EQ(saved["m_softCurrency"].asInt(), 4321) << "the player's own save, not a new game";
    Json::Value expected(Json::arrayValue);
    expected.append(0);
    expected.append(2);
    EXPECT_EQ(saved["m_explorationState"][exploration], expected) << readFile(exported);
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
    const auto at = [&entries](const std::string& text) {
        return std::find_if(entries.begin(), entries.end(),
                            [&text](const std::string& line) { return line.find(text) != std::string::npos; });
    };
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
    struct Case {
        const char* mission;
        int frames;
        const char* options;
        const char* golden;
    };
    for (const Case& c : {Case{"ss_flamy_battle_1", 80, "", "battle_hud_320x180.png"},
                          Case{"ss_flamy_mining", 110, " --auto-continue", "mining_hud_320x180.png"}}) {
        fs::remove_all(dir / "profile");
        // A battle past the story's introduction, which would cover it.
        if (std::string(c.mission) != "ss_flamy_mining") ASSERT_TRUE(seedProfile({}));
        const fs::path shot = dir / "shot.png";
        const ProgramRun result = run(std::string("--headless --dt 0.05 --size 320x180 --mission ") + c.mission +
                                      " --frames " + std::to_string(c.frames) + c.options + " --screenshot '" +
                                      shot.string() + "'");
        ASSERT_EQ(result.status, 0) << result.err;
        expectMatchesGolden(shot, c.golden);
    }
}

TEST_F(ZorvaMission, TheBossesOfTheRelayFightFromTheirFirstSecond) {
    struct Case {
        const char* mission;
        // What the log must show within the run's two seconds.
        const char* shown;
    };
    for (const Case& c : {Case{"ss_big_planet_revada", "event string script_boss2_request_support"},
                          Case{"ss_big_planet_catseye", "event SimpleEvent 21"}}) {
        SCOPED_TRACE(c.mission);
        fs::remove_all(dir / "profile");
        // Past the story's introduction, which would hold the level.
        ASSERT_TRUE(seedProfile({}));
        const fs::path log = dir / "boss.log";
        const ProgramRun result = run(std::string("--headless --dt 0.05 --size 32x18 --frames 45 --mission ") +
                                      c.mission + " --event-log '" + log.string() + "'");
        ASSERT_EQ(result.status, 0) << result.err;
        const std::vector<std::string> entries = lines(readFile(log));
        EXPECT_TRUE(has(entries, std::string("analytics mission_started id=") + c.mission));
        EXPECT_TRUE(has(entries, c.shown));
    }
}

// The Revada's mission played with its weapons shot off one every 3 s,
// then the boss itself, its escort and the fighters that came to help.
TEST_F(ZorvaMission, TheRevadaFallsInTwoStepsAndItsSupportComesWhenCalled) {
    const fs::path script = dir / "weapon_by_weapon.nut";
    std::ofstream(script) << R"(// Every 3 s one of the Revada's weapons goes: first a shot at the boss
// while its turrets stand, then the four turrets (their entities gone),
// then the boss, its escort and the fighters that came to help.
class WeaponByWeapon extends RelayBossTriggers {
    next = 3.0;
    order = ["boss_revada", "revada_turret_1", "revada_turret_2", "revada_turret_3", "revada_turret_4",
             "boss_revada", "transport_1", "relay_defender"];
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
        local turret = name.find("turret") != null;
        local target = turret ? zorva.GetEntityByNameFrom(zorva.getEntityByName("boss_revada"), name)
                              : zorva.getEntityByName(name);
        if (!target.valid) return;
        if (turret) grelt.world().destroy(target);
        else health.applyCriticalDamage(target);
    }
}
foreach (mission in g_missions.ss_big_planet)
    if (mission.id == "ss_big_planet_revada")
        mission.triggers = function() { return WeaponByWeapon("OBJ_BIG_PLANET_RELAY", { soft = 900, xp = 60 }, grelt.vec3(0, 0, -140)); };
)";
    fs::remove_all(dir / "profile");
    ASSERT_TRUE(seedProfile({"ss_big_planet_battle_1"}));
    const fs::path log = dir / "revada.log";
    const ProgramRun result = run("--headless --dt 0.05 --size 32x18 --frames 1200 --auto-continue "
                                  "--mission ss_big_planet_revada --exit-on-scene hangar --extra-script '" +
                                  script.string() + "' --event-log '" + log.string() + "'");
    ASSERT_EQ(result.status, 0) << result.err << "the run reaches the hangar";
    const std::vector<std::string> entries = lines(readFile(log));
    const auto count = [&entries](const std::string& text) {
        return std::count_if(entries.begin(), entries.end(),
                             [&text](const std::string& line) { return line.ends_with(text); });
    };
    EXPECT_EQ(count("event string script_boss2_request_support"), 3) << "at 4, 2 and 1 turrets left";
    EXPECT_EQ(count("event string script_boss2_turret_destroyed"), 4);
    EXPECT_TRUE(has(entries, "analytics mission_completed id=ss_big_planet_revada"));
    EXPECT_TRUE(has(entries, " won=1"));

    // The shot at the boss while its turrets stand kills nothing; the one
    // after the last turret went does.
    const auto allGone = std::find_if(entries.begin(), entries.end(), [](const std::string& line) {
        return line.ends_with("event string script_boss2_all_turrets_destroyed");
    });
    ASSERT_NE(allGone, entries.end());
    const auto dying = [](const std::string& line) { return line.find(" visuals START_DYING ") != std::string::npos; };
    EXPECT_TRUE(std::none_of(entries.begin(), allGone, dying));
    EXPECT_TRUE(std::any_of(allGone, entries.end(), dying));

    // Each request brought two fighters, still flying when the boss and
    // its escort were gone.
    EXPECT_TRUE(has(entries, "event string test_support 6"));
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

} // namespace

TEST_F(ZorvaMission, TheExplorationsScriptFindsEveryContainerItPlaces) {
    // The exploration's script places its containers through the level's
    // factory from an entity file the mission must have loaded.
    ASSERT_TRUE(seedProfile({"ss_big_planet_battle_1"}));
    const ProgramRun result = run("--headless --dt 0.05 --size 16x16 --frames 10 --mission ss_big_planet_exploration");
    ASSERT_EQ(result.status, 0) << result.err;
    EXPECT_EQ(result.err.find("no exploration container"), std::string::npos) << result.err;
}

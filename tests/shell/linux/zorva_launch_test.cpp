// The launch road in the running program: past the splash with a tap, the
// menu's new game by a scripted click, a start straight on a named scene,
// a click on a widget that never shows, and the galaxy map's road into a
// mission.

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "tests/shell/linux/ZorvaProgram.h"

namespace {

namespace fs = std::filesystem;
using namespace zorva_test;

class ZorvaLaunch : public ZorvaProgramTest {
protected:
    // The frame number a log line starts with.
    static long long frameOf(const std::string& line) { return std::stoll(line.substr(0, line.find(' '))); }
    static std::vector<std::string> matching(const std::vector<std::string>& entries, const std::string& text) {
        std::vector<std::string> found;
        std::copy_if(entries.begin(), entries.end(), std::back_inserter(found),
                     [&text](const std::string& line) { return line.find(text) != std::string::npos; });
        return found;
    }
};

TEST_F(ZorvaLaunch, ATapPastTheSplashThenNewGameStartsTheFirstBattleOnce) {
    // 30 frames a second: the second splash screen comes at frame 90, and
    // the click waits for the menu's button to take input.
    const fs::path input = dir / "launch.txt";
    std::ofstream(input) << "120 touch began 1 160 90\n"
                            "121 touch ended 1 160 90\n"
                            "122 click btn_new_game\n";
    const fs::path log = dir / "launch.log";
    const ProgramRun result = run("--headless --size 320x180 --dt 0.0333 --frames 400 --trace --input '" +
                                  input.string() + "' --event-log '" + log.string() + "'");
    ASSERT_EQ(result.status, 0) << result.err;
    const std::vector<std::string> entries = lines(readFile(log));

    const auto sounds = matching(entries, " sound event:/CommonSounds/");
    ASSERT_EQ(sounds.size(), 2u) << readFile(log);
    EXPECT_NE(sounds[0].find("mission_start"), std::string::npos);
    EXPECT_NE(sounds[1].find("popup_closed"), std::string::npos);
    EXPECT_EQ(frameOf(sounds[0]), 121) << "the tap ends the splash";
    const auto menuOpened = matching(entries, " window open MainMenuUI");
    const auto menuClosed = matching(entries, " window close MainMenuUI");
    ASSERT_EQ(menuOpened.size(), 1u);
    ASSERT_EQ(menuClosed.size(), 1u) << "the menu goes with its scene";
    EXPECT_LT(frameOf(menuOpened[0]), frameOf(menuClosed[0]));
    // The end of the run saves the game, once.
    EXPECT_EQ(matching(entries, " save orwe_a").size(), 1u);

    const auto levels = matching(entries, " scene level");
    ASSERT_EQ(levels.size(), 1u) << readFile(log);
    EXPECT_EQ(matching(entries, "event MissionStarted ss_flamy_battle_1").size(), 1u);

    // The frame the click went in: the one drawn right after its trace line.
    const std::vector<std::string> out = lines(result.out);
    const auto click = std::find(out.begin(), out.end(), "click btn_new_game");
    ASSERT_NE(click, out.end()) << result.out;
    const auto drawn = std::find_if(click, out.end(), [](const std::string& line) { return line.rfind("frame ", 0) == 0; });
    ASSERT_NE(drawn, out.end());
    const long long clickFrame = std::stoll(drawn->substr(6));
    // A second's fade to black, then the level behind the loading screen.
    EXPECT_GE(frameOf(levels[0]) - clickFrame, 30);
    EXPECT_LE(frameOf(levels[0]) - clickFrame, 40);
}

TEST_F(ZorvaLaunch, SceneStartsOnTheAssetDownloadAndAnUnknownOneIsRefused) {
    const fs::path log = dir / "scene.log";
    const ProgramRun result =
        run("--headless --size 64x36 --frames 10 --scene asset_loading_scene --event-log '" + log.string() + "'");
    ASSERT_EQ(result.status, 0) << result.err;
    const std::vector<std::string> entries = lines(readFile(log));
    EXPECT_EQ(matching(entries, " scene ").size(), 1u);
    EXPECT_EQ(matching(entries, " scene asset_loading_scene").size(), 1u) << readFile(log);

    const ProgramRun unknown = run("--headless --size 64x36 --frames 10 --scene nowhere");
    EXPECT_EQ(unknown.status, 2);
    ASSERT_EQ(gameLines(unknown.err).size(), 1u) << unknown.err;
    EXPECT_NE(unknown.err.find("nowhere"), std::string::npos);
}

TEST_F(ZorvaLaunch, AClickOnAWidgetThatNeverShowsFailsTheRunNamingIt) {
    // A wait for one fails alike; a path names a widget inside another.
    for (const char* line : {"0 click btn_nowhere", "0 wait btn_resume/btn_nowhere"}) {
        SCOPED_TRACE(line);
        const fs::path input = dir / "click.txt";
        std::ofstream(input) << line << "\n";
        const ProgramRun result =
            run("--headless --size 64x36 --dt 0.05 --frames 700 --scene main_menu --input '" + input.string() + "'");
        EXPECT_EQ(result.status, 4);
        const std::vector<std::string> said = lines(result.err);
        ASSERT_FALSE(said.empty());
        EXPECT_NE(said.back().find("btn_nowhere"), std::string::npos) << result.err;
    }
}

// A button under a window is not pressed through it: the click waits for
// what lies over it to go, and fails, naming it, when nothing does.
TEST_F(ZorvaLaunch, AClickOnAWidgetUnderAWindowWaitsForItAndFailsWhenItStays) {
    const fs::path input = dir / "covered.txt";
    std::ofstream(input) << "0 click btn_new_game\n";
    const fs::path log = dir / "covered.log";
    const ProgramRun result = run("--headless --size 320x180 --dt 0.05 --frames 800 --show-window confirmation --input '" +
                                  input.string() + "' --event-log '" + log.string() + "'");
    EXPECT_EQ(result.status, 4) << readFile(log);
    const std::vector<std::string> said = lines(result.err);
    ASSERT_FALSE(said.empty());
    EXPECT_NE(said.back().find("btn_new_game"), std::string::npos) << result.err;
    EXPECT_EQ(readFile(log).find("event UiDefaultWindowDied"), std::string::npos) << "nothing closed the popup\n"
                                                                                   << readFile(log);
}

// The road into a mission from the galaxy map: the outpost's label opens
// the location details (drawn as the golden image shows, after the fly-in),
// and its start button launches the mission at the next update.
// A new player's galaxy map opens with its hint, which a tap puts away;
// then the outpost's label opens its details and the start button leads
// into the level.
TEST_F(ZorvaLaunch, TheGalaxyMapsOutpostLabelAndStartButtonLeadIntoTheLevel) {
    const fs::path details = dir / "details.txt";
    std::ofstream(details) << "galaxy_map+1 click hud_global_notification\n"
                              "galaxy_map+20 click flamy_outpost\n";
    const fs::path shot = dir / "galaxy_map.png";
    const ProgramRun drawn = run("--headless --size 320x180 --dt 0.05 --scene galaxy_map --frames 40 --input '" +
                                 details.string() + "' --screenshot '" + shot.string() + "'");
    ASSERT_EQ(drawn.status, 0) << drawn.err;
    expectMatchesGolden(shot, "galaxy_map_320x180.png");

    fs::remove_all(dir / "profile");
    const fs::path road = dir / "road.txt";
    std::ofstream(road) << "galaxy_map+1 click hud_global_notification\n"
                           "galaxy_map+20 click flamy_outpost\n"
                           "galaxy_map+40 click btn_start_mission\n";
    const fs::path log = dir / "road.log";
    const ProgramRun result = run("--headless --size 320x180 --dt 0.05 --scene galaxy_map --frames 200 --exit-on-scene level "
                                  "--input '" + road.string() + "' --event-log '" + log.string() + "'");
    ASSERT_EQ(result.status, 0) << result.err;
    const std::vector<std::string> entries = lines(readFile(log));
    const auto opened = matching(entries, " window open LocationDetailsWindow");
    const auto started = matching(entries, " sound event:/CommonSounds/mission_start");
    const auto launched = matching(entries, " event MissionStarted ss_flamy_battle_1");
    const auto level = matching(entries, " scene level");
    ASSERT_EQ(opened.size(), 1u) << readFile(log);
    ASSERT_EQ(started.size(), 1u) << readFile(log);
    ASSERT_EQ(launched.size(), 1u) << readFile(log);
    ASSERT_EQ(level.size(), 1u) << readFile(log);
    EXPECT_LT(frameOf(opened[0]), frameOf(started[0]));
    EXPECT_EQ(frameOf(launched[0]), frameOf(started[0]) + 1) << "the next update, not the click";
    EXPECT_LE(frameOf(launched[0]), frameOf(level[0]));
}

// The hangar: the ship on its pad under the HUD (drawn as the golden image
// shows once the HUD's intro is over); offline the daily gift asks for the
// connection, and the play button leads to the galaxy map.
TEST_F(ZorvaLaunch, TheHangarShowsTheShipAndItsHudAndPlayLeadsToTheGalaxyMap) {
    const fs::path shot = dir / "hangar.png";
    const ProgramRun drawn = run("--headless --size 320x180 --dt 0.05 --scene hangar --frames 40 --screenshot '" +
                                 shot.string() + "'");
    ASSERT_EQ(drawn.status, 0) << drawn.err;
    expectMatchesGolden(shot, "hangar_320x180.png");

    fs::remove_all(dir / "profile");
    const fs::path road = dir / "hangar.txt";
    std::ofstream(road) << "hangar+30 click btn_gift\n"
                           "hangar+60 click btn_ok\n"
                           "hangar+80 click btn_play\n";
    const fs::path log = dir / "hangar.log";
    const ProgramRun result = run("--headless --size 320x180 --dt 0.05 --scene hangar --frames 300 --exit-on-scene galaxy_map "
                                  "--input '" + road.string() + "' --event-log '" + log.string() + "'");
    ASSERT_EQ(result.status, 0) << result.err << readFile(log);
    const std::vector<std::string> entries = lines(readFile(log));
    const auto saves = matching(entries, " save orwe_a");
    const auto hangar = matching(entries, " scene hangar");
    const auto asked = matching(entries, " window open InformationPopup");
    const auto map = matching(entries, " scene galaxy_map");
    ASSERT_FALSE(saves.empty()) << readFile(log);
    ASSERT_EQ(hangar.size(), 1u) << readFile(log);
    ASSERT_EQ(asked.size(), 1u) << readFile(log);
    ASSERT_EQ(map.size(), 1u) << readFile(log);
    const long long play = frameOf(hangar[0]) + 80;  // the script's click on btn_play
    EXPECT_LT(frameOf(asked[0]), play);
    EXPECT_LT(play, frameOf(map[0])) << "a later frame, not the click's";
}

// Travel between systems in the running program: from the hangar's play
// button through the jumpgate to the galaxy map, then the unlocked system's
// label and the travel button. The map with its locked systems is drawn as
// its golden image shows.
TEST_F(ZorvaLaunch, TheJumpgateAndTheTravelWindowTakeThePlayerToAnUnlockedSystem) {
    Json::Value unlocked(Json::arrayValue);
    unlocked.append(grelt::Id("ss_flamy").toString());
    unlocked.append(grelt::Id("ss_big_planet").toString());
    Json::Value fields(Json::objectValue);
    fields["m_unlockedSolarSystems"] = unlocked;
    // Past the galaxy map's hints, which would take the first taps.
    mergeInto(fields, wholeTutorialShown());
    ASSERT_TRUE(seedProfile({"ss_flamy_battle_1"}, fields));

    const fs::path mapInput = dir / "map.txt";
    std::ofstream(mapInput) << "galaxy_map+20 click jumpgate\n";
    const fs::path shot = dir / "galaxy_map_view.png";
    const ProgramRun drawn = run("--headless --size 320x180 --dt 0.05 --scene galaxy_map --frames 90 --input '" +
                                 mapInput.string() + "' --screenshot '" + shot.string() + "'");
    ASSERT_EQ(drawn.status, 0) << drawn.err;
    expectMatchesGolden(shot, "galaxy_map_view_320x180.png");

    const fs::path road = dir / "travel.txt";
    std::ofstream(road) << "hangar+30 click btn_play\n"
                           "galaxy_map+20 click jumpgate\n"
                           "galaxy_map+90 click ss_big_planet\n"
                           "galaxy_map+105 click btn_travel\n";
    const fs::path log = dir / "travel.log";
    const ProgramRun result = run("--headless --size 320x180 --dt 0.05 --scene hangar --frames 260 --input '" +
                                  road.string() + "' --event-log '" + log.string() + "'");
    ASSERT_EQ(result.status, 0) << result.err;
    const std::vector<std::string> entries = lines(readFile(log));
    const auto travelled = matching(entries, " event TraveledToLocation " + grelt::Id("ss_big_planet").toString());
    ASSERT_EQ(travelled.size(), 1u) << readFile(log);
    std::vector<std::string> after;
    std::copy_if(entries.begin(), entries.end(), std::back_inserter(after), [&](const std::string& line) {
        return frameOf(line) >= frameOf(travelled[0]) &&
               (line.find(" save ") != std::string::npos || line.find(" SimpleEvent 5") != std::string::npos ||
                line.find(" SimpleEvent 6") != std::string::npos || line.find(" TraveledToLocation") != std::string::npos);
    });
    ASSERT_GE(after.size(), 4u) << readFile(log);
    EXPECT_NE(after[0].find("TraveledToLocation"), std::string::npos) << after[0];
    EXPECT_NE(after[1].find(" save "), std::string::npos) << after[1];
    EXPECT_NE(after[2].find("SimpleEvent 5"), std::string::npos) << after[2];
    EXPECT_NE(after[3].find("SimpleEvent 6"), std::string::npos) << after[3];

    const fs::path exported = dir / "exported.json";
    ASSERT_EQ(std::system((std::string("'") + SAVETOOL_PROGRAM + "' export '" + (dir / "profile").string() + "' '" +
                           GRELT_SOURCE_DIR + "' >'" + exported.string() + "'")
                              .c_str()),
              0);
    Json::Value saved;
    std::istringstream text(readFile(exported));
    std::string errors;
    ASSERT_TRUE(Json::parseFromStream(Json::CharReaderBuilder(), text, &saved, &errors)) << errors;
    EXPECT_EQ(saved["m_lastVisitedSolarSystem"].asString(), grelt::Id("ss_big_planet").toString());
}

} // namespace

// The launch screens and the shared windows in the running program: the
// splash and the menu after a tap, the windows opened over the main menu by
// --show-window, drawn as the golden images say, and the menu's own quit.

#include <algorithm>
#include <chrono>
#include <csignal>
#include <optional>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <json/value.h>

#include "engine/core/Id.h"
#include "engine/render/PixelData.h"
#include "engine/resources/ImageDecoders.h"
#include "engine/resources/MemoryDataSource.h"
#include "game/state/SaveGameCodec.h"
#include "game/state/SaveMeta.h"
#include "os/UserDefaults.h"
#include "tests/shell/linux/ChildProcess.h"
#include "tests/shell/linux/ZorvaProgram.h"

namespace {

namespace fs = std::filesystem;
using namespace zorva_test;

class ZorvaWindows : public ZorvaProgramTest {
protected:
    // The screenshot of a headless run at 320 x 180 with the window open,
    // compared with its golden (GRELT_UPDATE_GOLDENS=1 writes the golden).
    // The frame count leaves the menu time to load and fade in, and the
    // window time to settle, however long the loading took.
    void expectGolden(const std::string& window, int frames, const std::string& golden) {
        expectShot("--frames " + std::to_string(frames) + " --show-window " + window, golden);
    }
    // The same for a headless run at 320 x 180 with the arguments given.
    void expectShot(const std::string& args, const std::string& golden) {
        const fs::path shot = dir / "shot.png";
        const ProgramRun result = run("--headless --size 320x180 " + args + " --screenshot '" + shot.string() + "'");
        ASSERT_EQ(result.status, 0) << result.err;
        expectMatchesGolden(shot, golden);
    }
};

// Headless frames last 1/60 s: the second screen comes at 3 s and asks for
// a tap at once, its backdrop being waited for.
TEST_F(ZorvaWindows, TheSecondSplashScreenAsksForATap) { expectShot("--frames 240", "splash_320x180.png"); }

TEST_F(ZorvaWindows, ATapOnTheSplashOpensTheMenuOverItsBackdrop) {
    std::ofstream(dir / "tap.input") << "200 touch began 1 160 90\n201 touch ended 1 160 90\n";
    expectShot("--frames 420 --input '" + (dir / "tap.input").string() + "'", "menu_320x180.png");
}

// A showcase fills the game it shows with sample contents (a red laser to
// upgrade, a spare laser, a ship to buy) and the game saves as every run
// ends; the run works on a copy of the profile, so the profile's files stay
// byte for byte as they were.
TEST_F(ZorvaWindows, AShowcaseLeavesTheProfileAsItWas) {
    ASSERT_TRUE(seedProfile({"ss_flamy_battle_1"}));
    const auto files = [this] {
        std::vector<std::pair<std::string, std::string>> found;
        for (const auto& entry : fs::recursive_directory_iterator(dir / "profile")) {
            if (entry.is_regular_file()) found.emplace_back(entry.path().string(), readFile(entry.path()));
        }
        std::sort(found.begin(), found.end());
        return found;
    };
    const auto before = files();
    ASSERT_FALSE(before.empty());
    for (const char* window : {"upgrade_weapon", "inventory", "buy_ship"}) {
        SCOPED_TRACE(window);
        const fs::path log = dir / "events.log";
        const ProgramRun result = run(std::string("--headless --size 320x180 --frames 240 --show-window ") + window +
                                      " --event-log '" + log.string() + "'");
        ASSERT_EQ(result.status, 0) << result.err;
        EXPECT_EQ(countContaining(lines(readFile(log)), " save orwe_a"), 1) << "the run saved as it ended";
        EXPECT_EQ(files(), before);
    }
}

// A showcase killed outright (SIGKILL: nothing of it runs after) leaves its
// copy of the profile in the temporary folder; the next start of the game
// removes it, and the player's profile stays as it was.
TEST_F(ZorvaWindows, AShowcaseKilledOutrightLeavesItsCopyOnlyUntilTheNextStart) {
    ASSERT_TRUE(seedProfile({"ss_flamy_battle_1"}));
    const fs::path temporary = dir / "tmp";
    fs::create_directories(temporary);
    const auto copies = [&temporary] {
        int count = 0;
        for (const auto& entry : fs::directory_iterator(temporary)) {
            count += entry.path().filename().string().rfind("zorva-profile-", 0) == 0 ? 1 : 0;
        }
        return count;
    };
    const std::vector<std::string> environment = {"TMPDIR=" + temporary.string()};
    const std::vector<std::string> common = {zorvaProgram(), "--render-threads", "2", "--bundle", GRELT_SOURCE_DIR,
                                             "--profile", (dir / "profile").string(), "--headless", "--size", "320x180"};
    {
        std::vector<std::string> args = common;
        args.insert(args.end(), {"--frames", "100000000", "--show-window", "inventory", "--trace"});
        ChildProcess showcase(args, environment, dir / "showcase.txt");
        ASSERT_TRUE(showcase.started());
        const ChildProcess::Clock::time_point deadline = ChildProcess::Clock::now() + std::chrono::minutes(5);
        for (bool shown = false; !shown;) {
            const std::optional<std::string> line = showcase.line(deadline);
            ASSERT_TRUE(line) << "no scene came: " << readFile(dir / "showcase.txt");
            shown = line->rfind("scene ", 0) == 0;
        }
        ASSERT_TRUE(showcase.signal(SIGKILL));
        EXPECT_TRUE(showcase.drain(ChildProcess::Clock::now() + std::chrono::minutes(5)));
        EXPECT_EQ(showcase.status(), -1);
    }
    EXPECT_EQ(copies(), 1) << "the killed showcase's copy is left";
    std::vector<std::string> args = common;
    args.insert(args.end(), {"--frames", "2"});
    ChildProcess next(args, environment, dir / "next.txt");
    ASSERT_TRUE(next.started());
    ASSERT_TRUE(next.drain(ChildProcess::Clock::now() + std::chrono::minutes(5)));
    EXPECT_EQ(next.status(), 0) << readFile(dir / "next.txt");
    EXPECT_EQ(copies(), 0) << "the next start removed it";
    Json::Value saved;
    EXPECT_TRUE(exportSavedGame(saved));
}

TEST_F(ZorvaWindows, TheShipsViewOnAShipNotOwned) { expectGolden("ships_view", 240, "ships_view_320x180.png"); }

// Two goods in the catalogue's order, then the currency.
TEST_F(ZorvaWindows, TheDailyGiftsRewardList) {
    expectGolden("lootbox_reward", 240, "lootbox_reward_320x180.png");
}

TEST_F(ZorvaWindows, TheShipUpgradeWindow) { expectGolden("upgrade_ship", 240, "upgrade_ship_320x180.png"); }

// Three reward lines settled (the currency and two goods with their icons),
// the experience bar between the two levels at its new fill, and continue,
// over black.
TEST_F(ZorvaWindows, AWonMissionsRewardsAndExperience) {
    expectGolden("mission_complete", 480, "mission_complete_320x180.png");
}

// The pad's lesson with its prompt shown, and the speed lesson told with
// the mouse wheel, its finger mid-stroke.
TEST_F(ZorvaWindows, TheLevelsLessons) {
    expectGolden("gamepad_tutorial", 360, "gamepad_tutorial_320x180.png");
    expectGolden("speed_control_wheel", 300, "speed_control_wheel_320x180.png");
}

// Two guns and the launcher fitted, a spare laser on the weapons page.
TEST_F(ZorvaWindows, TheInventoryWithFittedWeapons) { expectGolden("inventory", 240, "inventory_320x180.png"); }

TEST_F(ZorvaWindows, TheShopOnAWeapon) { expectGolden("shop", 240, "shop_320x180.png"); }

TEST_F(ZorvaWindows, TheConfirmationOverTheDimmedMenu) {
    expectGolden("confirmation", 240, "confirmation_320x180.png");
}

TEST_F(ZorvaWindows, TheSaveWindowWithOneFilledSlot) {
    // A game saved into the first numbered slot at a fixed moment.
    zorva::SaveMeta meta;
    meta.lastMissionId = grelt::Id("ss_flamy_battle_2");
    meta.lastMainMissionLocationId = grelt::Id("flamy_outpost");
    meta.lastMainMissionIdx = 2;
    meta.saveTimeStr = "Mon Jan  5 10:00:00 2026";
    Json::Value document(Json::objectValue);
    document["__meta"] = meta.toJson();
    ASSERT_TRUE(os::UserDefaults(dir / "profile" / "defaults").setData("orwe_0", zorva::encodeSaveDocument(document)));
    expectGolden("save_game", 240, "save_window_320x180.png");
}

TEST_F(ZorvaWindows, TheIntroWithAllItsLines) {
    // Half a second, six lines of four seconds and the prompt's fade: about
    // 1,490 frames after it opens.
    expectGolden("intro", 1620, "intro_320x180.png");
}

TEST_F(ZorvaWindows, EscapeOnTheMenuThenEnterEndsTheRunAndTheGameIsSaved) {
    std::ofstream(dir / "quit.input") << "200 key down Escape\n200 key up Escape\n"
                                         "230 key down Return\n231 key up Return\n";
    const ProgramRun result =
        run("--headless --trace --frames 400 --size 64x36 --input '" + (dir / "quit.input").string() + "'");
    ASSERT_EQ(result.status, 0) << result.err;
    const std::vector<std::string> said = lines(result.out);
    ASSERT_GE(said.size(), 2u);
    EXPECT_EQ(said.back(), "lifecycle terminate");
    EXPECT_NE(std::find(said.begin(), said.end(), "frame 230 drawn"), said.end());
    EXPECT_EQ(std::find(said.begin(), said.end(), "frame 231 drawn"), said.end()) << "the run ended at the OK";
    EXPECT_TRUE(os::UserDefaults(dir / "profile" / "defaults").dataForKey("orwe_a").has_value());
}

TEST_F(ZorvaWindows, AnUnknownWindowIsRefusedWithOneLine) {
    for (const std::string& args : {std::string("--headless --frames 1 --show-window nope"),
                                    std::string("--engine-sample --headless --frames 1 --show-window info")}) {
        const ProgramRun result = run(args);
        EXPECT_EQ(result.status, 2) << args;
        EXPECT_EQ(lines(result.err).size(), 1u) << result.err;
    }
    const ProgramRun help = run("--help");
    EXPECT_NE(help.out.find("save_game"), std::string::npos);
    EXPECT_NE(help.out.find("intro"), std::string::npos);
}

// A story dialogue after one tap: the first speaker dimmed at the top on
// the left, the second typing on the right with the portrait mirrored.
TEST_F(ZorvaWindows, ADialogueWithBubblesOnBothSides) {
    std::ofstream(dir / "tap.input") << "main_menu+60 touch began 1 160 60\nmain_menu+61 touch ended 1 160 60\n";
    expectShot("--frames 400 --show-window narrative --input '" + (dir / "tap.input").string() + "'",
               "narrative_320x180.png");
}

} // namespace

// A level's scenery and effects in the running program: the first battle's
// sky, sun and dust against a golden, a laser's beam, the exploration
// probe's two glows, and a level left with its effects still playing.

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "engine/render/PixelData.h"
#include "tests/shell/linux/ZorvaProgram.h"

namespace {

namespace fs = std::filesystem;
using namespace zorva_test;

// The frame of the first battle every picture here shows: 1.75 s into the
// level, at 50 ms a frame.
constexpr const char* kShotFrame = "level+35";

class ZorvaLevelVisuals : public ZorvaProgramTest {
protected:
    // A headless run of the mission at 160 x 90 in a fresh profile, ending
    // with the input script, whose last line comes at kShotFrame; the
    // screenshot of that frame.
    fs::path shoot(const std::string& mission, const std::string& input, const std::string& args = "") {
        const fs::path script = dir / "input.txt";
        std::ofstream(script) << input << kShotFrame << " key up F12\n";
        const fs::path shot = dir / "shot.png";
        fs::remove_all(dir / "profile");
        const ProgramRun result = run("--headless --dt 0.05 --size 160x90 --mission " + mission + " --input '" +
                                      script.string() + "' --screenshot '" + shot.string() + "' " + args);
        EXPECT_EQ(result.status, 0) << result.err;
        return shot;
    }
    static std::vector<std::string> linesWith(const std::string& log, const std::string& text) {
        std::vector<std::string> found;
        for (const std::string& line : lines(log)) {
            if (line.find(text) != std::string::npos) found.push_back(line);
        }
        return found;
    }
};

// The player's ship at the start of the first battle, the starry sky
// behind it, the sun's glare with the lens flare across the screen and the
// speed dust streaming past.
TEST_F(ZorvaLevelVisuals, TheFirstBattleShowsItsSkySunAndDust) {
    expectMatchesGolden(shoot("ss_flamy_battle_1", ""), "level_battle_160x90.png");
}

// The same frame with the starting gun made a laser and fired from 0.75 s
// on: its red beam runs from the ship into the screen where the idle
// picture has none.
TEST_F(ZorvaLevelVisuals, AFiredLaserShowsItsBeam) {
    const fs::path script = dir / "laser.nut";
    std::ofstream(script) << "g_weaponData.pixel_gun = g_weaponData.laser_red;\n";
    const fs::path shot =
        shoot("ss_flamy_battle_1", "level+15 key down Space\n", "--extra-script '" + script.string() + "'");
    const auto firing = decodePng(shot);
    const auto idle = decodePng(fs::path(GRELT_SOURCE_DIR) / "tests/shell/linux/golden/level_battle_160x90.png");
    ASSERT_TRUE(firing);
    ASSERT_TRUE(idle);
    const std::vector<std::uint8_t>& now = firing->levels[0].bytes;
    const std::vector<std::uint8_t>& before = idle->levels[0].bytes;
    ASSERT_EQ(now.size(), before.size());
    // Pixels the beam turned red: much redder than before, and red more
    // than green or blue.
    int reddened = 0;
    for (std::size_t i = 0; i + 3 < now.size(); i += 4) {
        const int r = now[i];
        const int g = now[i + 1];
        const int b = now[i + 2];
        if (r - before[i] > 40 && r > g + 30 && r > b + 30) ++reddened;
    }
    EXPECT_GT(reddened, 20) << "no beam drawn";
}

// The exploration probe flies 1.5 s and bursts in two glow flashes at one
// spot; Escape and "Leave mission" then take the run back to the menu with
// the glows still playing, and the program ends cleanly.
TEST_F(ZorvaLevelVisuals, TheProbeBurstsInTwoGlowsAndTheLevelIsLeftCleanly) {
    const fs::path input = dir / "probe.txt";
    const fs::path log = dir / "probe.log";
    // At 320x180 the pause menu's "Leave mission" sits at (160, 117) and the
    // confirmation's OK at (133, 114).
    std::ofstream(input) << "level+10 key down E\n"
                            "level+11 key up E\n"
                            "level+42 key down Escape\n"
                            "level+43 key up Escape\n"
                            "level+47 touch began 1 160 117\n"
                            "level+48 touch ended 1 160 117\n"
                            "level+52 touch began 1 133 114\n"
                            "level+53 touch ended 1 133 114\n";
    const ProgramRun result =
        run("--headless --dt 0.05 --size 320x180 --frames 400 --mission ss_big_planet_exploration --exit-on-scene "
            "main_menu --input '" +
            input.string() + "' --event-log '" + log.string() + "'");
    const std::string text = readFile(log);
    ASSERT_EQ(result.status, 0) << result.err << text;
    const std::vector<std::string> glows = linesWith(text, " glow ");
    ASSERT_EQ(glows.size(), 2u) << text;
    const auto detailsOf = [](const std::string& line) { return line.substr(line.find(" glow ")); };
    EXPECT_EQ(detailsOf(glows[0]), detailsOf(glows[1])) << "one spot";
    EXPECT_TRUE(lines(text).back().ends_with(" scene main_menu")) << text;
}

} // namespace

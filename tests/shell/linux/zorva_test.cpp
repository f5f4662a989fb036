// The program as a whole: runs build/bin/zorva headless and checks what it
// draws, prints and answers.

#include <sys/wait.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <set>
#include <algorithm>
#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "os/Profile.h"
#include "tests/shell/linux/ZorvaProgram.h"
#include "engine/render/PixelData.h"
#include "engine/resources/ImageDecoders.h"
#include "engine/resources/MemoryDataSource.h"

namespace {

namespace fs = std::filesystem;

using namespace zorva_test;

class ZorvaTest : public ZorvaProgramTest {};

// Runs the program with a window on SDL's dummy video driver (a real window
// object without a screen) for the length of the scope.
class DummyWindows {
public:
    DummyWindows() { setenv("SDL_VIDEODRIVER", "dummy", 1); }
    ~DummyWindows() { unsetenv("SDL_VIDEODRIVER"); }
    DummyWindows(const DummyWindows&) = delete;
    DummyWindows& operator=(const DummyWindows&) = delete;
};

TEST_F(ZorvaTest, HeadlessRunDrawsTheSampleWorldAsTheGoldenImage) {
    const fs::path shot = dir / "shot.png";
    const ProgramRun result = run("--engine-sample --headless --frames 120 --size 128x72 --screenshot '" + shot.string() + "'");
    ASSERT_EQ(result.status, 0) << result.err;
    auto image = decodePng(shot);
    ASSERT_TRUE(image);
    ASSERT_EQ(image->levels[0].width, 128u);
    ASSERT_EQ(image->levels[0].height, 72u);
    expectMatchesGolden(shot, "sample_128x72.png");
    // The world shows something besides the clear colour.
    std::set<std::uint32_t> colours;
    const auto& px = image->levels[0].bytes;
    for (std::size_t i = 0; i + 3 < px.size(); i += 4) {
        colours.insert(std::uint32_t(px[i]) | std::uint32_t(px[i + 1]) << 8 | std::uint32_t(px[i + 2]) << 16);
    }
    EXPECT_GT(colours.size(), 10u);
}

// The sample's camera flies: a drag with the right button turns it, W moves
// it forward; either way the picture is another than the still camera's.
TEST_F(ZorvaTest, TheSampleCameraTurnsWithTheRightButtonAndFliesWithKeys) {
    const auto shotWith = [this](const std::string& name, const std::string& script) {
        std::ofstream(dir / (name + ".input")) << script;
        const fs::path shot = dir / (name + ".png");
        const ProgramRun result = run("--engine-sample --headless --frames 30 --size 32x18 --screenshot '" +
                                      shot.string() + "' --input '" + (dir / (name + ".input")).string() + "'");
        EXPECT_EQ(result.status, 0) << name << ": " << result.err;
        return decodePng(shot);
    };
    const auto still = shotWith("still", "# nothing\n");
    const auto turned = shotWith("turned", "0 mouse right down 10 10\n1 mouse move 50 10\n2 mouse right up 50 10\n");
    const auto flown = shotWith("flown", "0 key down W\n");
    ASSERT_TRUE(still && turned && flown);
    const auto changedPixels = [&](const grelt::PixelData& other) {
        int changed = 0;
        const auto& a = still->levels[0].bytes;
        const auto& b = other.levels[0].bytes;
        for (std::size_t i = 0; i + 3 < a.size() && i + 3 < b.size(); i += 4) {
            changed += std::abs(int(a[i]) - int(b[i])) + std::abs(int(a[i + 1]) - int(b[i + 1])) +
                           std::abs(int(a[i + 2]) - int(b[i + 2])) >
                       24;
        }
        return changed;
    };
    EXPECT_GT(changedPixels(*turned), 32 * 18 / 10);
    EXPECT_GT(changedPixels(*flown), 32 * 18 / 10);
}

// A world without the sample's cargo crate is populated all the same: the
// small crate falls, the fountain plays and the badge sits in the screen's
// lower right corner. Beside the same world under a boot script that adds
// nothing, the badge's square is another picture, and so is the world
// outside it, where the crate and the fountain show.
TEST_F(ZorvaTest, TheBootScriptAlsoPopulatesAWorldWithoutTheSampleCrate) {
    fs::create_directories(dir / "bare");
    fs::copy(fs::path(GRELT_SOURCE_DIR) / "data", dir / "bare/data", fs::copy_options::recursive);
    std::ofstream(dir / "bare/data/script/SampleBoot.nut") << "SampleBootDone <- true;\n";
    constexpr int kW = 320;
    constexpr int kH = 180;
    const auto shotOf = [this](const std::string& name, const std::string& bundle) {
        const fs::path shot = dir / (name + ".png");
        const ProgramRun result = run("--engine-sample --headless --frames 60 --size 320x180 --world "
                                      "data/worlds/training_grounds.world --screenshot '" +
                                      shot.string() + "'" + (bundle.empty() ? "" : " --bundle '" + bundle + "'"));
        EXPECT_EQ(result.status, 0) << name << ": " << result.err;
        EXPECT_EQ(result.err, "") << name;
        return decodePng(shot);
    };
    const auto populated = shotOf("populated", "");
    const auto bare = shotOf("bare", (dir / "bare").string());
    ASSERT_TRUE(populated && bare);
    ASSERT_EQ(populated->levels[0].bytes.size(), bare->levels[0].bytes.size());
    // The badge: a square of 18% of the screen's height, its centre a
    // quarter of its side in from the lower right corner.
    const int side = kH * 18 / 100;
    const int badgeX = kW - side * 3 / 4 - side / 2;
    const int badgeY = kH - side * 3 / 4 - side / 2;
    int inBadge = 0;
    int outside = 0;
    const auto& a = populated->levels[0].bytes;
    const auto& b = bare->levels[0].bytes;
    for (int y = 0; y < kH; ++y) {
        for (int x = 0; x < kW; ++x) {
            const std::size_t i = (static_cast<std::size_t>(y) * kW + x) * 4;
            const bool differs = std::abs(int(a[i]) - int(b[i])) + std::abs(int(a[i + 1]) - int(b[i + 1])) +
                                     std::abs(int(a[i + 2]) - int(b[i + 2])) >
                                 24;
            const bool badge = x >= badgeX && x < badgeX + side && y >= badgeY && y < badgeY + side;
            // The badge's own edge, blended into its surroundings, is neither.
            const int margin = side / 4;
            const bool nearBadge = x >= badgeX - margin && y >= badgeY - margin;
            if (badge) inBadge += differs;
            if (!nearBadge) outside += differs;
        }
    }
    EXPECT_GT(inBadge, side * side / 4) << "the badge shows in the lower right corner";
    // Far from the camera, they are a few pixels at this size.
    EXPECT_GT(outside, 0) << "the crate and the fountain show in the world";
}

TEST_F(ZorvaTest, StartUpFailuresPrintOneLineAndExitNonZero) {
    fs::create_directories(dir / "empty");
    fs::create_directories(dir / "badworld/data");
    fs::create_directories(dir / "badphysics/data/configs");
    std::ofstream(dir / "badphysics/data/configs/physics.json") << "{\"gravity\": [0, -9.81,";
    // The whole sample tree with a boot script that stops half way.
    fs::create_directories(dir / "badscript");
    fs::copy(fs::path(GRELT_SOURCE_DIR) / "data", dir / "badscript/data", fs::copy_options::recursive);
    std::ofstream(dir / "badscript/data/script/SampleBoot.nut") << "local w = grelt.world();\nthrow \"boom\";\n";
    std::ofstream(dir / "bad.input") << "0 touch began 1 2\n";
    const std::vector<std::string> cases = {
        "--engine-sample --bundle '" + (dir / "empty").string() + "' --headless --frames 1",
        "--engine-sample --no-device --headless --frames 1",
        "--engine-sample --headless --frames 1 --world data/worlds/missing.world",
        "--engine-sample --bundle '" + (dir / "badworld").string() + "' --headless --frames 1",
        "--engine-sample --bundle '" + (dir / "badphysics").string() + "' --headless --frames 1",
        "--engine-sample --bundle '" + (dir / "badscript").string() + "' --headless --frames 1",
        "--engine-sample --headless --frames 1 --input '" + (dir / "bad.input").string() + "'",
        "--engine-sample --headless --frames 1 --input '" + (dir / "none.input").string() + "'",
        "--engine-sample --frames many",
    };
    for (std::size_t i = 0; i < cases.size(); ++i) {
        const ProgramRun result = run(cases[i]);
        EXPECT_NE(result.status, 0) << "case " << i;
        EXPECT_EQ(lines(result.err).size(), 1u) << "case " << i << ":\n" << result.err;
    }
    // The line says why the engine refused to start.
    const ProgramRun physics = run(cases[4]);
    EXPECT_NE(physics.err.find("physics settings data/configs/physics.json"), std::string::npos) << physics.err;
}

// Options naming the wrong kind of thing, or a server the game would refuse
// to talk to, stop the program before anything starts.
TEST_F(ZorvaTest, OptionsTheProgramCannotUseExitTwoWithOneLine) {
    std::ofstream(dir / "a-file") << "x";
    fs::create_directories(dir / "a-folder");
    const std::vector<std::pair<std::string, std::string>> cases = {
        {"--profile '" + (dir / "a-file").string() + "'", "--profile"},
        {"--input '" + (dir / "a-folder").string() + "'", "--input"},
        {"--world data/worlds/sample.world", "--world"},
        {"--server notaurl", "--server"},
        {"--server ftp://games.example.com/", "--server"},
        {"--server http://games.example.com/", "--server"},
    };
    for (const auto& [args, says] : cases) {
        const ProgramRun result = run("--headless --frames 1 --size 16x16 " + args);
        EXPECT_EQ(result.status, 2) << args;
        ASSERT_EQ(lines(result.err).size(), 1u) << args << ":\n" << result.err;
        EXPECT_NE(result.err.find(says), std::string::npos) << result.err;
    }
    EXPECT_FALSE(fs::exists(dir / "profile")) << "nothing was started";
}

TEST_F(ZorvaTest, AScreenshotThatCannotBeWrittenSaysSo) {
    const fs::path shot = dir / "no-such-folder" / "shot.png";
    const ProgramRun result =
        run("--engine-sample --headless --frames 1 --size 16x16 --screenshot '" + shot.string() + "'");
    EXPECT_EQ(result.status, 1);
    ASSERT_EQ(lines(result.err).size(), 1u) << result.err;
    EXPECT_NE(result.err.find("cannot write " + shot.string()), std::string::npos) << result.err;
}

TEST_F(ZorvaTest, ScriptedLifecycleAndTouchesArriveInOrderAndSuspendSkipsFrames) {
    std::ofstream(dir / "events.input") << "1 touch began 5 10.6 20.2\n"
                                           "1 touch ended 5 10.6 20.2\n"
                                           "2 minimise\n"
                                           "3 minimise\n"
                                           "4 restore\n"
                                           "5 key down Space\n"
                                           "5 pad connect 0 ScriptPad\n";
    const ProgramRun result = run("--engine-sample --headless --trace --frames 6 --size 32x18 --scale 3 --input '" +
                           (dir / "events.input").string() + "'");
    ASSERT_EQ(result.status, 0) << result.err;
    const std::vector<std::string> want = {
        "lifecycle active",
        "frame 0 drawn",
        "touch 5 31 60 1",
        "touch 5 31 60 0",
        "frame 1 drawn",
        "lifecycle resign-active",
        "lifecycle background",
        "frame 2 skipped",
        "frame 3 skipped",
        "lifecycle foreground",
        "lifecycle active",
        "frame 4 drawn",
        "key Space down",
        "Controller connected",
        "Name: ScriptPad",
        "pad connected 0 gamepad",
        "frame 5 drawn",
        "lifecycle terminate",
    };
    EXPECT_EQ(lines(result.out), want) << result.out;
}

TEST_F(ZorvaTest, ClosingTheWindowEndsTheRunEarly) {
    std::ofstream(dir / "close.input") << "3 close\n";
    const ProgramRun result =
        run("--engine-sample --headless --trace --frames 100 --size 16x16 --input '" + (dir / "close.input").string() + "'");
    ASSERT_EQ(result.status, 0) << result.err;
    const auto out = lines(result.out);
    ASSERT_FALSE(out.empty());
    EXPECT_EQ(out.back(), "lifecycle terminate");
    EXPECT_EQ(out[out.size() - 2], "frame 2 drawn");
}

// A second copy of the game started on a profile another copy runs on says
// so in one line and ends with status 2 before it touches anything; once the
// first copy is gone the profile is free again. (The test holds the lock
// the way a running copy does.)
TEST_F(ZorvaTest, ASecondCopyOnTheSameProfileSaysItIsInUseAndExitsTwo) {
    std::unique_ptr<os::ProfileLock> running;
    std::string error;
    ASSERT_EQ(os::ProfileLock::acquire(dir / "profile", running, error), os::ProfileLock::Result::Locked) << error;
    const ProgramRun second = run("--headless --frames 5 --size 16x16");
    EXPECT_EQ(second.status, 2);
    ASSERT_EQ(lines(second.err).size(), 1u) << second.err;
    EXPECT_NE(second.err.find("the profile " + (dir / "profile").string() + " is in use by another copy of the game"),
              std::string::npos)
        << second.err;
    EXPECT_TRUE(fs::is_empty(dir / "profile")) << "the second copy saved nothing";

    running.reset();
    const ProgramRun alone = run("--headless --frames 5 --size 16x16");
    EXPECT_EQ(alone.status, 0) << alone.err;
    EXPECT_TRUE(fs::exists(dir / "profile" / "defaults")) << "the game ran and saved";
    // The engine's sample keeps no profile and runs beside the game.
    ASSERT_EQ(os::ProfileLock::acquire(dir / "profile", running, error), os::ProfileLock::Result::Locked) << error;
    EXPECT_EQ(run("--engine-sample --headless --frames 2 --size 16x16").status, 0);
}

// A minimised window sleeps between frames instead of spinning: the run log
// (--trace) says how long it was hidden and how many frames that took,
// which is at most the pacer's ten a second (sleeping can only make it
// fewer). F11 and Alt+Return toggle full screen and go no further, while
// Alt itself still reaches the game.
TEST_F(ZorvaTest, AHiddenWindowTakesAtMostTenFramesASecondAndF11OrAltReturnTogglesFullScreen) {
    std::ofstream(dir / "window.input") << "3 minimise\n"
                                           "9 restore\n"
                                           "12 key down F11\n"
                                           "12 key up F11\n"
                                           "13 key down LeftAlt\n"
                                           "13 key down Return\n"
                                           "14 key up Return\n"
                                           "14 key up LeftAlt\n";
    DummyWindows windows;
    const ProgramRun result =
        run("--engine-sample --trace --frames 16 --size 640x360 --input '" + (dir / "window.input").string() + "'");
    ASSERT_EQ(result.status, 0) << result.err;
    const std::vector<std::string> out = lines(result.out);
    const auto hidden = std::find_if(out.begin(), out.end(), [](const std::string& line) {
        return line.rfind("lifecycle hidden for ", 0) == 0;
    });
    ASSERT_NE(hidden, out.end()) << result.out;
    double seconds = 0.0;
    long long frames = 0;
    double rate = 0.0;
    ASSERT_EQ(std::sscanf(hidden->c_str(), "lifecycle hidden for %lf s: %lld frames, %lf a second", &seconds, &frames,
                          &rate),
              3)
        << *hidden;
    EXPECT_EQ(frames, 6) << "frames 3 to 8";
    EXPECT_GE(seconds, 0.5) << "six frames a tenth of a second apart";
    EXPECT_LE(rate, 10.5);
    const auto has = [&out](const std::string& text) { return std::find(out.begin(), out.end(), text) != out.end(); };
    EXPECT_TRUE(has("window fullscreen")) << result.out;
    EXPECT_TRUE(has("window windowed")) << result.out;
    EXPECT_TRUE(has("key LeftAlt down")) << result.out;
    EXPECT_FALSE(has("key Return down")) << "Alt+Return is the window's";
    EXPECT_FALSE(has("key Return up"));
    EXPECT_FALSE(has("key F11 down"));
}

} // namespace

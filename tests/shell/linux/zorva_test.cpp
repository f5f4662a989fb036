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

#include "tests/shell/linux/ZorvaProgram.h"
#include "engine/render/PixelData.h"
#include "engine/resources/ImageDecoders.h"
#include "engine/resources/MemoryDataSource.h"

namespace {

namespace fs = std::filesystem;

using namespace zorva_test;

class ZorvaTest : public ZorvaProgramTest {};

std::unique_ptr<grelt::PixelData> decodePng(const fs::path& path) {
    const std::string bytes = readFile(path);
    grelt::MemoryDataSource source(bytes.data(), static_cast<std::int32_t>(bytes.size()));
    return grelt::decodeStbImage(source, true);
}

TEST_F(ZorvaTest, HeadlessRunDrawsTheSampleWorldAsTheGoldenImage) {
    const fs::path shot = dir / "shot.png";
    const ProgramRun result = run("--engine-sample --headless --frames 120 --size 128x72 --screenshot '" + shot.string() + "'");
    ASSERT_EQ(result.status, 0) << result.err;
    auto image = decodePng(shot);
    auto golden = decodePng(fs::path(GRELT_SOURCE_DIR) / "tests/shell/linux/golden/sample_128x72.png");
    ASSERT_TRUE(image);
    ASSERT_TRUE(golden);
    ASSERT_EQ(image->levels[0].width, 128u);
    ASSERT_EQ(image->levels[0].height, 72u);
    ASSERT_EQ(image->levels[0].bytes.size(), golden->levels[0].bytes.size());
    int worst = 0;
    for (std::size_t i = 0; i < image->levels[0].bytes.size(); ++i) {
        worst = std::max(worst, std::abs(int(image->levels[0].bytes[i]) - int(golden->levels[0].bytes[i])));
    }
    EXPECT_LE(worst, 1);
    // The world shows something besides the clear colour.
    std::set<std::uint32_t> colours;
    const auto& px = image->levels[0].bytes;
    for (std::size_t i = 0; i + 3 < px.size(); i += 4) {
        colours.insert(std::uint32_t(px[i]) | std::uint32_t(px[i + 1]) << 8 | std::uint32_t(px[i + 2]) << 16);
    }
    EXPECT_GT(colours.size(), 10u);
}

TEST_F(ZorvaTest, TheBootScriptAlsoPopulatesAWorldWithoutTheSampleCrate) {
    const ProgramRun result = run("--engine-sample --headless --frames 2 --size 32x18 --world data/worlds/training_grounds.world");
    EXPECT_EQ(result.status, 0);
    EXPECT_EQ(result.err, "");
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

} // namespace

/*
 * Pins down what a command line for the shell turns into: a set of options, or nothing and a
 * reason. Each test hands parseShellOptions the arguments, the bundle to use when none is named
 * and a string for the reason. Accepted lines are then checked field by field, refused ones by
 * their empty result and by what the reason says. No game is started, but some options are judged
 * by what lies on disk, so the tests that need a file or folder put it in the temporary folder
 * before parsing and remove it at the end.
 */
#include "shell/linux/ShellOptions.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>
#include <unistd.h>

namespace shell {
namespace {

// The empty command line is parsed first and kept to the end, so that the default of an option can
// be checked next to the value it takes when given.
TEST(ShellOptions, DefaultsAndEveryOption) {
    std::string error;
    auto plain = parseShellOptions({}, "/repo", error);
    // ASSERT rather than EXPECT: it leaves the test on a refusal, before the empty result is
    // dereferenced below.
    ASSERT_TRUE(plain);
    EXPECT_EQ(plain->bundle, "/repo");
    EXPECT_FALSE(plain->headless);
    EXPECT_FALSE(plain->frames);
    EXPECT_EQ(plain->width, 1280);
    EXPECT_EQ(plain->height, 720);
    EXPECT_TRUE(plain->server.empty()) << "offline unless a server is given";

    // Some of these options need each other. 128x72 is far below the smallest window and passes
    // only because --headless is there too, and --world is refused without --engine-sample.
    auto full = parseShellOptions({"--bundle", "/b", "--headless", "--frames", "120", "--screenshot", "s.png",
                                   "--size", "128x72", "--scale", "3", "--profile", "/p", "--input", "i.txt",
                                   "--world", "data/worlds/x.world", "--server", "https://games.example.com", "--trace",
                                   "--engine-sample", "--render-threads", "2"},
                                  "/repo", error);
    ASSERT_TRUE(full) << error;
    EXPECT_EQ(full->bundle, "/b");
    EXPECT_TRUE(full->headless);
    EXPECT_EQ(full->frames, 120);
    EXPECT_EQ(full->screenshot, "s.png");
    EXPECT_EQ(full->width, 128);
    EXPECT_EQ(full->height, 72);
    EXPECT_EQ(full->scale, 3.0);
    EXPECT_EQ(full->profile, "/p");
    EXPECT_EQ(full->input, "i.txt");
    EXPECT_EQ(full->world, "data/worlds/x.world");
    EXPECT_EQ(full->server, "https://games.example.com");
    EXPECT_TRUE(full->trace);
    EXPECT_TRUE(full->engineSample);
    EXPECT_EQ(full->renderThreads, 2u);
    // Zero stands for the option left out; a written "--render-threads 0" is refused, as the table
    // of bad command lines below checks.
    EXPECT_EQ(plain->renderThreads, 0u) << "one per processor unless asked";
    EXPECT_TRUE(plain->showWindow.empty());
    auto shown = parseShellOptions({"--show-window", "save_game"}, "/repo", error);
    ASSERT_TRUE(shown) << error;
    EXPECT_EQ(shown->showWindow, "save_game");

    // Parsed on its own, since a scene is refused together with a mission or with the engine
    // sample.
    auto scene = parseShellOptions({"--scene", "asset_loading_scene"}, "/repo", error);
    ASSERT_TRUE(scene) << error;
    EXPECT_EQ(scene->scene, "asset_loading_scene");

    // The parameters go with --mission and must be a JSON object, yet they are handed on as the
    // text given, its quotes and space unchanged.
    auto runner = parseShellOptions({"--mission", "ss_flamy_freehunt", "--mission-params", "{\"freehunt_duration\": 120}",
                                     "--dt", "0.05", "--event-log", "log.txt", "--exit-on-scene", "main_menu",
                                     "--auto-continue"},
                                    "/repo", error);
    ASSERT_TRUE(runner) << error;
    EXPECT_EQ(runner->mission, "ss_flamy_freehunt");
    EXPECT_EQ(runner->missionParams, "{\"freehunt_duration\": 120}");
    EXPECT_EQ(runner->dt, 0.05);
    EXPECT_EQ(runner->eventLog, "log.txt");
    EXPECT_EQ(runner->exitOnScene, "main_menu");
    EXPECT_TRUE(runner->autoContinue);
    EXPECT_FALSE(plain->dt) << "measured frames unless asked";

    EXPECT_FALSE(plain->fullscreen);
    // Needs a command line of its own: full screen together with --headless is refused.
    auto fullscreen = parseShellOptions({"--fullscreen"}, "/repo", error);
    ASSERT_TRUE(fullscreen) << error;
    EXPECT_TRUE(fullscreen->fullscreen);

    // Plain http is taken here because the host is this machine; the same scheme with another host
    // is refused below. Port, path and closing slash come through as written.
    auto local = parseShellOptions({"--server", "http://127.0.0.1:8080/api/"}, "/repo", error);
    ASSERT_TRUE(local) << error;
    EXPECT_EQ(local->server, "http://127.0.0.1:8080/api/");
}

// The layout check: headless always; its pass, its layout file and its
// pictures only with it; a size given on the command line narrows it.
TEST(ShellOptions, TheLayoutCheckAndItsOwnOptions) {
    std::string error;
    auto check = parseShellOptions({"--check-layout"}, "/repo", error);
    ASSERT_TRUE(check) << error;
    EXPECT_TRUE(check->checkLayout);
    EXPECT_TRUE(check->headless);
    // Tells a size that was asked for from the default one, as width and height hold a value
    // either way.
    EXPECT_FALSE(check->sizeGiven);
    const std::string layout = (std::filesystem::path(::testing::TempDir()) / "options_layout.tb.txt").string();
    // Written before the parse, so that --layout names a real file; a folder in its place is among
    // the refusals below.
    std::ofstream(layout) << "TBTextField: text: x\n";
    auto narrowed = parseShellOptions({"--check-layout", "--size", "640x360", "--layout", layout, "--layout-shots",
                                       ::testing::TempDir() + "shots"},
                                      "/repo", error);
    ASSERT_TRUE(narrowed) << error;
    EXPECT_TRUE(narrowed->sizeGiven);
    EXPECT_EQ(narrowed->layoutFile, layout);
    // No --check-layout here: naming a pass is enough to turn the check on.
    auto pass = parseShellOptions({"--check-layout-pass", "ja", "--size", "960x540"}, "/repo", error);
    ASSERT_TRUE(pass) << error;
    EXPECT_TRUE(pass->checkLayout) << "a pass is part of the check";
    EXPECT_EQ(pass->checkLayoutPass, "ja");
    // The first list spells out its type because the loop's element type is deduced from it; the
    // bare braces after it then convert. The last two sizes are refused although the check is
    // headless: unlike a plain headless run, it keeps to the smallest window, and 640x359 is one
    // row short of the 640x360 taken above.
    for (const std::vector<std::string>& args :
         {std::vector<std::string>{"--layout", layout}, {"--layout-shots", "shots"},
          {"--check-layout", "--layout", ::testing::TempDir()}, {"--check-layout", "--mission", "m"},
          {"--check-layout", "--frames", "3"}, {"--check-layout", "--engine-sample"},
          {"--check-layout", "--size", "320x180"}, {"--check-layout-pass", "ja", "--size", "640x359"}}) {
        // The string is shared by all the cases, so a reason left from the one before would hide a
        // refusal that gives none.
        error.clear();
        EXPECT_FALSE(parseShellOptions(args, "/repo", error)) << args.front() << " " << args.back();
        EXPECT_FALSE(error.empty());
    }
    std::filesystem::remove(layout);
}

// A player's window is never smaller than the smallest one, asked for or
// full screen; a headless run's frames, only for tests, take any size.
TEST(ShellOptions, AWindowIsNeverAskedForBelowTheSmallestOne) {
    struct Case {
        std::vector<std::string> args;
        bool taken;
    };
    // Built from the constants, so that the size that must be taken and the one quoted in the
    // reason agree.
    const std::string smallest = std::to_string(kSmallestWindowWidth) + "x" + std::to_string(kSmallestWindowHeight);
    // 639x360 and 640x359 each miss by one pixel in one direction, so both sides must be compared,
    // not the area. Neither --fullscreen nor --engine-sample lifts the limit; --headless does,
    // even with the engine sample.
    for (const Case& c : {Case{{"--size", smallest}, true}, Case{{"--size", "639x360"}, false},
                          Case{{"--size", "640x359"}, false}, Case{{"--size", "320x180"}, false},
                          Case{{"--size", "320x180", "--fullscreen"}, false},
                          Case{{"--size", "320x180", "--engine-sample"}, false},
                          Case{{"--size", "1920x1080"}, true}, Case{{"--size", "320x180", "--headless"}, true},
                          Case{{"--size", "16x16", "--headless", "--engine-sample"}, true}}) {
        std::string error;
        const auto options = parseShellOptions(c.args, "/repo", error);
        // The size is at index 1 in each case; a third argument is printed only where there is
        // one.
        EXPECT_EQ(options.has_value(), c.taken) << c.args[1] << (c.args.size() > 2 ? " " + c.args[2] : "");
        if (!c.taken) {
            EXPECT_NE(error.find("below the smallest window, " + smallest), std::string::npos) << error;
        }
    }
}

// Each refusal must name its cause, so the table pairs a command line with a fragment of the
// reason expected, often just the option's name.
TEST(ShellOptions, BadCommandLinesAreRefusedWithAReason) {
    // The process id keeps two runs of the tests at the same time out of each other's folder.
    const std::filesystem::path scratch =
        std::filesystem::path(::testing::TempDir()) / ("shell_options_test_" + std::to_string(::getpid()));
    std::filesystem::create_directories(scratch / "folder");
    std::ofstream(scratch / "file") << "x";
    const std::string file = (scratch / "file").string();
    const std::string folder = (scratch / "folder").string();
    struct Case {
        std::vector<std::string> args;
        const char* says;
    };
    // Several values would pass a careless parser: "12x" starts with a number, "nan" can be read
    // as a floating-point one, "0x72" splits into a width of 0 and a height of 72, and "[1, 2]" is
    // valid JSON but no object. Others are fine alone and refused for their company, such as
    // --scene with --mission.
    const std::vector<Case> cases = {
        {{"--frames"}, "needs a value"},
        {{"--frames", "-1"}, "--frames"},
        {{"--frames", "12x"}, "--frames"},
        {{"--size", "128"}, "--size"},
        {{"--size", "0x72"}, "--size"},
        {{"--size", "99999x72"}, "--size"},
        {{"--size", "x"}, "--size"},
        {{"--scale", "0"}, "--scale"},
        {{"--scale", "nan"}, "--scale"},
        {{"--bogus"}, "unknown option"},
        {{"--bundle"}, "needs a value"},
        {{"--server"}, "needs a value"},
        {{"--show-window"}, "needs a value"},
        {{"--server", "notaurl"}, "--server needs an https:// URL"},
        {{"--server", "ftp://games.example.com/"}, "--server"},
        {{"--server", "http://games.example.com/"}, "or http:// to this machine"},
        {{"--server", "https://user:hunter2@/"}, "--server"},
        {{"--world", "data/worlds/sample.world"}, "--engine-sample"},
        {{"--profile", file}, "is a file"},
        {{"--input", folder}, "is a folder"},
        {{"--mission", ""}, "--mission needs"},
        {{"--mission", "m", "--mission-params", "{\"freehunt_duration\": "}, "--mission-params"},
        {{"--mission", "m", "--mission-params", "[1, 2]"}, "--mission-params needs a JSON object"},
        {{"--mission-params", "{}"}, "goes with --mission"},
        {{"--render-threads", "0"}, "--render-threads"},
        {{"--render-threads", "257"}, "--render-threads"},
        {{"--render-threads", "two"}, "--render-threads"},
        {{"--dt", "0"}, "--dt"},
        {{"--dt", "-0.05"}, "--dt"},
        {{"--dt", "2"}, "--dt"},
        {{"--dt", "fast"}, "--dt"},
        {{"--mission", "m", "--engine-sample"}, "not the engine sample"},
        {{"--auto-continue", "--engine-sample"}, "not the engine sample"},
        {{"--scene", "main_menu", "--engine-sample"}, "not the engine sample"},
        {{"--scene", "main_menu", "--mission", "m"}, "give one"},
        {{"--scene", ""}, "--scene needs"},
        {{"--extra-script", folder}, "--extra-script needs a file"},
        {{"--extra-script", (scratch / "missing.nut").string()}, "--extra-script needs a file"},
        {{"--event-log", folder}, "is a folder"},
        {{"--fullscreen", "--headless"}, "--fullscreen needs a window"},
    };
    for (const Case& c : cases) {
        std::string error;
        EXPECT_FALSE(parseShellOptions(c.args, "/repo", error)) << c.args[0];
        EXPECT_NE(error.find(c.says), std::string::npos) << error;
        // The reason has to stay on one line, whatever the arguments held.
        EXPECT_EQ(error.find('\n'), std::string::npos) << error;
        // Checked for each case, though only the server URL with a user and password in it could
        // fail here: a reason may not repeat that URL whole.
        EXPECT_EQ(error.find("hunter2"), std::string::npos) << "no password is shown: " << error;
    }
    // A profile folder that does not exist yet is made by the first save.
    std::string error;
    // The counterpart of the --profile case in the table: a path with a file in the way is
    // refused, one with nothing there is accepted.
    EXPECT_TRUE(parseShellOptions({"--profile", (scratch / "new").string()}, "/repo", error)) << error;
    // Only now, since the cases above depend on the file and the folder being there.
    std::filesystem::remove_all(scratch);
}

} // namespace
} // namespace shell

// SIGTERM, SIGINT and SIGHUP (a logout, a shutdown, kill, Ctrl+C) to a
// running game end it as closing its window does, whatever it is showing or
// loading: the game saved, status 0. Headless here; the window's own case
// (hidden, its loop asleep) is with the window's tests.

#include <csignal>
#include <chrono>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "engine/core/Id.h"
#include "tests/shell/linux/ChildProcess.h"
#include "tests/shell/linux/ZorvaProgram.h"

namespace {

namespace fs = std::filesystem;
using namespace zorva_test;
using Clock = ChildProcess::Clock;

// A safety net only: a run that does not end would never end.
constexpr std::chrono::seconds kSignalPatience{120};

class ZorvaSignal : public ZorvaProgramTest {};

TEST_F(ZorvaSignal, EachSignalEndsTheRunSavedWithStatusZeroInAnyScene) {
    const auto shown = [](const char* scene) { return "scene " + std::to_string(grelt::Id(scene).getId()) + " shown"; };
    struct Case {
        const char* name;
        int signal;
        std::vector<std::string> args;
        std::string after;  // the trace line the signal is sent after
    };
    const Case cases[] = {
        {"the splash screen", SIGTERM, {}, shown("main_menu")},
        {"the hangar", SIGINT, {"--scene", "hangar"}, shown("hangar")},
        {"the galaxy map", SIGHUP, {"--scene", "galaxy_map"}, shown("galaxy_map")},
        {"a battle", SIGTERM, {"--mission", "ss_flamy_battle_1"}, shown("level")},
        {"a battle still loading", SIGTERM, {"--mission", "ss_flamy_battle_1"}, "frame 0 "},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        fs::remove_all(dir / "profile");
        const fs::path log = dir / "signal.log";
        const fs::path errors = dir / "stderr.txt";
        std::vector<std::string> args = {zorvaProgram(), "--render-threads", "2", "--bundle", GRELT_SOURCE_DIR,
                                         "--profile", (dir / "profile").string(), "--headless", "--size", "320x180",
                                         "--frames", "100000000", "--trace", "--event-log", log.string()};
        args.insert(args.end(), c.args.begin(), c.args.end());
        ChildProcess game(args, {}, errors);
        ASSERT_TRUE(game.started());
        const Clock::time_point deadline = Clock::now() + kSignalPatience;
        bool reached = false;
        while (!reached) {
            const std::optional<std::string> line = game.line(deadline);
            ASSERT_TRUE(line) << "no \"" << c.after << "\" came: " << readFile(errors);
            reached = line->rfind(c.after, 0) == 0;
        }
        ASSERT_TRUE(game.signal(c.signal));
        ASSERT_TRUE(game.drain(Clock::now() + kSignalPatience)) << "the game did not end: " << readFile(errors);
        EXPECT_EQ(game.status(), 0) << readFile(errors);
        EXPECT_EQ(countStarting(gameLines(readFile(errors), false), "zorva: "), 0) << readFile(errors);
        // Saved as the run ended: the last thing the game did.
        const std::vector<std::string> entries = lines(readFile(log));
        ASSERT_FALSE(entries.empty());
        EXPECT_NE(entries.back().find(" save orwe_a"), std::string::npos) << readFile(log);
        Json::Value saved;
        EXPECT_TRUE(exportSavedGame(saved)) << "no saved game in the profile";
    }
}

// The game played online through the game server's wrapper, as scripts/run
// --online plays it: each of the signals sent to the wrapper reaches the
// game once, which ends saved, and the wrapper ends with it, with its
// status.
TEST_F(ZorvaSignal, ASignalToTheGameServerWrapperEndsTheGameSavedAndTheWrapperWithIt) {
    const std::string menu = "scene " + std::to_string(grelt::Id("main_menu").getId()) + " shown";
    const std::pair<int, const char*> signals[] = {{SIGTERM, "SIGTERM"}, {SIGINT, "SIGINT"}, {SIGHUP, "SIGHUP"}};
    for (const auto& [signal, name] : signals) {
        SCOPED_TRACE(name);
        fs::remove_all(dir / "profile");
        const fs::path log = dir / "signal.log";
        const fs::path errors = dir / "stderr.txt";
        ChildProcess wrapper({GAMESERVER_PROGRAM, "--port", "0", "--", zorvaProgram(), "--render-threads", "2",
                              "--bundle", GRELT_SOURCE_DIR, "--profile", (dir / "profile").string(), "--headless",
                              "--size", "320x180", "--frames", "100000000", "--trace", "--event-log", log.string()},
                             {}, errors);
        ASSERT_TRUE(wrapper.started());
        const Clock::time_point deadline = Clock::now() + kSignalPatience;
        bool served = false;
        bool reached = false;
        while (!reached) {
            const std::optional<std::string> line = wrapper.line(deadline);
            ASSERT_TRUE(line) << "the menu did not come: " << readFile(errors);
            served = served || line->rfind("gameserver: serving http://127.0.0.1:", 0) == 0;
            reached = line->rfind(menu, 0) == 0;
        }
        EXPECT_TRUE(served);
        ASSERT_TRUE(wrapper.signal(signal));
        // The output ends once both have closed it: the game and the wrapper.
        int told = 0;
        const Clock::time_point end = Clock::now() + kSignalPatience;
        while (const std::optional<std::string> line = wrapper.line(end)) told += *line == std::string("lifecycle ") + name;
        ASSERT_TRUE(wrapper.drain(end)) << "they did not end: " << readFile(errors);
        EXPECT_EQ(told, 1) << "the game heard the signal once";
        EXPECT_EQ(wrapper.status(), 0) << readFile(errors);
        const std::vector<std::string> entries = lines(readFile(log));
        ASSERT_FALSE(entries.empty());
        EXPECT_NE(entries.back().find(" save orwe_a"), std::string::npos) << readFile(log);
        Json::Value saved;
        EXPECT_TRUE(exportSavedGame(saved)) << "no saved game in the profile";
    }
}

} // namespace

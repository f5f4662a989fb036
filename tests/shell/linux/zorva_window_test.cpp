// The game's window taken away under a running game on an X server without
// a screen (Xvfb): destroyed by another program, as a window manager's or
// xdotool's close does, or its connection to the server cut, as xkill does.
// The run ends at once and cleanly: status 5 and one line saying why, the
// game saved (the player's progress intact), the profile free for the next
// copy.

#include <algorithm>
#include <chrono>
#include <cstring>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "os/Profile.h"
#include "tests/shell/linux/ChildProcess.h"
#include "tests/shell/linux/ZorvaProgram.h"

// Last: Xlib's macros (None, Status, Bool...) would clash with the names
// above; this file is compiled on its own for the same reason.
#include <X11/Xlib.h>

namespace {

namespace fs = std::filesystem;
using namespace zorva_test;
using Clock = ChildProcess::Clock;

// How long anything here is waited for before the test gives up on it (the
// sanitizer build starts slowly, and a busy or slow machine many times
// more so); a run that ends cleanly takes a fraction.
constexpr std::chrono::minutes kPatience{5};

// An X server without a screen on a display number it picks itself, gone
// with the object.
class VirtualDisplay {
public:
    explicit VirtualDisplay(const fs::path& errors)
        : m_server({"Xvfb", "-displayfd", "3", "-screen", "0", "640x480x24", "-nolisten", "tcp"}, {}, errors, 3) {
        if (const std::optional<std::string> number = m_server.line(Clock::now() + kPatience)) {
            m_name = ":" + *number;
        }
    }
    // ":N", or empty when the server did not start.
    const std::string& name() const { return m_name; }

private:
    ChildProcess m_server;
    std::string m_name;
};

// The top-level window of that title on the display, or 0.
Window findWindow(Display* display, const char* title) {
    Window root = 0;
    Window parent = 0;
    Window* children = nullptr;
    unsigned count = 0;
    Window found = 0;
    if (XQueryTree(display, DefaultRootWindow(display), &root, &parent, &children, &count) == 0) return 0;
    for (unsigned i = 0; i < count && found == 0; ++i) {
        char* name = nullptr;
        if (XFetchName(display, children[i], &name) != 0 && name != nullptr) {
            if (std::strcmp(name, title) == 0) found = children[i];
            XFree(name);
        }
    }
    if (children != nullptr) XFree(children);
    return found;
}

class ZorvaWindow : public ZorvaProgramTest {};

TEST_F(ZorvaWindow, AWindowTakenAwayEndsTheRunCleanlyWithTheGameSavedAndTheProfileFree) {
    struct Case {
        const char* how;
        bool killClient;  // the connection cut (xkill), else the window destroyed (xdotool windowclose)
        const char* why;
    };
    const Case cases[] = {
        {"the window destroyed", false, "zorva: the window was destroyed from outside; the run ends, the game saved"},
        {"the connection cut", true, "zorva: the connection to the X display was lost; the run ends, the game saved"},
    };
    const VirtualDisplay screen(dir / "xvfb.txt");
    ASSERT_FALSE(screen.name().empty()) << "Xvfb did not start: " << readFile(dir / "xvfb.txt");
    for (const Case& c : cases) {
        SCOPED_TRACE(c.how);
        ASSERT_TRUE(seedProfile({"ss_flamy_battle_1", "ss_flamy_battle_2"}));
        const fs::path log = dir / "window.log";
        const fs::path errors = dir / "stderr.txt";
        ChildProcess game({zorvaProgram(), "--bundle", GRELT_SOURCE_DIR, "--profile", (dir / "profile").string(), "--size",
                    "320x180", "--trace", "--event-log", log.string()},
                   {"DISPLAY=" + screen.name(), "SDL_VIDEODRIVER=x11", "SDL_AUDIODRIVER=dummy"}, errors);
        ASSERT_TRUE(game.started());

        // Once the game shows its first scene, another program takes the
        // window away.
        const Clock::time_point deadline = Clock::now() + kPatience;
        bool shown = false;
        while (!shown) {
            const std::optional<std::string> line = game.line(deadline);
            ASSERT_TRUE(line) << "no scene came: " << readFile(errors);
            shown = line->rfind("scene ", 0) == 0;
        }
        const std::unique_ptr<Display, int (*)(Display*)> display(XOpenDisplay(screen.name().c_str()), XCloseDisplay);
        ASSERT_NE(display, nullptr);
        const Window window = findWindow(display.get(), "Zorva");
        ASSERT_NE(window, 0u);
        if (c.killClient) {
            XKillClient(display.get(), window);
        } else {
            XDestroyWindow(display.get(), window);
        }
        XSync(display.get(), False);

        ASSERT_TRUE(game.drain(Clock::now() + kPatience)) << "the game did not end: " << readFile(errors);
        EXPECT_EQ(game.status(), 5);
        const std::vector<std::string> said = gameLines(readFile(errors), false);
        EXPECT_NE(std::find(said.begin(), said.end(), c.why), said.end()) << readFile(errors);

        // Saved as the run ended, the seeded progress kept.
        const std::vector<std::string> entries = lines(readFile(log));
        ASSERT_FALSE(entries.empty());
        EXPECT_NE(entries.back().find(" save orwe_a"), std::string::npos) << readFile(log);
        Json::Value saved;
        ASSERT_TRUE(exportSavedGame(saved));
        std::vector<std::string> complete;
        for (const Json::Value& mission : saved["m_completeMissions"]) complete.push_back(mission.asString());
        for (const char* mission : {"ss_flamy_battle_1", "ss_flamy_battle_2"}) {
            EXPECT_NE(std::find(complete.begin(), complete.end(), grelt::Id(mission).toString()), complete.end())
                << mission;
        }
        std::unique_ptr<os::ProfileLock> lock;
        std::string why;
        EXPECT_EQ(os::ProfileLock::acquire(dir / "profile", lock, why), os::ProfileLock::Result::Locked)
            << "the profile is free";
    }
}

} // namespace

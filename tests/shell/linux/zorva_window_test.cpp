// The game's window taken away under a running game on an X server without
// a screen (Xvfb): destroyed by another program, as a window manager's or
// xdotool's close does, or its connection to the server cut, as xkill does.
// The run ends at once and cleanly: status 5 and one line saying why, the
// game saved (the player's progress intact), the profile free for the next
// copy.

#include <algorithm>
#include <chrono>
#include <cmath>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <memory>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include <glm/geometric.hpp>
#include <glm/trigonometric.hpp>
#include <glm/vec3.hpp>
#include <gtest/gtest.h>

#include "os/Profile.h"
#include "shell/linux/ShellOptions.h"
#include "tests/shell/linux/ChildProcess.h"
#include "tests/shell/linux/ZorvaProgram.h"

// Last: Xlib's macros (None, Status, Bool...) would clash with the names
// above; this file is compiled on its own for the same reason.
#include <X11/Xlib.h>
#include <X11/Xutil.h>

namespace {

namespace fs = std::filesystem;
using namespace zorva_test;
using Clock = ChildProcess::Clock;

// How long anything here is waited for before the test gives up on it: a
// safety net for a run that would never end, wide enough for the sanitizer
// build on a slow, busy machine; a run that ends cleanly takes a fraction.
constexpr std::chrono::minutes kPatience{5};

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
    const VirtualDisplay screen(dir / "xvfb.txt", "640x480x24", kPatience);
    ASSERT_FALSE(screen.name().empty()) << "Xvfb did not start: " << readFile(dir / "xvfb.txt");
    for (const Case& c : cases) {
        SCOPED_TRACE(c.how);
        ASSERT_TRUE(seedProfile({"ss_flamy_battle_1", "ss_flamy_battle_2"}));
        const fs::path log = dir / "window.log";
        const fs::path errors = dir / "stderr.txt";
        ChildProcess game({zorvaProgram(), "--bundle", GRELT_SOURCE_DIR, "--profile", (dir / "profile").string(), "--size",
                    "640x360", "--trace", "--event-log", log.string()},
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

namespace {

// The window of that title anywhere under `from`: under a window manager it
// lies inside the manager's frame. 0 when there is none.
Window findWindowUnder(Display* display, Window from, const char* title) {
    char* name = nullptr;
    if (XFetchName(display, from, &name) != 0 && name != nullptr) {
        const bool found = std::strcmp(name, title) == 0;
        XFree(name);
        if (found) return from;
    }
    Window root = 0;
    Window parent = 0;
    Window* children = nullptr;
    unsigned count = 0;
    if (XQueryTree(display, from, &root, &parent, &children, &count) == 0) return 0;
    Window found = 0;
    for (unsigned i = 0; i < count && found == 0; ++i) found = findWindowUnder(display, children[i], title);
    if (children != nullptr) XFree(children);
    return found;
}

// The root's child that holds the window: the window manager's frame
// around it, or the window itself without a manager.
Window topLevelOf(Display* display, Window window) {
    for (;;) {
        Window root = 0;
        Window parent = 0;
        Window* children = nullptr;
        unsigned count = 0;
        if (XQueryTree(display, window, &root, &parent, &children, &count) == 0) return 0;
        if (children != nullptr) XFree(children);
        if (parent == root || parent == 0) return window;
        window = parent;
    }
}

// A window manager, openbox, on the display; gone with the object.
class WindowManager {
public:
    WindowManager(const std::string& display, const fs::path& errors)
        : m_manager({"openbox"}, {"DISPLAY=" + display}, errors) {
        const std::unique_ptr<Display, int (*)(Display*)> x(XOpenDisplay(display.c_str()), XCloseDisplay);
        if (!m_manager.started() || x == nullptr) return;
        // It manages the screen once the root names its check window.
        const Atom check = XInternAtom(x.get(), "_NET_SUPPORTING_WM_CHECK", False);
        const Clock::time_point deadline = Clock::now() + kPatience;
        while (!m_running && Clock::now() < deadline) {
            Atom type = 0;
            int format = 0;
            unsigned long items = 0;
            unsigned long after = 0;
            unsigned char* value = nullptr;
            if (XGetWindowProperty(x.get(), DefaultRootWindow(x.get()), check, 0, 1, False, AnyPropertyType, &type,
                                   &format, &items, &after, &value) == Success) {
                m_running = items > 0;
                if (value != nullptr) XFree(value);
            }
            if (!m_running) ::usleep(50 * 1000);
        }
    }
    bool running() const { return m_running; }

private:
    ChildProcess m_manager;
    bool m_running = false;
};

// The game's event log in the test's folder, as options.
std::vector<std::string> eventLogIn(const fs::path& dir, std::vector<std::string> more = {}) {
    more.insert(more.begin(), {"--event-log", (dir / "window.log").string()});
    return more;
}

// The program on the display, tracing (its trace is its output); `extra`
// adds options.
std::unique_ptr<ChildProcess> startGame(const std::string& display, const fs::path& dir,
                                        const std::vector<std::string>& extra = {}) {
    std::vector<std::string> args = {zorvaProgram(), "--render-threads", "2", "--bundle", GRELT_SOURCE_DIR, "--profile",
                                     (dir / "profile").string(), "--trace"};
    args.insert(args.end(), extra.begin(), extra.end());
    return std::make_unique<ChildProcess>(
        args, std::vector<std::string>{"DISPLAY=" + display, "SDL_VIDEODRIVER=x11", "SDL_AUDIODRIVER=dummy"},
        dir / "stderr.txt");
}

// Reads the game's trace until a line that begins with `start`; false when
// none came before the patience ran out.
bool traceReaches(ChildProcess& game, const std::string& start) {
    const Clock::time_point deadline = Clock::now() + kPatience;
    for (;;) {
        const std::optional<std::string> line = game.line(deadline);
        if (!line) return false;
        if (line->rfind(start, 0) == 0) return true;
    }
}

// Asks the X server for the window's size as xdotool's windowsize does
// (under a window manager, the manager is asked), then reads the game's
// trace, which keeps it drawing, until the window is `width` x `height`;
// false, with the size it has, when it is not by the patience's end.
bool resizedTo(Display* display, Window window, ChildProcess& game, int askWidth, int askHeight, int width, int height,
               std::string& size) {
    XResizeWindow(display, window, static_cast<unsigned>(askWidth), static_cast<unsigned>(askHeight));
    XSync(display, False);
    const Clock::time_point deadline = Clock::now() + kPatience;
    for (;;) {
        XWindowAttributes attributes{};
        if (XGetWindowAttributes(display, window, &attributes) == 0) return false;
        size = std::to_string(attributes.width) + "x" + std::to_string(attributes.height);
        if (attributes.width == width && attributes.height == height) return true;
        if (Clock::now() >= deadline) return false;
        game.line(Clock::now() + std::chrono::milliseconds(50));
    }
}

// Made smaller than the smallest window by another program, the window is
// set back to it, with or without a window manager: 1x1 and 320x180 become
// 640x360; a size above it stays.
void expectNeverSmallerThanTheSmallestWindow(const std::string& display, const fs::path& dir) {
    std::unique_ptr<ChildProcess> game = startGame(display, dir);
    ASSERT_TRUE(game->started());
    ASSERT_TRUE(traceReaches(*game, "scene ")) << readFile(dir / "stderr.txt");
    const std::unique_ptr<Display, int (*)(Display*)> x(XOpenDisplay(display.c_str()), XCloseDisplay);
    ASSERT_NE(x, nullptr);
    const Window window = findWindowUnder(x.get(), DefaultRootWindow(x.get()), "Zorva");
    ASSERT_NE(window, 0u);
    const int smallest[] = {shell::kSmallestWindowWidth, shell::kSmallestWindowHeight};
    struct Ask {
        int width;
        int height;
        int expectedWidth;
        int expectedHeight;
    };
    for (const Ask& ask : {Ask{1, 1, smallest[0], smallest[1]}, Ask{900, 500, 900, 500},
                           Ask{320, 180, smallest[0], smallest[1]}, Ask{1000, 200, 1000, smallest[1]}}) {
        std::string size;
        EXPECT_TRUE(resizedTo(x.get(), window, *game, ask.width, ask.height, ask.expectedWidth, ask.expectedHeight, size))
            << "asked for " << ask.width << "x" << ask.height << ", the window is " << size;
    }
    XDestroyWindow(x.get(), window);
    XSync(x.get(), False);
    EXPECT_TRUE(game->drain(Clock::now() + kPatience)) << "the game did not end: " << readFile(dir / "stderr.txt");
}

// The line a lost window ends the run with says what became of the
// player's progress as it is: not saved, and why, when the save at the end
// failed (here the record's place taken by a folder during the run); nothing
// saved for the engine's sample, which keeps no progress.
TEST_F(ZorvaWindow, AWindowTakenAwaySaysWhatBecameOfTheProgress) {
    const VirtualDisplay screen(dir / "xvfb.txt", "640x480x24", kPatience);
    ASSERT_FALSE(screen.name().empty()) << "Xvfb did not start: " << readFile(dir / "xvfb.txt");
    const fs::path record = dir / "profile" / "defaults" / "k6f7277655f61.rec";
    struct Case {
        const char* name;
        std::vector<std::string> args;
        const char* shown;  // the trace line the window is taken away after
        bool recordTaken;
        std::string says;
    };
    const Case cases[] = {
        {"the game's save fails", eventLogIn(dir, {"--size", "640x360"}), "scene ", true,
         "zorva: the window was destroyed from outside; the run ends, the game not saved (" + record.string() +
             ": cannot replace it: Is a directory)"},
        {"the engine's sample", {"--engine-sample", "--size", "640x360"}, "frame 2 ", false,
         "zorva: the window was destroyed from outside; the run ends, nothing saved"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        fs::remove_all(dir / "profile");
        std::unique_ptr<ChildProcess> game = startGame(screen.name(), dir, c.args);
        ASSERT_TRUE(game->started());
        ASSERT_TRUE(traceReaches(*game, c.shown)) << readFile(dir / "stderr.txt");
        if (c.recordTaken) fs::create_directories(record / "taken");
        const std::unique_ptr<Display, int (*)(Display*)> display(XOpenDisplay(screen.name().c_str()), XCloseDisplay);
        ASSERT_NE(display, nullptr);
        const Window window = findWindow(display.get(), "Zorva");
        ASSERT_NE(window, 0u);
        XDestroyWindow(display.get(), window);
        XSync(display.get(), False);

        ASSERT_TRUE(game->drain(Clock::now() + kPatience)) << "the game did not end: " << readFile(dir / "stderr.txt");
        EXPECT_EQ(game->status(), 5);
        const std::vector<std::string> said = gameLines(readFile(dir / "stderr.txt"), false);
        EXPECT_NE(std::find(said.begin(), said.end(), c.says), said.end()) << readFile(dir / "stderr.txt");
        EXPECT_EQ(countContaining(said, "the game saved"), 0) << readFile(dir / "stderr.txt");
        if (c.recordTaken) {
            const std::vector<std::string> entries = lines(readFile(dir / "window.log"));
            ASSERT_FALSE(entries.empty());
            EXPECT_NE(entries.back().find(" save failed"), std::string::npos) << readFile(dir / "window.log");
        }
        fs::remove_all(dir / "profile");
    }
}

// SIGTERM to a game whose window is hidden (its loop sleeps between frames
// then) ends the run as closing the window does: the game saved, status 0.
TEST_F(ZorvaWindow, SigtermToAGameWithItsWindowHiddenEndsTheRunSaved) {
    const VirtualDisplay screen(dir / "xvfb.txt", "640x480x24", kPatience);
    ASSERT_FALSE(screen.name().empty()) << "Xvfb did not start: " << readFile(dir / "xvfb.txt");
    std::unique_ptr<ChildProcess> game = startGame(screen.name(), dir, eventLogIn(dir, {"--size", "640x360"}));
    ASSERT_TRUE(game->started());
    ASSERT_TRUE(traceReaches(*game, "scene ")) << readFile(dir / "stderr.txt");
    {
        const std::unique_ptr<Display, int (*)(Display*)> display(XOpenDisplay(screen.name().c_str()), XCloseDisplay);
        ASSERT_NE(display, nullptr);
        const Window window = findWindow(display.get(), "Zorva");
        ASSERT_NE(window, 0u);
        XUnmapWindow(display.get(), window);
        XSync(display.get(), False);
    }
    ASSERT_TRUE(traceReaches(*game, "lifecycle background")) << readFile(dir / "stderr.txt");
    ASSERT_TRUE(game->signal(SIGTERM));
    ASSERT_TRUE(game->drain(Clock::now() + kPatience)) << "the game did not end: " << readFile(dir / "stderr.txt");
    EXPECT_EQ(game->status(), 0) << readFile(dir / "stderr.txt");
    EXPECT_EQ(countStarting(gameLines(readFile(dir / "stderr.txt"), false), "zorva: "), 0)
        << readFile(dir / "stderr.txt");
    const std::vector<std::string> entries = lines(readFile(dir / "window.log"));
    ASSERT_FALSE(entries.empty());
    EXPECT_NE(entries.back().find(" save orwe_a"), std::string::npos) << readFile(dir / "window.log");
    Json::Value saved;
    EXPECT_TRUE(exportSavedGame(saved));
}

// Reads the game's trace (so it never waits on a full pipe) until the event
// log in the file holds a line with the text; false when none came before
// the patience ran out.
bool logReaches(ChildProcess& game, const fs::path& log, const std::string& text) {
    const Clock::time_point deadline = Clock::now() + kPatience;
    while (Clock::now() < deadline) {
        if (readFile(log).find(text) != std::string::npos) return true;
        game.line(std::min(deadline, Clock::now() + std::chrono::milliseconds(100)));
    }
    return false;
}

// A line of the game's event log: "FRAME SECONDS KIND DETAILS".
struct LogEntry {
    long frame = 0;
    double seconds = 0.0;
    std::string kind;
    std::string details;
};

std::vector<LogEntry> logEntries(const fs::path& log) {
    std::vector<LogEntry> entries;
    for (const std::string& line : lines(readFile(log))) {
        std::istringstream words(line);
        LogEntry entry;
        if (!(words >> entry.frame >> entry.seconds >> entry.kind)) continue;
        std::getline(words >> std::ws, entry.details);
        entries.push_back(entry);
    }
    return entries;
}

// Reads the game's trace until a line that begins with `start`, then on to
// the frame that took it in: that frame's number, or -1 when the patience
// ran out first.
long frameTakingIn(ChildProcess& game, const std::string& start) {
    if (!traceReaches(game, start)) return -1;
    const Clock::time_point deadline = Clock::now() + kPatience;
    for (;;) {
        const std::optional<std::string> line = game.line(deadline);
        if (!line) return -1;
        if (line->rfind("frame ", 0) == 0) return std::stol(line->substr(6));
    }
}

// Reads the game's trace (so it never waits on a full pipe) until the event
// log holds a line of a frame after `frame` whose game time in its scene
// is `seconds` past that frame's; that line's frame, or -1 when the
// patience ran out first. Game time, not the machine's: however slowly the
// frames come, the game has flown that long.
long frameSecondsAfter(ChildProcess& game, const fs::path& log, long frame, double seconds) {
    const Clock::time_point deadline = Clock::now() + kPatience;
    while (Clock::now() < deadline) {
        std::optional<double> from;
        for (const LogEntry& entry : logEntries(log)) {
            if (entry.frame < frame) continue;
            if (!from) from = entry.seconds;
            if (entry.seconds >= *from + seconds) return entry.frame;
        }
        game.line(std::min(deadline, Clock::now() + std::chrono::milliseconds(100)));
    }
    return -1;
}

// How far, in degrees, the player's ship turned from the start of frame
// `from` to the start of frame `to`, by the log's "heading" lines (one a
// degree turned): -1 when the log has no heading before `from`.
double degreesTurned(const std::vector<LogEntry>& entries, long from, long to) {
    const auto noseAt = [&entries](long frame) -> std::optional<glm::vec3> {
        std::optional<glm::vec3> nose;
        for (const LogEntry& entry : entries) {
            if (entry.frame > frame) break;
            float yaw = 0.0f;
            float pitch = 0.0f;
            if (entry.kind != "heading" || std::sscanf(entry.details.c_str(), "yaw=%f pitch=%f", &yaw, &pitch) != 2) {
                continue;
            }
            const float y = glm::radians(yaw);
            const float p = glm::radians(pitch);
            nose = glm::vec3(std::cos(p) * std::sin(y), std::sin(p), -std::cos(p) * std::cos(y));
        }
        return nose;
    };
    const std::optional<glm::vec3> before = noseAt(from);
    const std::optional<glm::vec3> after = noseAt(to);
    if (!before || !after) return -1.0;
    return glm::degrees(std::acos(std::clamp(glm::dot(*before, *after), -1.0f, 1.0f)));
}

// In the first battle, the desktop's mouse steering (its pointer hidden and
// kept in the window): the pointer resting on the HUD's pause button, in
// the top right corner where a pointer pushed that way comes to rest, is on
// its way to a click and turns the ship no more than the pointer at the
// centre does, each held for a second of the battle's time, while just
// below the button it turns the ship hard; then the button's click opens
// the pause menu, and the battle stands still behind it.
TEST_F(ZorvaWindow, ThePointerRestingOnTheHudsPauseButtonTurnsTheShipNoMoreThanAtTheCentreAndItsClickPauses) {
    const VirtualDisplay screen(dir / "xvfb.txt", "640x480x24", kPatience);
    ASSERT_FALSE(screen.name().empty()) << "Xvfb did not start: " << readFile(dir / "xvfb.txt");
    ASSERT_TRUE(seedProfile({}, wholeTutorialShown()));
    const fs::path log = dir / "window.log";
    std::unique_ptr<ChildProcess> game =
        startGame(screen.name(), dir, eventLogIn(dir, {"--size", "640x360", "--mission", "ss_flamy_battle_1"}));
    ASSERT_TRUE(game->started());
    ASSERT_TRUE(traceReaches(*game, "pointer captured")) << readFile(dir / "stderr.txt");
    // The HUD shows, and its button with it, once the intro has been flown.
    ASSERT_TRUE(logReaches(*game, log, " trigger onIntroCompleted")) << readFile(log);
    const std::string xdotool = "DISPLAY=" + screen.name() + " xdotool search --name '^Zorva$' ";
    const auto pointerTo = [&](int x, int y) {
        return std::system((xdotool + "mousemove --window %1 " + std::to_string(x) + " " + std::to_string(y)).c_str()) == 0;
    };
    struct Hold {
        const char* where;
        int x;
        int y;
        double degrees = -1.0;
    };
    // The pointer comes to the centre from beside it (a move to where it
    // already is would tell the game nothing).
    ASSERT_TRUE(pointerTo(300, 180)) << "xdotool found no window";
    Hold holds[] = {{"at the centre", 320, 180}, {"on the pause button", 632, 8}, {"just below the button", 632, 60}};
    for (Hold& hold : holds) {
        SCOPED_TRACE(hold.where);
        ASSERT_TRUE(pointerTo(hold.x, hold.y));
        const long from = frameTakingIn(*game, "mouse move " + std::to_string(hold.x) + " " + std::to_string(hold.y));
        ASSERT_GE(from, 0) << readFile(dir / "stderr.txt");
        const long to = frameSecondsAfter(*game, log, from, 1.0);
        ASSERT_GT(to, from) << readFile(log);
        hold.degrees = degreesTurned(logEntries(log), from, to);
        ASSERT_GE(hold.degrees, 0.0) << "the log tells the ship's heading\n" << readFile(log);
    }
    // One degree each way is what the log's headings can miss.
    EXPECT_LE(holds[1].degrees, holds[0].degrees + 2.0 * 1.0)
        << "resting on the pause button the ship turned " << holds[1].degrees << " degrees, at the centre "
        << holds[0].degrees;
    // Off the button the pointer in that corner turns the ship hard, as ever.
    EXPECT_GT(holds[2].degrees, 10.0) << "just below the pause button the ship turned " << holds[2].degrees
                                      << " degrees";
    RecordProperty("degrees_at_centre", std::to_string(holds[0].degrees));
    RecordProperty("degrees_on_pause_button", std::to_string(holds[1].degrees));
    RecordProperty("degrees_below_pause_button", std::to_string(holds[2].degrees));

    ASSERT_TRUE(pointerTo(632, 8));
    ASSERT_EQ(std::system((xdotool + "click 1").c_str()), 0);
    ASSERT_TRUE(logReaches(*game, log, " window open PauseMenuPopup")) << readFile(log);
    const std::vector<std::string> entries = lines(readFile(log));
    const auto opened = std::find_if(entries.begin(), entries.end(), [](const std::string& line) {
        return line.find(" window open PauseMenuPopup") != std::string::npos;
    });
    ASSERT_NE(opened, entries.end());
    ASSERT_TRUE(game->signal(SIGTERM));
    ASSERT_TRUE(game->drain(Clock::now() + kPatience)) << "the game did not end: " << readFile(dir / "stderr.txt");
    EXPECT_EQ(game->status(), 0) << readFile(dir / "stderr.txt");
    const std::vector<std::string> all = lines(readFile(log));
    EXPECT_FALSE(std::any_of(all.begin() + (opened - entries.begin()), all.end(), [](const std::string& line) {
        return line.find(" trigger onUpdate") != std::string::npos;
    })) << "the battle ran behind the pause\n" << readFile(log);
}

// The window tells the window manager how small it may be made: a player
// dragging its edge stops at the smallest window, where the frames shrunk
// into it still draw texts a player reads. Without a window manager to
// keep to that, the game itself sets a smaller window back.
TEST_F(ZorvaWindow, TheWindowCannotBeMadeSmallerThanTheSmallestWindow) {
    const VirtualDisplay screen(dir / "xvfb.txt", "1280x720x24", kPatience);
    ASSERT_FALSE(screen.name().empty()) << "Xvfb did not start: " << readFile(dir / "xvfb.txt");
    std::unique_ptr<ChildProcess> game = startGame(screen.name(), dir);
    ASSERT_TRUE(game->started());
    ASSERT_TRUE(traceReaches(*game, "scene ")) << readFile(dir / "stderr.txt");
    const std::unique_ptr<Display, int (*)(Display*)> display(XOpenDisplay(screen.name().c_str()), XCloseDisplay);
    ASSERT_NE(display, nullptr);
    const Window window = findWindow(display.get(), "Zorva");
    ASSERT_NE(window, 0u);
    XSizeHints hints{};
    long supplied = 0;
    ASSERT_NE(XGetWMNormalHints(display.get(), window, &hints, &supplied), 0);
    EXPECT_NE(hints.flags & PMinSize, 0);
    EXPECT_EQ(hints.min_width, shell::kSmallestWindowWidth);
    EXPECT_EQ(hints.min_height, shell::kSmallestWindowHeight);
    XDestroyWindow(display.get(), window);
    XSync(display.get(), False);
    EXPECT_TRUE(game->drain(Clock::now() + kPatience)) << "the game did not end: " << readFile(dir / "stderr.txt");
    fs::remove_all(dir / "profile");
    expectNeverSmallerThanTheSmallestWindow(screen.name(), dir);
}

// The window under a window manager, openbox, as a desktop player has it.
class ZorvaWindowManager : public ZorvaProgramTest {};

// Closed from outside as xdotool's windowclose does (the window destroyed
// under the game), the window ends the run cleanly every time: ten runs,
// each ending with status 5 and the game saved. A close that hangs hangs for
// ever, so each run's limit is only a safety net; how long each took is
// printed.
TEST_F(ZorvaWindowManager, TheWindowClosedFromOutsideTenTimesEndsEveryRunSaved) {
    const VirtualDisplay screen(dir / "xvfb.txt", "1280x720x24", kPatience);
    ASSERT_FALSE(screen.name().empty()) << "Xvfb did not start: " << readFile(dir / "xvfb.txt");
    const WindowManager manager(screen.name(), dir / "openbox.txt");
    ASSERT_TRUE(manager.running()) << "openbox did not start: " << readFile(dir / "openbox.txt");
    const std::string close = "DISPLAY=" + screen.name() + " xdotool search --name '^Zorva$' windowclose";
    std::string took;
    for (int run = 1; run <= 10; ++run) {
        SCOPED_TRACE("run " + std::to_string(run));
        fs::remove_all(dir / "profile");
        std::unique_ptr<ChildProcess> game = startGame(screen.name(), dir, eventLogIn(dir, {"--size", "640x360"}));
        ASSERT_TRUE(game->started());
        ASSERT_TRUE(traceReaches(*game, "scene ")) << readFile(dir / "stderr.txt");
        const Clock::time_point closed = Clock::now();
        ASSERT_EQ(std::system(close.c_str()), 0) << "xdotool found no window to close";
        ASSERT_TRUE(game->drain(Clock::now() + kPatience)) << "the game did not end: " << readFile(dir / "stderr.txt");
        const int status = game->status();
        const double seconds = std::chrono::duration<double>(Clock::now() - closed).count();
        char line[32];
        std::snprintf(line, sizeof line, "%s%.2f", took.empty() ? "" : " ", seconds);
        took += line;
        EXPECT_EQ(status, 5) << readFile(dir / "stderr.txt");
        const std::vector<std::string> said = gameLines(readFile(dir / "stderr.txt"), false);
        EXPECT_EQ(countContaining(said, "zorva: the window was destroyed from outside; the run ends, the game saved"),
                  1)
            << readFile(dir / "stderr.txt");
        const std::vector<std::string> entries = lines(readFile(dir / "window.log"));
        ASSERT_FALSE(entries.empty());
        EXPECT_NE(entries.back().find(" save orwe_a"), std::string::npos) << readFile(dir / "window.log");
        Json::Value saved;
        EXPECT_TRUE(exportSavedGame(saved));
    }
    std::printf("closed from outside, seconds until each run ended: %s\n", took.c_str());
    RecordProperty("seconds", took);
}

TEST_F(ZorvaWindowManager, TheWindowCannotBeMadeSmallerThanTheSmallestWindow) {
    const VirtualDisplay screen(dir / "xvfb.txt", "1280x720x24", kPatience);
    ASSERT_FALSE(screen.name().empty()) << "Xvfb did not start: " << readFile(dir / "xvfb.txt");
    const WindowManager manager(screen.name(), dir / "openbox.txt");
    ASSERT_TRUE(manager.running()) << "openbox did not start: " << readFile(dir / "openbox.txt");
    expectNeverSmallerThanTheSmallestWindow(screen.name(), dir);
}

// Asked for at 1280x720 (the default) on a screen of that size, the window
// opens smaller, at the same shape, so that it fits the screen with its title
// bar and edges.
TEST_F(ZorvaWindowManager, TheWindowOpensInsideItsScreenFrameAndAll) {
    const VirtualDisplay screen(dir / "xvfb.txt", "1280x720x24", kPatience);
    ASSERT_FALSE(screen.name().empty()) << "Xvfb did not start: " << readFile(dir / "xvfb.txt");
    const WindowManager manager(screen.name(), dir / "openbox.txt");
    ASSERT_TRUE(manager.running()) << "openbox did not start: " << readFile(dir / "openbox.txt");
    std::unique_ptr<ChildProcess> game = startGame(screen.name(), dir);
    ASSERT_TRUE(game->started());
    ASSERT_TRUE(traceReaches(*game, "scene ")) << readFile(dir / "stderr.txt");
    const std::unique_ptr<Display, int (*)(Display*)> display(XOpenDisplay(screen.name().c_str()), XCloseDisplay);
    ASSERT_NE(display, nullptr);
    const Window window = findWindowUnder(display.get(), DefaultRootWindow(display.get()), "Zorva");
    ASSERT_NE(window, 0u);
    // Framed by the manager, then fitted: looked at until it fits.
    XWindowAttributes frame{};
    XWindowAttributes client{};
    const auto fits = [&] {
        const Window top = topLevelOf(display.get(), window);
        if (top == window || XGetWindowAttributes(display.get(), top, &frame) == 0 ||
            XGetWindowAttributes(display.get(), window, &client) == 0) {
            return false;
        }
        const int border = frame.border_width;
        return frame.x >= 0 && frame.y >= 0 && frame.x + frame.width + 2 * border <= 1280 &&
               frame.y + frame.height + 2 * border <= 720;
    };
    const Clock::time_point deadline = Clock::now() + kPatience;
    while (!fits() && Clock::now() < deadline) ::usleep(50 * 1000);
    EXPECT_TRUE(fits()) << "the frame at " << frame.x << "," << frame.y << " is " << frame.width << "x" << frame.height;
    EXPECT_LT(client.height, 720) << "room was left for the title bar";
    // The shape asked for, to the point.
    EXPECT_LE(std::abs(client.width * 720 - client.height * 1280), 1280) << client.width << "x" << client.height;
    XDestroyWindow(display.get(), window);
    XSync(display.get(), False);
    EXPECT_TRUE(game->drain(Clock::now() + kPatience)) << "the game did not end: " << readFile(dir / "stderr.txt");
}

} // namespace

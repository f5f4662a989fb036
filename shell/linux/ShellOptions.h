#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

namespace shell {

// The smallest window the game allows, in pixels. The GUI scales with the
// window's width (800 layout units across), and its smallest texts are 14
// units: at 640 pixels across they are 11 pixels, the least at which a
// capital is 8 pixels tall and a Japanese or Korean character 10, which a
// player still reads. The window cannot be made smaller, nor asked for
// smaller (--size) where a player sees it: with a window, and in the layout
// check, which looks at the screens as a player sees them. Headless runs
// keep any size: their frames are only for tests, which draw small ones to
// be quick.
constexpr int kSmallestWindowWidth = 640;
constexpr int kSmallestWindowHeight = 360;

// What the command line asks of the desktop shell.
struct ShellOptions {
    std::filesystem::path bundle;            // the folder holding data/
    bool headless = false;                   // no window; frames stay in memory
    bool fullscreen = false;                 // the window starts full screen
    std::optional<std::int64_t> frames;      // stop after this many frames
    std::filesystem::path screenshot;        // PNG of the last frame, when set
    int width = 1280;
    int height = 720;
    bool sizeGiven = false;                  // --size was on the command line
    double scale = 1.0;                      // view points to pixels, for touches
    std::filesystem::path profile;           // empty: the platform default
    std::filesystem::path input;             // scripted events, when set
    std::string world = "data/worlds/sample.world";
    std::string server;                      // the game server's URL; empty: offline
    std::string showWindow;                  // a window to open over the first scene
    std::string scene;                       // start-up goes straight to this scene
    // The mission runner (test options of the game):
    std::string mission;                     // start-up plays this mission
    std::string missionParams;               // its extra parameters, a JSON object
    std::optional<double> dt;                // every frame lasts this many seconds
    std::filesystem::path eventLog;          // one line per event of the run
    std::string exitOnScene;                 // the run ends well once this scene shows
    std::filesystem::path extraScript;       // run after the boot script
    bool autoContinue = false;               // presses the "continue" buttons
    bool trace = false;                      // print lifecycle, touches and frames
    unsigned renderThreads = 0;              // the rasteriser's threads; 0: one per processor
    // The layout check (test options of the game):
    bool checkLayout = false;                // look at every screen, report findings
    std::string checkLayoutPass;             // one pass of it, in this language
    std::filesystem::path layoutFile;        // only this layout file, over the menu
    std::filesystem::path layoutShots;       // a picture of each screen looked at, here
    bool noDevice = false;                   // test switch: no Metal device
    bool engineSample = false;               // the engine's sample instead of the game
    bool help = false;
};

// Parses argv (without the program name). Nothing on a bad command line,
// with a one-line reason in `error`.
std::optional<ShellOptions> parseShellOptions(const std::vector<std::string>& args,
                                              const std::filesystem::path& defaultBundle, std::string& error);

const char* shellUsage();

} // namespace shell

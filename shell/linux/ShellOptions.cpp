/*
 * Turns the command line's words into a ShellOptions in two stages. A loop reads them from left to
 * right, takes the value an option needs and checks it by itself; the tests after the loop judge
 * options against each other and look at the files and folders they name. The first problem ends
 * the work with a reason in `error` and no options, so a caller never sees a half-read result. The
 * second stage depends on its order: a layout check pass switches on the layout check, and that
 * switches on headless, before the rules that read those flags.
 */
#include "shell/linux/ShellOptions.h"

#include <charconv>
#include <cmath>
#include <system_error>

#include <json/json.h>

#include "os/HttpSession.h"

namespace shell {

namespace {

// The whole text must be the number: from_chars stops at the "x" of "12x", so ptr falls short of
// end and the text is refused. An empty text, a leading "+" or space and a number too large for 64
// bits fail as well. "-5" passes, so callers check the range themselves.
bool parseInt(const std::string& text, std::int64_t& out) {
    const char* end = text.data() + text.size();
    auto [ptr, ec] = std::from_chars(text.data(), end, out);
    return ec == std::errc() && ptr == end;
}

// from_chars reads a decimal point whatever the locale is. It also accepts "inf" and "nan", which
// isfinite turns away here, so callers need only compare against their limits.
bool parseDouble(const std::string& text, double& out) {
    const char* end = text.data() + text.size();
    auto [ptr, ec] = std::from_chars(text.data(), end, out);
    return ec == std::errc() && ptr == end && std::isfinite(out);
}

// Sizes beyond this would ask the rasteriser for gigabytes per frame.
constexpr std::int64_t kMaxSide = 8192;
// More rasteriser threads than this only take turns.
constexpr std::int64_t kMaxRenderThreads = 256;

} // namespace

// The text is a constant nobody frees. Its numbers are written out by hand: 640x360 has to follow
// kSmallestWindowWidth and kSmallestWindowHeight, and the range of --dt the test in
// parseShellOptions.
const char* shellUsage() {
    return "usage: zorva [--bundle DIR] [--headless | --fullscreen] [--frames N] [--screenshot FILE.png] [--size WxH]\n"
           "             [--scale S] [--profile DIR] [--input FILE] [--server URL] [--trace] [--render-threads N]\n"
           "             [--engine-sample [--world PATH]] [--show-window NAME]\n"
           "             [--mission ID [--mission-params JSON]] [--dt S] [--event-log FILE]\n"
           "             [--exit-on-scene NAME] [--extra-script FILE] [--auto-continue] [--scene ID]\n"
           "             [--check-layout [--layout FILE] [--layout-shots DIR] [--check-layout-pass LANG]]\n"
           "  --server takes an https:// URL, or http:// to this machine; --profile names a folder.\n"
           "  --fullscreen opens the window full screen (F11 or Alt+Return toggles it).\n"
           "  --size is at least 640x360, the smallest window, but for a --headless run's frames.\n"
           "  --render-threads draws each frame on N threads (default: one per processor the game may use).\n"
           "  --mission plays a mission of the game data at start-up (--mission-params: a JSON object of\n"
           "  its extra parameters, such as {\"freehunt_duration\": 120}); --dt fixes every frame's time\n"
           "  (0 < S <= 1 seconds); --event-log writes \"FRAME SECONDS KIND DETAILS\" lines; --exit-on-scene\n"
           "  ends the run with status 0 once the scene shows (3 when --frames runs out first);\n"
           "  --extra-script runs a Squirrel file after data/script/Boot.nut; --auto-continue presses a\n"
           "  visible continue button or hint banner half a second after it shows. Input lines may name SCENE+N for\n"
           "  the N-th frame after the scene showed, FRAME click ID taps the visible widget with that\n"
           "  id and FRAME wait ID holds the lines after it until that widget shows (ID may be PARENT/CHILD);\n"
           "  FRAME hunt gives the mouse to a hand that plays a battle by what its HUD shows (hunt off: back).\n"
           "  --scene starts on a scene by its id (main_menu without the splash, asset_loading_scene).\n"
           "  --check-layout [--size WxH] [--layout FILE] looks at every screen (or at one layout file over\n"
           "  the menu) at 1280x720, 960x540 and 640x360 in every language, prints one LAYOUT line per\n"
           "  finding and exits 1 when there is any; --layout-shots DIR keeps a picture of each screen it\n"
           "  looked at; --check-layout-pass LANG is one size and language of it.\n";
}

// Starts from the struct's defaults, so an option that is not given keeps the value the header
// shows. When one that takes a value comes twice, the later one counts: "--frames 5 --frames 9"
// leaves 9. On success `error` is left as it was.
std::optional<ShellOptions> parseShellOptions(const std::vector<std::string>& args,
                                              const std::filesystem::path& defaultBundle, std::string& error) {
    ShellOptions options;
    options.bundle = defaultBundle;
    // The world's path has a default, so the path alone cannot tell whether --world was given; the
    // test after the loop needs to know.
    bool worldGiven = false;
    for (std::size_t i = 0; i < args.size(); ++i) {
        const std::string& arg = args[i];
        // Takes the next word whatever it looks like and moves i past it, so the loop does not
        // read it as an option: "--frames --trace" fails on "--trace" as a number. `arg` still
        // refers to the option's own word, which keeps the message right.
        auto value = [&](std::string& out) {
            if (i + 1 >= args.size()) {
                error = arg + " needs a value";
                return false;
            }
            out = args[++i];
            return true;
        };
        std::string text;
        if (arg == "--headless") {
            options.headless = true;
        } else if (arg == "--fullscreen") {
            options.fullscreen = true;
        } else if (arg == "--trace") {
            options.trace = true;
        } else if (arg == "--no-device") {
            options.noDevice = true;
        } else if (arg == "--engine-sample") {
            options.engineSample = true;
        } else if (arg == "--help" || arg == "-h") {
            // Reading goes on after --help, so a mistake elsewhere on the line is reported instead
            // of the usage being shown.
            options.help = true;
        } else if (arg == "--bundle") {
            if (!value(text)) return std::nullopt;
            options.bundle = text;
        } else if (arg == "--frames") {
            if (!value(text)) return std::nullopt;
            // The field is an optional, so "--frames 0" stays distinct from no --frames at all.
            std::int64_t frames = 0;
            if (!parseInt(text, frames) || frames < 0) {
                error = "--frames needs a whole number of frames, not \"" + text + "\"";
                return std::nullopt;
            }
            options.frames = frames;
        } else if (arg == "--screenshot") {
            if (!value(text)) return std::nullopt;
            options.screenshot = text;
        } else if (arg == "--size") {
            if (!value(text)) return std::nullopt;
            // Splits at the first "x": "1280x720" gives x = 4, then "1280" and "720". "640x"
            // leaves an empty height and "640x360x2" the height "360x2", and parseInt refuses
            // both. The sides are read as 64 bits and held to kMaxSide before they are narrowed to
            // int.
            const std::size_t x = text.find('x');
            std::int64_t w = 0;
            std::int64_t h = 0;
            if (x == std::string::npos || !parseInt(text.substr(0, x), w) || !parseInt(text.substr(x + 1), h) ||
                w <= 0 || h <= 0 || w > kMaxSide || h > kMaxSide) {
                error = "--size needs WIDTHxHEIGHT between 1 and 8192, not \"" + text + "\"";
                return std::nullopt;
            }
            options.width = static_cast<int>(w);
            options.height = static_cast<int>(h);
            options.sizeGiven = true;
        } else if (arg == "--scale") {
            if (!value(text)) return std::nullopt;
            double scale = 0.0;
            // The range test relies on parseDouble having refused NaN, which compares false with
            // everything and would pass both comparisons.
            if (!parseDouble(text, scale) || scale <= 0.0 || scale > 16.0) {
                error = "--scale needs a number above 0 and at most 16, not \"" + text + "\"";
                return std::nullopt;
            }
            options.scale = scale;
        } else if (arg == "--profile") {
            if (!value(text)) return std::nullopt;
            options.profile = text;
        } else if (arg == "--input") {
            if (!value(text)) return std::nullopt;
            options.input = text;
        } else if (arg == "--world") {
            if (!value(text)) return std::nullopt;
            options.world = text;
            worldGiven = true;
        } else if (arg == "--server") {
            if (!value(text)) return std::nullopt;
            options.server = text;
        } else if (arg == "--show-window") {
            if (!value(text)) return std::nullopt;
            options.showWindow = text;
        } else if (arg == "--mission") {
            if (!value(text)) return std::nullopt;
            // An empty string in the options means that no mission was asked for, so an empty id
            // would be dropped without a word. --scene is held to the same rule.
            if (text.empty()) {
                error = "--mission needs a mission id";
                return std::nullopt;
            }
            options.mission = text;
        } else if (arg == "--mission-params") {
            if (!value(text)) return std::nullopt;
            // Parsed only to find mistakes early: the text itself is kept, and main parses it
            // again for the game. Valid JSON that is no object, such as 5 or [1], is refused too.
            Json::Value params;
            Json::CharReaderBuilder builder;
            std::string why;
            const std::unique_ptr<Json::CharReader> reader(builder.newCharReader());
            if (!reader->parse(text.data(), text.data() + text.size(), &params, &why) || !params.isObject()) {
                error = "--mission-params needs a JSON object, such as {\"freehunt_duration\": 120}";
                return std::nullopt;
            }
            options.missionParams = text;
        } else if (arg == "--render-threads") {
            if (!value(text)) return std::nullopt;
            std::int64_t threads = 0;
            // 0 is refused because in the options it stands for the default, one thread per
            // processor.
            if (!parseInt(text, threads) || threads < 1 || threads > kMaxRenderThreads) {
                error = "--render-threads needs a number of threads from 1 to " + std::to_string(kMaxRenderThreads) +
                        ", not \"" + text + "\"";
                return std::nullopt;
            }
            options.renderThreads = static_cast<unsigned>(threads);
        } else if (arg == "--dt") {
            if (!value(text)) return std::nullopt;
            double dt = 0.0;
            // Zero is refused because main hands on a frame time of 0 for a windowed run without
            // --dt, so the two could not be told apart.
            if (!parseDouble(text, dt) || dt <= 0.0 || dt > 1.0) {
                error = "--dt needs a frame time in seconds above 0 and at most 1, not \"" + text + "\"";
                return std::nullopt;
            }
            options.dt = dt;
        } else if (arg == "--event-log") {
            if (!value(text)) return std::nullopt;
            options.eventLog = text;
        } else if (arg == "--exit-on-scene") {
            if (!value(text)) return std::nullopt;
            options.exitOnScene = text;
        } else if (arg == "--extra-script") {
            if (!value(text)) return std::nullopt;
            options.extraScript = text;
        } else if (arg == "--scene") {
            if (!value(text)) return std::nullopt;
            if (text.empty()) {
                error = "--scene needs a scene id";
                return std::nullopt;
            }
            options.scene = text;
        } else if (arg == "--auto-continue") {
            options.autoContinue = true;
        } else if (arg == "--check-layout") {
            options.checkLayout = true;
        } else if (arg == "--check-layout-pass") {
            if (!value(text)) return std::nullopt;
            // main takes an empty language to mean the whole check rather than one pass, so an
            // empty code must not get that far.
            if (text.empty()) {
                error = "--check-layout-pass needs a language code";
                return std::nullopt;
            }
            options.checkLayoutPass = text;
        } else if (arg == "--layout") {
            if (!value(text)) return std::nullopt;
            options.layoutFile = text;
        } else if (arg == "--layout-shots") {
            if (!value(text)) return std::nullopt;
            options.layoutShots = text;
        } else {
            // Stray words end up here as well: no argument is accepted without an option in front
            // of it.
            error = "unknown option \"" + arg + "\"";
            return std::nullopt;
        }
    }
    // What a value can only be judged by once all are read, or by looking
    // at what it names. Said now rather than found out later, or never.
    std::error_code ec;
    if (options.fullscreen && options.headless) {
        error = "--fullscreen needs a window, and --headless has none";
        return std::nullopt;
    }
    if (worldGiven && !options.engineSample) {
        error = "--world is for the engine sample: add --engine-sample";
        return std::nullopt;
    }
    // Text and path options count as given when they are not empty, --dt when it holds a value.
    // Since --dt is refused with the engine sample, the frame time main gives the sample is either
    // 1/60 or 0.
    const bool runnerOptions = !options.mission.empty() || !options.missionParams.empty() || options.dt ||
                               !options.eventLog.empty() || !options.exitOnScene.empty() ||
                               !options.extraScript.empty() || options.autoContinue || !options.scene.empty();
    if (runnerOptions && options.engineSample) {
        error = "the mission runner's options are for the game, not the engine sample";
        return std::nullopt;
    }
    // One pass is part of the check and keeps its rules, so this comes before every test of
    // checkLayout. It is also what lets --layout go with --check-layout-pass alone.
    if (!options.checkLayoutPass.empty()) options.checkLayout = true;
    if (options.checkLayout) {
        // It runs the game's screens itself, headless, on a profile of its own.
        const bool steered = !options.mission.empty() || !options.scene.empty() || !options.showWindow.empty() ||
                             !options.input.empty() || options.frames || !options.screenshot.empty() ||
                             options.autoContinue || !options.exitOnScene.empty();
        // --dt, --event-log and --extra-script are not counted as steering and may go with the
        // check. "--frames 0" is counted, as the optional then holds a value.
        if (options.engineSample || steered) {
            error = "--check-layout goes its own way through the game: leave out what else steers the run";
            return std::nullopt;
        }
        options.headless = true;
    }
    // The check has just been made headless, so it is named here beside the windowed runs to keep
    // the limit for it. "--headless --size 320x180" passes; the same size with a window or with
    // --check-layout does not, and neither does 640x200, whose height alone is too small.
    if ((!options.headless || options.checkLayout) && options.sizeGiven &&
        (options.width < kSmallestWindowWidth || options.height < kSmallestWindowHeight)) {
        error = "--size " + std::to_string(options.width) + "x" + std::to_string(options.height) + " is below the smallest window, " +
                std::to_string(kSmallestWindowWidth) + "x" + std::to_string(kSmallestWindowHeight) +
                (options.checkLayout ? ", which the layout check looks at as a player sees it"
                                     : ", where the game's texts are still read (headless runs draw any size)");
        return std::nullopt;
    }
    if ((!options.layoutFile.empty() || !options.layoutShots.empty()) && !options.checkLayout) {
        error = "--layout and --layout-shots go with --check-layout";
        return std::nullopt;
    }
    // A folder that is not there yet is fine, as the pass creates it. The calls that take ec do
    // not throw: where the path cannot be looked at they answer false, and the option is let
    // through.
    if (!options.layoutShots.empty() && std::filesystem::exists(options.layoutShots, ec) &&
        !std::filesystem::is_directory(options.layoutShots, ec)) {
        error = "--layout-shots needs a folder, and " + options.layoutShots.string() + " is a file";
        return std::nullopt;
    }
    // Stricter than the folder test above: this file is read, so it has to exist already.
    // --extra-script is judged the same way.
    if (!options.layoutFile.empty() && !std::filesystem::is_regular_file(options.layoutFile, ec)) {
        error = "--layout needs a file, and " + options.layoutFile.string() + " is not one";
        return std::nullopt;
    }
    if (!options.scene.empty() && !options.mission.empty()) {
        error = "--scene and --mission both say where start-up goes: give one";
        return std::nullopt;
    }
    // main looks at the parameters only when there is a mission, so without this they would be
    // ignored in silence.
    if (!options.missionParams.empty() && options.mission.empty()) {
        error = "--mission-params goes with --mission";
        return std::nullopt;
    }
    if (!options.extraScript.empty() && !std::filesystem::is_regular_file(options.extraScript, ec)) {
        error = "--extra-script needs a file, and " + options.extraScript.string() + " is not one";
        return std::nullopt;
    }
    // The log may be a new file, so only a folder is refused here. Whether the file can be opened
    // shows when main opens it.
    if (!options.eventLog.empty() && std::filesystem::is_directory(options.eventLog, ec)) {
        error = "--event-log needs a file, and " + options.eventLog.string() + " is a folder";
        return std::nullopt;
    }
    // Which addresses are allowed is decided in os::HttpSession. An empty server means an offline
    // run and is not checked.
    if (!options.server.empty() && !os::HttpSession::isPermittedUrl(options.server)) {
        // Shown without what a URL may carry of a password.
        error = "--server needs an https:// URL, or http:// to this machine, not " +
                os::HttpSession::redactedUrl(options.server);
        return std::nullopt;
    }
    // exists is asked first because is_directory is also false for a path that is not there, and a
    // missing profile folder is no mistake at this point.
    if (!options.profile.empty() && std::filesystem::exists(options.profile, ec) &&
        !std::filesystem::is_directory(options.profile, ec)) {
        error = "--profile needs a folder, and " + options.profile.string() + " is a file";
        return std::nullopt;
    }
    // Only a folder is refused, so a pipe or a terminal device can serve as the script, which a
    // test for a regular file would not allow. A missing file also passes this test.
    if (!options.input.empty() && std::filesystem::is_directory(options.input, ec)) {
        error = "--input needs a file, and " + options.input.string() + " is a folder";
        return std::nullopt;
    }
    return options;
}

} // namespace shell

/*
 * Starts the program: reads the options, answers --help and the whole layout check at once, and
 * otherwise sets up an AppDelegate and runs either the engine's sample or the game under it. What
 * must be settled before the options move into the AppDelegate, such as the frame time, the event
 * log, the sound output and the drawing threads, is done first. The game and the shell are then
 * joined by callbacks that ask for values while the run goes on. One pass of the layout check is
 * driven from the frame observer, and its findings decide the exit status once the run is over.
 */
#include <algorithm>
#include <cstdio>
#include <memory>
#include <sstream>
#include <filesystem>
#include <set>
#include <string>
#include <vector>

#include <json/json.h>
#include <malloc.h>

#include "engine/platform/Platform.h"
#include "fmod/System.h"
#include "Metal/MTLTypes.h"
#include "tb/TBLanguage.h"
#include "game/app/EventLog.h"
#include "game/flow/GameController.h"
#include "shell/linux/testing/AutoContinue.h"
#include "shell/linux/testing/HeadingLog.h"
#include "shell/linux/testing/HudReading.h"
#include "shell/linux/testing/LayoutTour.h"
#include "shell/linux/testing/WindowShowcase.h"
#include "game/flow/Zorva3dAppDelegate.h"
#include "shell/linux/AppDelegate.h"
#include "shell/linux/EngineOnlyDelegate.h"
#include "shell/linux/LayoutCheck.h"
#include "shell/linux/ShellOptions.h"

#ifndef ZORVA_DEFAULT_BUNDLE
// Used when the build names no folder: the data is then looked for from the working directory,
// unless --bundle says otherwise.
#define ZORVA_DEFAULT_BUNDLE "."
#endif

// Read by LeakSanitizer in the sanitizer builds, unused elsewhere. The
// system's D-Bus library, which SDL's video starts with a window and never
// shuts down, keeps a buffer where the leak checker cannot see it: not the
// program's to free.
extern "C" const char* __lsan_default_suppressions() { return "leak:libdbus-1.so\n"; }

namespace {

// The whole check and the test of a single pass's language both take their codes from here, so
// they agree on which languages there are.
std::vector<std::string> languageCodes() {
    std::vector<std::string> codes;
    for (const zorva::GameController::Language& language : zorva::GameController::languages()) codes.push_back(language.code);
    return codes;
}

// One pass of the layout check in this process: once the game's first scene
// is up, the tour's stops are worked through, then the language files are
// compared, and the run ends.
class LayoutCheckPass {
public:
    // The observer is set here and not in start(), so that texts looked up while the game is still
    // starting count as asked for. m_options refers into the AppDelegate, which has to be there as
    // long as the pass works.
    LayoutCheckPass(const shell::AppDelegate& app, zorva::Zorva3dAppDelegate& game)
        : m_app(app), m_options(app.options()), m_game(game) {
        tb::TBLanguage::SetLookupObserver([this](const tb::TBID& id) { m_asked.insert(id); });
    }
    // The observer holds this object's address, so an empty one takes its place before the object
    // goes.
    ~LayoutCheckPass() { tb::TBLanguage::SetLookupObserver({}); }

    bool busy() const { return !m_done; }
    // Before the first scene there is no LayoutPass yet, and the count is that of the language
    // keys alone, which is 0 until the tour is over.
    int findings() const { return m_pass != nullptr ? m_pass->findings() + m_keyFindings : m_keyFindings; }

    // Called once a frame. Frames may still come between the request to quit and the end of the
    // run; m_done keeps them from comparing the keys and quitting a second time.
    void onFrame() {
        zorva::GameController* controller = m_game.controller();
        if (m_done || controller == nullptr || controller->getScenesShown() == 0) return;
        if (m_pass == nullptr) start(*controller);
        // True while the tour still has work, which leaves the rest of this method for the one
        // frame on which it ends.
        if (m_pass->onFrame()) return;
        m_done = true;
        // One layout alone answers for its own keys only.
        if (!m_options.layoutFile.empty()) m_asked.clear();
        // Each line returned is one finding, printed and counted. This has to wait for the end of
        // the tour, as only then does m_asked hold what all its screens looked up.
        for (const std::string& line : shell::checkLanguageKeys(m_data, m_asked)) {
            ++m_keyFindings;
            report(line);
        }
        // main reads the findings after app.run() returns, so the pass asks for the run's end
        // instead of leaving the process here.
        grelt::platform::quitApp();
    }

private:
    // Reads the data to compare with, then turns the game's tour into stops the shell's LayoutPass
    // can work through. The tour's functions take the controller and those of LayoutPass take
    // nothing, so each is wrapped with the controller bound to it.
    void start(zorva::GameController& controller) {
        std::vector<std::string> files;
        for (const zorva::GameController::Language& language : zorva::GameController::languages()) {
            files.push_back(language.file);
        }
        m_data = shell::LayoutCheckData::read(m_options.bundle, files, m_options.layoutFile);
        std::error_code ec;
        // The link leads to the running program's own file. If it cannot be read, the path is
        // empty and nothing is thrown. The names must be added before the LayoutPass is made,
        // which is given m_data.names.
        m_data.addNamesFromProgram(std::filesystem::read_symlink("/proc/self/exe", ec));
        const std::string& language = m_options.checkLayoutPass;
        const std::vector<zorva::LayoutTour::Stop> tour =
            m_options.layoutFile.empty() ? zorva::LayoutTour::stops(language, controller.scenes())
                                         : zorva::LayoutTour::layoutFile(language, m_options.layoutFile.string());
        std::vector<shell::LayoutPass::Stop> stops;
        for (const zorva::LayoutTour::Stop& stop : tour) {
            shell::LayoutPass::Stop bound{stop.kind, stop.name, {}};
            for (const zorva::LayoutTour::Step& step : stop.steps) {
                shell::LayoutPass::Step steps;
                // Wrapped only when there is a function: a wrapper around an empty one would look
                // set and throw when called. The function is copied into the wrapper because
                // `tour` is gone once start() returns.
                if (step.action) steps.action = [&controller, action = step.action] { action(controller); };
                if (step.ready) steps.ready = [&controller, ready = step.ready] { return ready(controller); };
                bound.steps.push_back(std::move(steps));
            }
            stops.push_back(std::move(bound));
        }
        m_pass = std::make_unique<shell::LayoutPass>(
            std::move(stops), std::to_string(m_options.width) + "x" + std::to_string(m_options.height), language,
            m_data.names, [](const std::string& line) { report(line); });
        // A picture that cannot be saved is reported on stderr and is no finding, so it does not
        // change the exit status.
        if (!m_options.layoutShots.empty()) {
            std::error_code ec;
            std::filesystem::create_directories(m_options.layoutShots, ec);
            m_pass->setPictureTaker([this](const std::string& file) {
                const std::string failure = m_app.saveScreenshot((m_options.layoutShots / file).string());
                if (!failure.empty()) std::fprintf(stderr, "zorva: %s\n", failure.c_str());
            });
        }
    }

    // Output to a pipe or a file is buffered in blocks; flushing after each line shows a finding
    // as soon as it is made and keeps it if the process dies later.
    static void report(const std::string& line) {
        std::printf("%s\n", line.c_str());
        std::fflush(stdout);
    }

    const shell::AppDelegate& m_app;
    const shell::ShellOptions& m_options;
    zorva::Zorva3dAppDelegate& m_game;
    shell::LayoutCheckData m_data;
    // The ids of the texts looked up so far; a set, since the same text is asked for many times.
    std::set<std::uint32_t> m_asked;
    // Null until the game has shown its first scene, which is how onFrame knows that start() is
    // still to be called.
    std::unique_ptr<shell::LayoutPass> m_pass;
    int m_keyFindings = 0;
    bool m_done = false;
};

} // namespace

// Ends with 2 for a command line that cannot be used, 0 after --help, 1 for a layout pass with
// findings, and otherwise with what the whole check or the run returns.
int main(int argc, char** argv) {
    // Every thread takes its memory from the one heap. A thread of its own
    // would have the C library reserve a further 64 MiB of address space
    // for it up front, which under a memory ceiling (a small machine, a
    // container, prlimit) is then missing from everything else: a level
    // and the menu after it no longer fit where they fit alone.
    mallopt(M_ARENA_MAX, 1);
    std::vector<std::string> args(argv + 1, argv + argc);
    std::string error;
    auto options = shell::parseShellOptions(args, ZORVA_DEFAULT_BUNDLE, error);
    if (!options) {
        std::fprintf(stderr, "zorva: %s\n", error.c_str());
        return 2;
    }
    if (options->help) {
        std::fputs(shell::shellUsage(), stdout);
        std::fputs("--show-window NAME opens one of these over the main menu:\n ", stdout);
        for (const std::string& name : zorva::WindowShowcase::names()) std::printf(" %s", name.c_str());
        std::fputs("\n", stdout);
        return 0;
    }
    // The whole check ends here: no AppDelegate is made and no game started by this function. Only
    // a run with a language given goes on as a pass.
    if (options->checkLayout && options->checkLayoutPass.empty()) {
        return shell::runLayoutCheck(*options, languageCodes());
    }
    if (!options->checkLayoutPass.empty()) {
        // The option parser only made sure that the code is not empty; the list of languages is
        // the game's, so it is compared here.
        const std::vector<std::string> codes = languageCodes();
        if (std::find(codes.begin(), codes.end(), options->checkLayoutPass) == codes.end()) {
            std::fprintf(stderr, "zorva: --check-layout-pass needs a language the game speaks, not \"%s\"\n",
                         options->checkLayoutPass.c_str());
            return 2;
        }
        // The pass only reads the screens: quick fixed frames, nothing drawn.
        if (!options->dt) options->dt = 1.0 / 30.0;
    }
    if (!options->showWindow.empty() &&
        (options->engineSample || !zorva::WindowShowcase::isKnown(options->showWindow))) {
        std::fprintf(stderr, "zorva: --show-window needs the game and one of the names --help lists, not \"%s\"\n",
                     options->showWindow.c_str());
        return 2;
    }
    // Headless runs are recordings for tests and screenshots: fixed 60 Hz
    // frames (or the runner's), and no sound device is opened.
    const float frameTime = options->dt ? static_cast<float>(*options->dt) : options->headless ? 1.0f / 60.0f : 0.0f;
    std::unique_ptr<zorva::EventLog> eventLog;
    // An input script may steer by the log (its until lines): a game run
    // with one keeps the log whether or not it is written to a file.
    std::ostringstream unwritten;
    // A stream marked bad drops what is written to it, so the text does not pile up in memory
    // during a long run.
    unwritten.setstate(std::ios::badbit);
    if (!options->eventLog.empty()) {
        eventLog = zorva::EventLog::open(options->eventLog.string(), error);
        if (!eventLog) {
            std::fprintf(stderr, "zorva: --event-log: %s\n", error.c_str());
            return 2;
        }
    } else if (!options->input.empty() && !options->engineSample) {
        eventLog = std::make_unique<zorva::EventLog>(unwritten);
    }
    if (options->headless) {
        FMOD::System::setDefaultOutput(FMOD_OUTPUTTYPE_NOSOUND);
    }
    // 0 means the option was not given, and the rasteriser's own choice is left alone.
    if (options->renderThreads != 0) {
        MTL::setWorkerThreadCount(options->renderThreads);
    }
    // Declared before `app`, as eventLog is, so that they are destroyed after it: the callbacks
    // given to `app` and the game hold plain pointers and references to them.
    std::unique_ptr<LayoutCheckPass> layoutPass;
    std::unique_ptr<zorva::AutoContinue> continuing;
    // The options move into `app` here, so from this line on they are read through app.options()
    // and no longer through `options`.
    shell::AppDelegate app(std::move(*options));
    if (app.options().engineSample) {
        shell::EngineOnlyDelegate& sample = shell::EngineOnlyDelegate::instance();
        sample.setWorldPath(app.options().world);
        sample.setFixedFrameTime(frameTime);
        grelt::setAppDelegate(&sample);
        app.setStartFailureSource([&sample] { return sample.failure(); });
    } else {
        zorva::Zorva3dAppDelegate& game = zorva::Zorva3dAppDelegate::instance();
        game.setFixedFrameTime(frameTime);
        // Both later calls that ask for the main menu are made only when no --scene was given: the
        // showcase tests for it, and the option parser refuses --scene with the layout check.
        game.setStartScene(app.options().scene);
        // The showcase's window opens over the menu itself, not over its splash.
        if (!app.options().showWindow.empty() && app.options().scene.empty()) game.setStartScene("main_menu");
        if (!app.options().mission.empty()) {
            // Stays a JSON null when the mission has no extra parameters.
            Json::Value params;
            if (!app.options().missionParams.empty()) {
                std::istringstream text(app.options().missionParams);
                Json::CharReaderBuilder builder;
                std::string why;
                Json::parseFromStream(builder, text, &params, &why);  // checked by the option parser
            }
            game.setStartMission(app.options().mission, params);
        }
        game.setExtraScript(app.options().extraScript.string());
        // The first hook is given the controller and sets up the helpers that work on it; the
        // second drops the AutoContinue, which holds the controller's address. `continuing` is a
        // local variable of main taken by reference, so the hooks may not outlast this function.
        game.setRunHooks(
            [&continuing, autoContinue = app.options().autoContinue,
             showWindow = app.options().showWindow](zorva::GameController& controller) {
                if (autoContinue) continuing = std::make_unique<zorva::AutoContinue>(&controller);
                if (!showWindow.empty()) {
                    controller.runWhenSceneShown(
                        [&controller, showWindow] { zorva::WindowShowcase::show(showWindow, controller); });
                }
            },
            [&continuing] { continuing.reset(); });
        game.setEventLog(eventLog.get());
        grelt::setAppDelegate(&game);
        // A pad's motion sensor stands in for the device's accelerometer,
        // and the sound output going away is the desktop's interruption.
        app.setAccelerometerReceiver(
            {zorva::setAccelerometerAvailable, [](double x, double y, double z) {
                 zorva::onAccelerometerSample(static_cast<float>(x), static_cast<float>(y), static_cast<float>(z));
             }});
        app.setAudioInterruptionHandler([](bool began) {
            if (began) {
                zorva::onAudioInterruptionBegan();
            } else {
                zorva::onAudioInterruptionEnded();
            }
        });
        // These sources are functions and not values because the game has not run yet: the answers
        // exist only once it has.
        app.setStartFailureSource([&game] { return game.failure(); });
        app.setUsageFailureSource([&game] { return game.failedOnUsage(); });
        app.setEndFailureSource([&game] { return game.endedOutOfMemory(); });
        app.setStartOutOfMemorySource([&game] { return game.failedOutOfMemory(); });
        app.setSceneSource([&game] { return shell::AppDelegate::SceneReport{game.shownScene(), game.scenesShown()}; });
        // Copies the game's reading of the battle display into the shell's own HudView, anew at
        // each call. Goals and mines come in the same type as enemies, but only their place and
        // the pointer flag are passed on.
        app.setHudSource([&game] {
            const zorva::HudReading reading = zorva::readBattleHud(game.controller());
            shell::HudView view;
            view.shown = reading.shown;
            view.crosshairX = reading.crosshair.x;
            view.crosshairY = reading.crosshair.y;
            view.locked = reading.locked;
            for (const zorva::HudReading::Enemy& enemy : reading.enemies) {
                view.enemies.push_back({enemy.at.x, enemy.at.y, enemy.pointer, enemy.shielded, enemy.size});
            }
            for (const zorva::HudReading::Enemy& goal : reading.goals) {
                view.goals.push_back({goal.at.x, goal.at.y, goal.pointer});
            }
            // The marker is optional: without one the flag and both coordinates keep the defaults
            // of HudView, so the flag has to be looked at first. The shots below work the same
            // way.
            if (reading.marker) {
                view.marker = true;
                view.markerX = reading.marker->x;
                view.markerY = reading.marker->y;
            }
            for (const zorva::HudReading::Enemy& mine : reading.mines) {
                view.mines.push_back({mine.at.x, mine.at.y, mine.pointer});
            }
            view.missileWarning = reading.missileWarning;
            view.inReach = reading.inReach;
            if (reading.shots) {
                view.shots = true;
                view.shotsX = reading.shots->x;
                view.shotsY = reading.shots->y;
            }
            return view;
        });
        if (!app.options().checkLayoutPass.empty()) {
            game.setStartScene("main_menu");
            // Made before app.run(), so that its lookup observer is in place when the game starts.
            layoutPass = std::make_unique<LayoutCheckPass>(app, game);
            // Frames are drawn only for the pictures.
            app.setDrawing(!app.options().layoutShots.empty());
            app.setBusySource([pass = layoutPass.get()] { return pass->busy(); });
        }
        if (eventLog) {
            // The log and the shell serve each other: every line of the log is passed to `app`,
            // and what `app` reports as shown is written to the log as a "shown" line.
            eventLog->setListener([&app](std::string_view line) { app.noteLogLine(line); });
            app.attachEventLog();
            app.setShownReport([log = eventLog.get()](const std::string& details) { log->write("shown", details); });
        }
        // Set last because it copies the pointers to the log and the pass, either of which may be
        // null. The frame number goes to the log first, so that lines written during the frame
        // carry it. The lambda is mutable because `heading` lives inside it and keeps its state
        // from frame to frame.
        app.setFrameObserver([log = eventLog.get(), pass = layoutPass.get(), &game,
                              heading = zorva::HeadingLog()](std::int64_t frame) mutable {
            if (log != nullptr) {
                log->setFrame(frame);
                heading.onFrame(*log, game.controller());
            }
            if (pass != nullptr) pass->onFrame();
        });
    }
    const int status = app.run();
    // The game object is a single instance that outlives main's variables, so the hooks that refer
    // to `continuing` are taken out before it goes.
    if (!app.options().engineSample) zorva::Zorva3dAppDelegate::instance().setRunHooks({}, {});
    // Findings only turn a good end into 1: status 0 with three findings gives 1, while a run that
    // failed with another status keeps it.
    return status == 0 && layoutPass != nullptr && layoutPass->findings() > 0 ? 1 : status;
}

#include <cstdio>
#include <memory>
#include <sstream>
#include <filesystem>
#include <string>
#include <vector>

#include <json/json.h>

#include "engine/platform/Platform.h"
#include "fmod/System.h"
#include "game/app/EventLog.h"
#include "game/flow/WindowShowcase.h"
#include "game/flow/Zorva3dAppDelegate.h"
#include "shell/linux/AppDelegate.h"
#include "shell/linux/EngineOnlyDelegate.h"
#include "shell/linux/ShellOptions.h"

#ifndef ZORVA_DEFAULT_BUNDLE
#define ZORVA_DEFAULT_BUNDLE "."
#endif

int main(int argc, char** argv) {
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
        game.setShowWindow(app.options().showWindow);
        game.setStartScene(app.options().scene);
        if (!app.options().mission.empty()) {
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
        game.setAutoContinue(app.options().autoContinue);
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
        app.setStartFailureSource([&game] { return game.failure(); });
        app.setUsageFailureSource([&game] { return game.failedOnUsage(); });
        app.setSceneSource([&game] { return shell::AppDelegate::SceneReport{game.shownScene(), game.scenesShown()}; });
        if (eventLog) {
            app.setFrameObserver([log = eventLog.get()](std::int64_t frame) { log->setFrame(frame); });
            eventLog->setListener([&app](std::string_view line) { app.noteLogLine(line); });
            app.attachEventLog();
        }
    }
    return app.run();
}

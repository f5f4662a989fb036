#pragma once

// A scene outside a level, headless, through the same view controller and
// game delegate as the program, started straight on it (as --scene does):
// launch() draws up to the frame the scene appears in and returns that
// frame's seconds.
//
// The benchmarks of one frame report its wall time and, as CPU, the time of
// every thread of the process: the rasteriser's workers draw most of a
// frame, and their sum says what a frame costs on a machine busy with
// other work, where its wall time does not.

#include <chrono>
#include <filesystem>
#include <memory>
#include <string>

#include <benchmark/benchmark.h>

#include "engine/controller/EngineController.h"
#include "engine/core/Allocator.h"
#include "engine/platform/Platform.h"
#include "fmod/System.h"
#include "game/flow/GameController.h"
#include "game/flow/Zorva3dAppDelegate.h"
#include "os/Profile.h"
#include "shell/linux/GameViewController.h"

namespace zorva_bench {

class SceneRun {
public:
    SceneRun(benchmark::State& state, const std::string& scene) : m_state(state) {
        grelt::platform::setBundleRoot(GRELT_SOURCE_DIR);
        m_profile = std::filesystem::temp_directory_path() / ("zorva_bench_" + scene);
        std::filesystem::remove_all(m_profile);
        os::setProfileFolder(m_profile);
        FMOD::System::setDefaultOutput(FMOD_OUTPUTTYPE_NOSOUND);
        game().setFixedFrameTime(1.0f / 60.0f);
        game().setStartScene(scene);
        grelt::setAppDelegate(&game());
    }
    ~SceneRun() {
        game().setStartScene("");
        std::filesystem::remove_all(m_profile);
    }

    static zorva::Zorva3dAppDelegate& game() { return zorva::Zorva3dAppDelegate::instance(); }

    // Launches the game and draws up to the frame the scene appears in;
    // that frame's seconds, or a negative number (the reason given to the
    // benchmark) when it never comes.
    double launch() {
        grelt::createAllocator();
        m_controller = std::make_unique<shell::GameViewController>();
        if (!m_controller->viewDidLoad(static_cast<int>(m_state.range(0)), static_cast<int>(m_state.range(1)), 1.0)) {
            m_state.SkipWithError("the game did not start");
            return -1.0;
        }
        for (int frames = 0; frames < 100000; ++frames) {
            if (game().controller() == nullptr) break;
            const auto start = std::chrono::steady_clock::now();
            m_controller->view()->draw();
            const std::chrono::duration<double> took = std::chrono::steady_clock::now() - start;
            if (inScene()) return took.count();
        }
        m_state.SkipWithError("the scene was not reached");
        return -1.0;
    }
    void frame() { m_controller->view()->draw(); }
    // Draws on until the fade from black that brings a scene in is over (at
    // most 600 frames): a frame under it also blends a full-screen sprite
    // the scene itself does not draw.
    void settleFade() {
        for (int i = 0; i < 600 && fading(); ++i) frame();
    }
    // One frame's seconds.
    double timedFrame() {
        const auto start = std::chrono::steady_clock::now();
        frame();
        return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    }
    void stop() {
        game().onAppEnded();
        grelt::stopEngine();
        m_controller.reset();
        grelt::destroyAllocator();
    }

private:
    static bool fading() {
        const zorva::GameController* controller = game().controller();
        return controller != nullptr && controller->getScreenFade() != nullptr;
    }
    static bool inScene() {
        const zorva::GameController* controller = game().controller();
        return controller != nullptr && controller->isSceneActive();
    }

    benchmark::State& m_state;
    std::filesystem::path m_profile;
    std::unique_ptr<shell::GameViewController> m_controller;
};

} // namespace zorva_bench

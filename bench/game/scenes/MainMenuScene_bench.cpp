// The main menu, headless, through the same view controller and game
// delegate as the program, started straight on the menu (as --scene
// main_menu does): the frame that builds the backdrop (its world, the
// script's scene, the skybox and the menu window), and one frame of the
// running menu with its tumbling rocks at 1280 x 720.

#include <chrono>
#include <filesystem>
#include <memory>

#include <benchmark/benchmark.h>

#include "engine/controller/EngineController.h"
#include "engine/core/Allocator.h"
#include "engine/platform/Platform.h"
#include "fmod/System.h"
#include "game/flow/GameController.h"
#include "game/flow/Zorva3dAppDelegate.h"
#include "os/Profile.h"
#include "shell/linux/GameViewController.h"

namespace {

class MenuRun {
public:
    explicit MenuRun(benchmark::State& state) : m_state(state) {
        grelt::platform::setBundleRoot(GRELT_SOURCE_DIR);
        m_profile = std::filesystem::temp_directory_path() / "zorva_menu_bench";
        std::filesystem::remove_all(m_profile);
        os::setProfileFolder(m_profile);
        FMOD::System::setDefaultOutput(FMOD_OUTPUTTYPE_NOSOUND);
        game().setFixedFrameTime(1.0f / 60.0f);
        game().setStartScene("main_menu");
        grelt::setAppDelegate(&game());
    }
    ~MenuRun() {
        game().setStartScene("");
        std::filesystem::remove_all(m_profile);
    }

    static zorva::Zorva3dAppDelegate& game() { return zorva::Zorva3dAppDelegate::instance(); }

    // Launches the game and draws up to the frame the menu appears in;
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
            if (inMenu()) return took.count();
        }
        m_state.SkipWithError("the main menu was not reached");
        return -1.0;
    }
    void frame() { m_controller->view()->draw(); }
    void stop() {
        game().onAppEnded();
        grelt::stopEngine();
        m_controller.reset();
        grelt::destroyAllocator();
    }

private:
    static bool inMenu() {
        const zorva::GameController* controller = game().controller();
        return controller != nullptr && controller->isSceneActive();
    }

    benchmark::State& m_state;
    std::filesystem::path m_profile;
    std::unique_ptr<shell::GameViewController> m_controller;
};

void BM_TheFrameThatBuildsTheBackdrop(benchmark::State& state) {
    MenuRun run(state);
    for (auto _ : state) {
        const double seconds = run.launch();
        if (seconds < 0.0) break;
        state.SetIterationTime(seconds);
        run.stop();
    }
}
BENCHMARK(BM_TheFrameThatBuildsTheBackdrop)->Args({1280, 720})->Unit(benchmark::kMillisecond)->UseManualTime();

void BM_OneMenuFrame(benchmark::State& state) {
    MenuRun run(state);
    if (run.launch() < 0.0) return;
    // The menu window fades in and the rocks start tumbling first.
    for (int i = 0; i < 180; ++i) run.frame();
    for (auto _ : state) run.frame();
    run.stop();
}
BENCHMARK(BM_OneMenuFrame)->Args({1280, 720})->Unit(benchmark::kMicrosecond);

} // namespace

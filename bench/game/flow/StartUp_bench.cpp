// Start-up of the game, headless, through the same view controller and game
// delegate as the program: from launching the engine to the first frame of
// the main menu (common package, boot script, database, saved game, GUI and
// the main menu's own package), then the game and engine are stopped again
// outside the timing. The goal is well under a second.

#include <filesystem>

#include <benchmark/benchmark.h>

#include "engine/controller/EngineController.h"
#include "engine/core/Allocator.h"
#include "engine/platform/Platform.h"
#include "fmod/System.h"
#include "game/flow/GameController.h"
#include "game/flow/Zorva3dAppDelegate.h"
#include "game/scenes/GameScene.h"
#include "os/Profile.h"
#include "shell/linux/GameViewController.h"

namespace {

void BM_StartUpToTheMainMenu(benchmark::State& state) {
    grelt::platform::setBundleRoot(GRELT_SOURCE_DIR);
    const std::filesystem::path profile = std::filesystem::temp_directory_path() / "zorva_startup_bench";
    std::filesystem::remove_all(profile);
    os::setProfileFolder(profile);
    FMOD::System::setDefaultOutput(FMOD_OUTPUTTYPE_NOSOUND);
    zorva::Zorva3dAppDelegate& game = zorva::Zorva3dAppDelegate::instance();
    game.setFixedFrameTime(1.0f / 60.0f);
    grelt::setAppDelegate(&game);
    std::int64_t frames = 0;
    for (auto _ : state) {
        grelt::createAllocator();
        auto controller = std::make_unique<shell::GameViewController>();
        if (!controller->viewDidLoad(static_cast<int>(state.range(0)), static_cast<int>(state.range(1)), 1.0)) {
            state.SkipWithError("the game did not start");
            break;
        }
        while (game.controller() != nullptr && !game.controller()->isSceneActive()) {
            controller->view()->draw();
            ++frames;
        }
        if (game.controller() == nullptr || game.controller()->getScene() == nullptr) {
            state.SkipWithError("the main menu was not reached");
            break;
        }
        controller->view()->draw();  // the menu's first frame
        state.PauseTiming();
        game.onAppEnded();
        grelt::stopEngine();
        controller.reset();
        grelt::destroyAllocator();
        state.ResumeTiming();
    }
    state.counters["frames"] = benchmark::Counter(static_cast<double>(frames), benchmark::Counter::kAvgIterations);
    std::filesystem::remove_all(profile);
}
BENCHMARK(BM_StartUpToTheMainMenu)->Args({320, 180})->Unit(benchmark::kMillisecond)->UseRealTime();

} // namespace

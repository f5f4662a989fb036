// The 2D galaxy map, headless at 1280 x 720 and 1920 x 1080, through the
// same view controller and game delegate as the program: one frame while the
// map flies on after a quick swipe (every layer's pan animation, the
// markers' labels following their rings, the pulse and the scan line).

#include "bench/game/scenes/SceneRun.h"
#include "engine/controller/EngineController.h"
#include "engine/core/InputManager.h"
#include "game/scenes/GalaxyMap.h"
#include "game/scenes/GalaxyMapScene.h"

namespace {

using zorva_bench::SceneRun;

zorva::GalaxyMapScene* galaxyMapScene() {
    const zorva::GameController* controller = SceneRun::game().controller();
    return controller != nullptr ? dynamic_cast<zorva::GalaxyMapScene*>(controller->getScene()) : nullptr;
}

// A swipe across three sixteenths of the screen's width in two frames (240
// px at 1280 x 720), left or right, which the map flings on.
void swipe(SceneRun& run, bool left, int width, int height) {
    grelt::InputManager& input = grelt::svc().inputManager();
    const int from = width * (left ? 19 : 13) / 32;
    const int step = width * (left ? -3 : 3) / 32;
    const int y = height / 2;
    input.onTouch(3, from, y, grelt::InputManager::kTouchBegan);
    run.frame();
    input.onTouch(3, from + step, y, grelt::InputManager::kTouchMoved);
    run.frame();
    input.onTouch(3, from + 2 * step, y, grelt::InputManager::kTouchEnded);
    run.frame();
}

void BM_OneGalaxyMapFrameInAFling(benchmark::State& state) {
    SceneRun run(state, "galaxy_map");
    if (run.launch() < 0.0) return;
    zorva::GalaxyMapScene* scene = galaxyMapScene();
    if (scene == nullptr) {
        state.SkipWithError("no galaxy map scene");
        run.stop();
        return;
    }
    scene->showGalaxyMap();
    while (scene->isTransitionRunning()) run.frame();
    for (int i = 0; i < 90; ++i) run.frame();  // past the centring on the current system
    bool left = true;
    for (auto _ : state) {
        if (scene->getGalaxyMap() == nullptr || !scene->getGalaxyMap()->isAnimating()) {
            state.PauseTiming();
            swipe(run, left, static_cast<int>(state.range(0)), static_cast<int>(state.range(1)));
            left = !left;
            state.ResumeTiming();
        }
        run.frame();
    }
    run.stop();
}
BENCHMARK(BM_OneGalaxyMapFrameInAFling)->Args({1280, 720})->Args({1920, 1080})
    ->Unit(benchmark::kMicrosecond)
    ->MeasureProcessCPUTime()
    ->UseRealTime();

} // namespace

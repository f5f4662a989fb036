// The galaxy map, headless at 1280 x 720, through the same view controller
// and game delegate as the program, started straight on it (as --scene
// galaxy_map does): one frame of the solar-system view after its fly-in
// and once the fade from black is over (also at 1920 x 1080), and the frame
// that ends a view change back into a system, which waits for the system's
// skybox to load and builds the new view while the screen is black.

#include "bench/game/scenes/SceneRun.h"
#include "game/app/GlobalIds.h"
#include "game/scenes/GalaxyMapScene.h"

namespace {

using zorva_bench::SceneRun;

zorva::GalaxyMapScene* galaxyMap() {
    const zorva::GameController* controller = SceneRun::game().controller();
    return controller != nullptr ? dynamic_cast<zorva::GalaxyMapScene*>(controller->getScene()) : nullptr;
}

void BM_OneSolarSystemFrame(benchmark::State& state) {
    SceneRun run(state, "galaxy_map");
    if (run.launch() < 0.0) return;
    for (int i = 0; i < 60; ++i) run.frame();  // past the fly-in and the rings' fade
    run.settleFade();
    for (auto _ : state) run.frame();
    run.stop();
}
BENCHMARK(BM_OneSolarSystemFrame)->Args({1280, 720})->Args({1920, 1080})
    ->Unit(benchmark::kMicrosecond)
    ->MeasureProcessCPUTime()
    ->UseRealTime();

void BM_TheFrameThatEndsAViewChange(benchmark::State& state) {
    SceneRun run(state, "galaxy_map");
    if (run.launch() < 0.0) return;
    zorva::GalaxyMapScene* scene = galaxyMap();
    if (scene == nullptr) {
        state.SkipWithError("no galaxy map scene");
        run.stop();
        return;
    }
    for (auto _ : state) {
        state.PauseTiming();
        scene->showGalaxyMap();
        while (scene->isTransitionRunning()) run.frame();
        scene->showSolarSystem(zorva::SS_FLAMY);
        state.ResumeTiming();
        double last = 0.0;
        while (scene->isTransitionRunning()) last = run.timedFrame();
        state.SetIterationTime(last);
    }
    run.stop();
}
BENCHMARK(BM_TheFrameThatEndsAViewChange)->Args({1280, 720})->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(5);

} // namespace

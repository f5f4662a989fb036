// The main menu, headless, through the same view controller and game
// delegate as the program, started straight on the menu (as --scene
// main_menu does): the frame that builds the backdrop (its world, the
// script's scene, the skybox and the menu window), and one frame of the
// running menu with its tumbling rocks at 1280 x 720 and 1920 x 1080.

#include "bench/game/scenes/SceneRun.h"

namespace {

using zorva_bench::SceneRun;

void BM_TheFrameThatBuildsTheBackdrop(benchmark::State& state) {
    SceneRun run(state, "main_menu");
    for (auto _ : state) {
        const double seconds = run.launch();
        if (seconds < 0.0) break;
        state.SetIterationTime(seconds);
        run.stop();
    }
}
BENCHMARK(BM_TheFrameThatBuildsTheBackdrop)->Args({1280, 720})->Unit(benchmark::kMillisecond)->UseManualTime();

void BM_OneMenuFrame(benchmark::State& state) {
    SceneRun run(state, "main_menu");
    if (run.launch() < 0.0) return;
    // The menu window fades in and the rocks start tumbling first.
    for (int i = 0; i < 180; ++i) run.frame();
    for (auto _ : state) run.frame();
    run.stop();
}
BENCHMARK(BM_OneMenuFrame)->Args({1280, 720})->Args({1920, 1080})
    ->Unit(benchmark::kMicrosecond)
    ->MeasureProcessCPUTime()
    ->UseRealTime();

} // namespace

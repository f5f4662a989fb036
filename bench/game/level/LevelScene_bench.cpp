// The first battle, headless, through the same view controller and game
// delegate as the program started with --mission: from launching the engine
// to the level's first frame (start-up, the level's packages, its world, the
// player's ship and interface), and one frame of the running level (the
// fighters' AI, physics, the HUD and drawing at 320 x 180).

#include <benchmark/benchmark.h>

#include "bench/game/level/LevelRun.h"

namespace {

constexpr const char* kMission = "ss_flamy_battle_1";

using zorva_bench::LevelRun;

void BM_LaunchToTheFirstLevelFrame(benchmark::State& state) {
    LevelRun run(state, kMission);
    for (auto _ : state) {
        if (!run.launch()) break;
        state.PauseTiming();
        run.stop();
        state.ResumeTiming();
    }
    state.counters["frames"] = benchmark::Counter(static_cast<double>(run.frames()), benchmark::Counter::kAvgIterations);
}
BENCHMARK(BM_LaunchToTheFirstLevelFrame)->Args({320, 180})->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_OneLevelFrame(benchmark::State& state) {
    LevelRun run(state, kMission);
    // Past the story's introduction, which would hold the level paused.
    if (!run.launch(LevelRun::StoryIntro::Seen)) return;
    // The fighters close in and start firing before the frames are timed.
    for (int i = 0; i < 600; ++i) run.frame();
    for (auto _ : state) run.frame();
    run.stop();
}
BENCHMARK(BM_OneLevelFrame)->Args({320, 180})->Unit(benchmark::kMicrosecond);

} // namespace

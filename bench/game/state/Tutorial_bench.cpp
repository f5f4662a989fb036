#include "game/state/Tutorial.h"

#include <benchmark/benchmark.h>

#include <cstdint>

namespace zorva {
namespace {

// A saved tutorial queue of N entries, each of a stage of its own that the
// game does not know (the worst a save can hold: nothing is a repeat of an
// earlier entry), every third followed by a repeat of a known stage.
Json::Value savedQueue(std::int64_t entries) {
    Json::Value saved(Json::objectValue);
    Json::Value& queue = saved["m_stageQueue"];
    const grelt::Id known("TUTORIAL_STAGE_SHOP");
    for (std::int64_t i = 0; i < entries; ++i) {
        Json::Value entry(Json::objectValue);
        entry["screen"] = 0;
        entry["stageId"] = (i % 3 == 0 ? known : grelt::Id::fromValue(static_cast<std::uint32_t>(i))).toString();
        queue.append(std::move(entry));
    }
    return saved;
}

// What start-up pays for the tutorial queue a save holds: linear in its
// length whatever it holds.
void BM_LoadSavedTutorialQueue(benchmark::State& state) {
    const Json::Value saved = savedQueue(state.range(0));
    for (auto _ : state) {
        Tutorial tutorial;
        tutorial.fromJson(saved);
        benchmark::DoNotOptimize(tutorial.getQueue().data());
    }
    state.SetComplexityN(state.range(0));
}
BENCHMARK(BM_LoadSavedTutorialQueue)->RangeMultiplier(8)->Range(1 << 10, 1 << 19)->Complexity()->Unit(benchmark::kMillisecond);

} // namespace
} // namespace zorva

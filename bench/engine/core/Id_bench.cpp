/*
 * Times building an Id from paths of 8, 32 and 128 characters, and the round trip of one Id
 * through its text form.
 */
#include "engine/core/Id.h"

#include <benchmark/benchmark.h>
#include <string>
#include <vector>

namespace {

void BM_IdHashPath(benchmark::State& state) {
    std::string path(static_cast<std::size_t>(state.range(0)), 'a');
    for (auto _ : state) {
        benchmark::DoNotOptimize(grelt::Id(path.c_str()));
    }
    // range(0) is the path length, so the report gives bytes per second.
    state.SetBytesProcessed(state.iterations() * state.range(0));
}
BENCHMARK(BM_IdHashPath)->Arg(8)->Arg(32)->Arg(128);

void BM_IdFromToString(benchmark::State& state) {
    const grelt::Id id("data/objects/ships/player_ship.entity");
    for (auto _ : state) {
        benchmark::DoNotOptimize(grelt::Id::fromString(id.toString()));
    }
}
BENCHMARK(BM_IdFromToString);

} // namespace

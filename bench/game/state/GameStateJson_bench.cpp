#include "game/state/GameState.h"

#include <benchmark/benchmark.h>

#include <cstdint>
#include <cstdio>
#include <string>

#include <fcntl.h>
#include <unistd.h>

#include "bench/game/SampleGameData.h"
#include "game/app/GameServices.h"

namespace zorva {
namespace {

// A new game of the sample data whose completed missions and unlocked
// systems hold N ids each that the data does not know, as an edited save
// may: all but the real ones are left out as they are read.
void BM_ReadSaveWithUnknownIds(benchmark::State& state) {
    SampleGameData sample(state, SampleGameData::Database::Loaded);
    if (!sample.ready()) return;
    GameServices table;
    table.database = &sample.data().database();
    const ScopedGameServices installed(table);
    GameState fresh;
    fresh.initNewGame();
    Json::Value document = fresh.toJson();
    for (std::int64_t i = 0; i < state.range(0); ++i) {
        const std::string id = std::to_string(3'000'000'000u + static_cast<std::uint32_t>(i));
        document["m_completeMissions"].append(id);
        document["m_unlockedSolarSystems"].append(id);
    }
    // The two count lines of each reading go nowhere, not to the terminal.
    std::fflush(stderr);
    const int terminal = ::dup(STDERR_FILENO);
    const int nowhere = ::open("/dev/null", O_WRONLY);
    if (nowhere >= 0) ::dup2(nowhere, STDERR_FILENO);
    for (auto _ : state) {
        GameState read;
        benchmark::DoNotOptimize(read.fromJson(document));
    }
    std::fflush(stderr);
    if (terminal >= 0) ::dup2(terminal, STDERR_FILENO);
    for (const int fd : {terminal, nowhere}) {
        if (fd >= 0) ::close(fd);
    }
    state.SetComplexityN(state.range(0));
}
// Up to the 1.2 million ids a hostile save was found to hold.
BENCHMARK(BM_ReadSaveWithUnknownIds)->Arg(1 << 10)->Arg(1 << 15)->Arg(1 << 18)->Arg(1'200'000)->Complexity()->Unit(benchmark::kMillisecond);

} // namespace
} // namespace zorva

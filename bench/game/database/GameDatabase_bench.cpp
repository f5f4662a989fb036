#include "game/database/GameDatabase.h"

#include <benchmark/benchmark.h>

#include <string>

#include "engine/platform/Platform.h"
#include "engine/resources/DefaultFileSystem.h"
#include "bench/game/SampleGameData.h"
#include "game/database/StandaloneGameData.h"

namespace zorva {
namespace {

// What start-up pays for the game data: the database's load of the sample
// tree, after the boot script has run.
void BM_LoadSampleDatabase(benchmark::State& state) {
    SampleGameData sample(state, SampleGameData::Database::Unloaded);
    if (!sample.ready()) return;
    StandaloneGameData& data = sample.data();
    for (auto _ : state) {
        data.loadDatabase();
        benchmark::DoNotOptimize(data.database().getGoodsCatalog());
    }
}
BENCHMARK(BM_LoadSampleDatabase)->Unit(benchmark::kMillisecond);

// The same with a fresh script machine each time: the machine, the script
// types, the boot script and the load.
void BM_BootAndLoadSampleDatabase(benchmark::State& state) {
    grelt::platform::setBundleRoot(GRELT_SOURCE_DIR);
    grelt::DefaultFileSystem files;
    for (auto _ : state) {
        StandaloneGameData data(files);
        std::string error;
        if (!data.runBootScript(error)) {
            state.SkipWithError(error.c_str());
            return;
        }
        data.loadDatabase();
        benchmark::DoNotOptimize(data.database().getGoodsCatalog());
    }
}
BENCHMARK(BM_BootAndLoadSampleDatabase)->Unit(benchmark::kMillisecond);

} // namespace
} // namespace zorva

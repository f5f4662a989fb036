#include "game/state/StateSnapshot.h"

#include <benchmark/benchmark.h>

#include "bench/game/SampleGameData.h"
#include "game/app/EventBus.h"
#include "game/app/GameServices.h"
#include "game/state/GameState.h"

namespace zorva {
namespace {

// What every transaction of the player's state pays before its change: a
// whole copy of a new game of the sample data (its quests made by the boot
// script again), its records subscribed dormant on the bus; and what taking
// it back costs, which only swaps.
void BM_SnapshotOfANewGame(benchmark::State& state) {
    SampleGameData sample(state, SampleGameData::Database::Loaded);
    if (!sample.ready()) return;
    EventBus bus;
    GameServices table;
    table.database = &sample.data().database();
    table.eventBus = &bus;
    const ScopedGameServices installed(table);
    GameState game;
    game.initNewGame();
    const bool takenBack = state.range(0) != 0;
    for (auto _ : state) {
        StateSnapshot snapshot(game);
        if (takenBack) snapshot.restore(game);
    }
}
BENCHMARK(BM_SnapshotOfANewGame)->ArgName("takenBack")->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond);

} // namespace
} // namespace zorva

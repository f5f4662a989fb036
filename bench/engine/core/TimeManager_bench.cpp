/*
 * Times whole frames of a time manager, each an update followed by a cleanup. One benchmark gives
 * it listeners, posted tasks and timers together, the other listeners alone, so the two can be
 * compared to see what the listeners cost.
 */
#include "engine/core/TimeManager.h"

#include <benchmark/benchmark.h>
#include <memory>
#include <vector>

namespace {

struct Counter : grelt::ITimeListener {
    void onUpdate() override { benchmark::DoNotOptimize(++count); }
    long count = 0;
};

// One frame of a time manager with N listeners, N posted tasks and N timers.
void BM_TimeManagerFrame(benchmark::State& state) {
    const auto n = static_cast<std::size_t>(state.range(0));
    grelt::TimeManager tm;
    std::vector<Counter> listeners(n);
    for (auto& l : listeners) {
        // The manager gets pointers into the vector, which is sized beforehand and does not grow,
        // so they stay valid.
        tm.registerTimeListener(&l);
    }
    long work = 0;
    for (auto _ : state) {
        for (std::size_t i = 0; i < n; ++i) {
            // Tasks and timers are queued anew in each pass, inside the timed part.
            tm.enqueueForNextUpdate([&work] { ++work; });
            tm.addTimer([&work] { ++work; }, 0.0f);
        }
        tm.update(0.016f);
        tm.cleanup();
    }
    benchmark::DoNotOptimize(work);
    // One listener, one task and one timer per n: 16 gives 48 items.
    state.SetItemsProcessed(state.iterations() * static_cast<long>(n) * 3);
}
BENCHMARK(BM_TimeManagerFrame)->Arg(16)->Arg(256)->Arg(4096);

void BM_TimeManagerListenersOnly(benchmark::State& state) {
    grelt::TimeManager tm;
    std::vector<Counter> listeners(static_cast<std::size_t>(state.range(0)));
    for (auto& l : listeners) {
        tm.registerTimeListener(&l);
    }
    for (auto _ : state) {
        tm.update(0.016f);
        tm.cleanup();
    }
    state.SetItemsProcessed(state.iterations() * state.range(0));
}
BENCHMARK(BM_TimeManagerListenersOnly)->Arg(16)->Arg(1024);

} // namespace

// What the time budget costs running scripts: with a budget the machine
// counts loop iterations and calls down to its watch hook, which looks at
// the clock every few hundred of them; its fast call paths stay. The figure
// with the budget should stay within a few percent of the one without.
#include <benchmark/benchmark.h>

#include <chrono>

#include "engine/script/ScriptManager.h"
#include "sqrat.h"

namespace {

constexpr int kCalls = 1000;

// Per iteration: a loop of 1000 script-to-script calls, started from C++ as
// the game starts its per-frame calls. Argument: budget on (1) or off (0).
void BM_ScriptCallsUnderTimeBudget(benchmark::State& state) {
    grelt::ScriptManager scripts;
    scripts.createVM();
    if (state.range(0) != 0) scripts.setTimeBudget(std::chrono::seconds(1));
    scripts.doString(R"(
        function add(a, b) { return a + b; }
        function work(n) {
            local sum = 0;
            for (local i = 0; i < n; i++) sum = add(sum, i);
            return sum;
        }
    )");
    Sqrat::Function work(Sqrat::RootTable(scripts.getVM()), "work");
    for (auto _ : state) {
        auto result = work.Evaluate<SQInteger>(kCalls);
        if (!result) state.SkipWithError("work failed");
        benchmark::DoNotOptimize(result);
    }
    state.SetItemsProcessed(state.iterations() * kCalls);
    scripts.closeVM();
}
BENCHMARK(BM_ScriptCallsUnderTimeBudget)->ArgName("budget")->Arg(0)->Arg(1);

}  // namespace

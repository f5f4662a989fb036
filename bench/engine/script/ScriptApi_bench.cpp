// Crossing costs of the engine script table: script code calling bound
// native functions, and native code calling a script function.
#include <benchmark/benchmark.h>

#include <memory>

#include "engine/scene/SceneComponents.h"
#include "engine/script/ScriptApi.h"
#include "engine/script/ScriptManager.h"
#include "engine/world/World.h"
#include "engine/world/WorldBuiltins.h"

namespace {

struct Engine {
    Engine() {
        grelt::registerSceneComponents(builtins);
        world = std::make_unique<grelt::World>(builtins);
        scripts.createVM();
        grelt::registerScriptApi(scripts.getVM(), grelt::ScriptApiHost{[this] { return world.get(); }, &scripts});
        scripts.doString(R"(
            function gaussianLoop(n) {
                local sum = 0.0;
                for (local i = 0; i < n; i++) sum += grelt.gaussian(i * 0.001, 0, 1);
                return sum;
            }
            function sceneGraphLoop(n) {
                local w = grelt.world();
                local sg = w.sceneGraph;
                local e = w.spawn();
                local v = grelt.vec3(1, 0, 0);
                for (local i = 0; i < n; i++) sg.translate(e, v);
                w.destroy(e);
            }
            function add(a, b) { return a + b; }
        )");
    }
    ~Engine() {
        grelt::releaseScriptReferences(*world);
        scripts.closeVM();
    }

    grelt::WorldBuiltins builtins;
    std::unique_ptr<grelt::World> world;
    grelt::ScriptManager scripts;
};

constexpr int kLoop = 1000;

// Per iteration: 1000 calls of a bound free function taking three floats.
void BM_ScriptCallsNativeFunction(benchmark::State& state) {
    Engine engine;
    Sqrat::Function loop(Sqrat::RootTable(engine.scripts.getVM()), "gaussianLoop");
    for (auto _ : state) {
        auto result = loop.Evaluate<float>(kLoop);
        if (!result) state.SkipWithError("gaussianLoop failed");
        benchmark::DoNotOptimize(result);
    }
    state.SetItemsProcessed(state.iterations() * kLoop);
}
BENCHMARK(BM_ScriptCallsNativeFunction);

// Per iteration: 1000 calls of a processor method on a guarded reference,
// with an entity and a vector argument.
void BM_ScriptCallsProcessorMethod(benchmark::State& state) {
    Engine engine;
    Sqrat::Function loop(Sqrat::RootTable(engine.scripts.getVM()), "sceneGraphLoop");
    for (auto _ : state) {
        if (!loop.Execute(kLoop)) state.SkipWithError("sceneGraphLoop failed");
    }
    state.SetItemsProcessed(state.iterations() * kLoop);
}
BENCHMARK(BM_ScriptCallsProcessorMethod);

// Native code calling a script function with two arguments and reading the
// result, as the game calls its kept script functions.
void BM_NativeCallsScriptFunction(benchmark::State& state) {
    Engine engine;
    Sqrat::Function add(Sqrat::RootTable(engine.scripts.getVM()), "add");
    SQInteger i = 0;
    for (auto _ : state) {
        auto result = add.Evaluate<SQInteger>(i++, 1);
        if (!result) state.SkipWithError("add failed");
        benchmark::DoNotOptimize(result);
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_NativeCallsScriptFunction);

}  // namespace

#include <benchmark/benchmark.h>

#include "game/app/CustomScriptComponentProcessor.h"
#include "tests/game/app/ScriptWorldFixture.h"

namespace zorva {
namespace {

// One world update of 10,000 entities driven by script instances: the cost
// of the processor's walk and of one script call per entity.
void updateScriptedEntities(benchmark::State& state, const char* onUpdateBody) {
    test::ScriptWorld fixture(1.0f / 60.0f);
    const std::string script = std::string("class Bench { entity = null; total = 0.0; constructor(e) { entity = e; } "
                                           "function onUpdate(dt) { ") +
                               onUpdateBody + " } }";
    if (!fixture.run(script)) {
        state.SkipWithError("the script does not compile");
        return;
    }
    auto& processor = fixture.world->getProcessor<CustomScriptComponentProcessor>();
    for (int i = 0; i < 10000; ++i) {
        processor.add(fixture.world->spawn(), "Bench");
    }
    for (auto _ : state) {
        fixture.world->update();
    }
    state.SetItemsProcessed(state.iterations() * 10000);
}

void BM_ScriptComponents_Update_10000_Counter(benchmark::State& state) {
    updateScriptedEntities(state, "total += dt;");
}
BENCHMARK(BM_ScriptComponents_Update_10000_Counter)->Unit(benchmark::kMillisecond);

// Each instance also moves its entity through the engine's script table.
void BM_ScriptComponents_Update_10000_Translate(benchmark::State& state) {
    updateScriptedEntities(state, "grelt.world().sceneGraph.translate(entity, grelt.vec3(dt, 0, 0));");
}
BENCHMARK(BM_ScriptComponents_Update_10000_Translate)->Unit(benchmark::kMillisecond);

} // namespace
} // namespace zorva

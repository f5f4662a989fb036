#include <benchmark/benchmark.h>

#include <vector>

#include "engine/scene/SceneComponents.h"
#include "engine/world/World.h"

namespace grelt {
namespace {

WorldBuiltins withSceneGraph() {
    WorldBuiltins builtins = WorldBuiltins::global();
    registerSceneComponents(builtins);
    return builtins;
}

// Spawning and destroying 100,000 entities, each with its scene-graph
// record; the same world is reused so freed handles are recycled.
void BM_World_SpawnDestroy_100k(benchmark::State& state) {
    World world(withSceneGraph());
    std::vector<Entity> entities;
    entities.reserve(100000);
    for (auto _ : state) {
        for (int i = 0; i < 100000; ++i) {
            entities.push_back(world.spawn());
        }
        for (Entity entity : entities) {
            world.destroy(entity);
        }
        entities.clear();
    }
    state.SetItemsProcessed(state.iterations() * 100000);
}
BENCHMARK(BM_World_SpawnDestroy_100k)->Unit(benchmark::kMillisecond);

// The same with a fresh world each time: first-time growth of every array.
void BM_World_SpawnDestroy_100k_FreshWorld(benchmark::State& state) {
    const WorldBuiltins builtins = withSceneGraph();
    std::vector<Entity> entities;
    entities.reserve(100000);
    for (auto _ : state) {
        World world(builtins);
        for (int i = 0; i < 100000; ++i) {
            entities.push_back(world.spawn());
        }
        for (Entity entity : entities) {
            world.destroy(entity);
        }
        entities.clear();
    }
    state.SetItemsProcessed(state.iterations() * 100000);
}
BENCHMARK(BM_World_SpawnDestroy_100k_FreshWorld)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace grelt

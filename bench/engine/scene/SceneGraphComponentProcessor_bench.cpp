/*
 * Times scene-graph updates at the two ends of a hierarchy. Both benchmarks build the same forest
 * before their timed loop, so spawning and attaching are not measured. One then repositions the
 * roots and the other rotates the deepest entities, and the item counts turn the timings into
 * rates per entity.
 */
#include <benchmark/benchmark.h>

#include <vector>

#include "engine/scene/SceneComponents.h"
#include "engine/scene/SceneGraphComponentProcessor.h"
#include "engine/world/World.h"

namespace grelt {
namespace {

// 10,000 entities in 250 trees, four levels deep: 1 + 3 + 9 + 27 = 40 each.
struct Forest {
    Forest() : world(makeBuiltins()), graph(world.sceneGraph()) {
        for (int tree = 0; tree < 250; ++tree) {
            const Entity root = world.spawn();
            roots.push_back(root);
            std::vector<Entity> level{root};
            for (int depth = 1; depth < 4; ++depth) {
                std::vector<Entity> next;
                for (Entity parent : level) {
                    for (int i = 0; i < 3; ++i) {
                        const Entity child = world.spawn();
                        graph.setPosition(child, glm::vec3(1.0f, 0.0f, 0.0f));
                        graph.rotateYaw(child, 15.0f);
                        graph.attachChild(parent, child);
                        next.push_back(child);
                    }
                }
                // After the pass with depth 3, level holds the tree's 27 deepest entities, which
                // are the ones kept as leaves.
                level = std::move(next);
            }
            leaves.insert(leaves.end(), level.begin(), level.end());
        }
    }
    // Static because it runs while world is being initialised, before any member exists.
    static WorldBuiltins makeBuiltins() {
        WorldBuiltins builtins;
        registerSceneComponents(builtins);
        return builtins;
    }

    // Must stay declared before graph, which is bound from world.sceneGraph() during construction.
    World world;
    SceneGraphComponentProcessor& graph;
    std::vector<Entity> roots;
    std::vector<Entity> leaves;
};

// Moving every root recomputes all 10,000 world transforms.
void BM_SceneGraph_MoveRoots_10k(benchmark::State& state) {
    Forest forest;
    float x = 0.0f;
    for (auto _ : state) {
        // Grows on each pass so that the roots are given a new position rather than the one they
        // already hold.
        x += 0.01f;
        for (Entity root : forest.roots) {
            forest.graph.setPosition(root, glm::vec3(x, 0.0f, 0.0f));
        }
    }
    benchmark::DoNotOptimize(forest.graph.getWorldPosition(forest.leaves.back()));
    state.SetItemsProcessed(state.iterations() * 10000);
}
BENCHMARK(BM_SceneGraph_MoveRoots_10k)->Unit(benchmark::kMicrosecond);

// Turning every leaf: the cheap end, one record each.
void BM_SceneGraph_TurnLeaves(benchmark::State& state) {
    Forest forest;
    for (auto _ : state) {
        for (Entity leaf : forest.leaves) {
            forest.graph.rotateYaw(leaf, 1.0f);
        }
    }
    benchmark::DoNotOptimize(forest.graph.getWorldPosition(forest.leaves.back()));
    // 250 trees of 27 leaves make 6,750 items per iteration.
    state.SetItemsProcessed(state.iterations() * static_cast<int64_t>(forest.leaves.size()));
}
BENCHMARK(BM_SceneGraph_TurnLeaves)->Unit(benchmark::kMicrosecond);

}  // namespace
}  // namespace grelt

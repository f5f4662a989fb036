#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <string>
#include <vector>

#include <glm/vec3.hpp>

#include "engine/core/Random.h"
#include "engine/world/TagComponentProcessor.h"
#include "engine/world/World.h"
#include "game/app/GlobalIds.h"
#include "game/database/ScriptValue.h"
#include "game/gameplay/ExplosionBuilder.h"
#include "game/gameplay/IDebrisManager.h"
#include "game/visuals/LevelExplosionManager.h"
#include "game/visuals/LevelVisualEnvironment.h"
#include "tests/support/GameplayHarness.h"

namespace zorva {
namespace {

constexpr int kFramesPerSecond = 30;
constexpr int kSeconds = 10;
// Each explosion throws the 50 pieces of point debris for this long.
constexpr float kDebrisLifetime = 3.0f;

test::GameplayHarness::Options battleOptions() {
    test::GameplayHarness::Options options;
    options.frameSeconds = 1.0f / kFramesPerSecond;
    options.viewWidth = 320;
    options.viewHeight = 240;
    for (const char* effect : LevelExplosionManager::kExplosionEffects) options.resources.emplace_back(effect);
    options.resources.emplace_back(LevelExplosionManager::kGlowEffect);
    for (int piece = 9; piece <= 20; ++piece) {
        options.resources.push_back("data/objects/stuff/broken_details/debris/BD" + std::to_string(piece) + ".mesh");
    }
    return options;
}

// A heavy fight's aftermath: a ship blows up every frame, 30 a second for
// ten seconds, each explosion with its glow, its sound and 50 pieces of
// debris living three seconds, somewhere in a 200-unit box before the
// camera. One iteration is the whole fight plus the frames until the last
// piece has gone: every frame the environment's update (effects and debris
// ageing), physics, the particles and a headless 320 x 240 render.
// Counters: ms_per_frame over the fight, peak_pieces (debris alive at once),
// pieces_after (left once the fight is over: 0).
void BM_LevelEnvironment_30ExplosionsWithDebrisPerSecond(benchmark::State& state) {
    test::GameplayHarness harness(battleOptions());
    grelt::World& world = harness.world();
    LevelVisualEnvironment environment(world, ScriptValue());
    const float dt = harness.frameSeconds();
    const int fightFrames = kFramesPerSecond * kSeconds;
    const int drainFrames = static_cast<int>(kDebrisLifetime * kFramesPerSecond) + 2;
    double fightSeconds = 0.0;
    int peak = 0;
    int after = -1;
    for (auto _ : state) {
        grelt::utils::srand(7);
        const auto start = std::chrono::steady_clock::now();
        for (int frame = 0; frame < fightFrames; ++frame) {
            const glm::vec3 at(grelt::utils::randFloatRange(-100.0f, 100.0f),
                               grelt::utils::randFloatRange(-100.0f, 100.0f),
                               grelt::utils::randFloatRange(-300.0f, -100.0f));
            ExplosionBuilder explosion;
            environment.explosionManager().makeExplosion(explosion.setPosition(at).setScale(3.0f).setWithGlow());
            environment.debrisManager().spawnDebris(at, 0.3f, 0.5f, 0.5f, kDebrisLifetime);
            environment.update(dt);
            harness.step(1);
            peak = std::max(peak, world.tags().getCountByTag(EXPLOSION_DEBRIS));
        }
        fightSeconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        for (int frame = 0; frame < drainFrames; ++frame) {
            environment.update(dt);
            harness.step(1);
        }
        after = world.tags().getCountByTag(EXPLOSION_DEBRIS);
        if (after != 0) {
            state.SkipWithError("debris outlived its lifetime");
            break;
        }
    }
    state.counters["ms_per_frame"] = 1000.0 * fightSeconds / fightFrames;
    state.counters["peak_pieces"] = peak;
    state.counters["pieces_after"] = after;
}
BENCHMARK(BM_LevelEnvironment_30ExplosionsWithDebrisPerSecond)->Iterations(1)->Unit(benchmark::kSecond);

} // namespace
} // namespace zorva

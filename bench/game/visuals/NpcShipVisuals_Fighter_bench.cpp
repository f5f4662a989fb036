#include <benchmark/benchmark.h>

#include <chrono>
#include <string>
#include <vector>

#include <glm/vec3.hpp>

#include "engine/core/Random.h"
#include "engine/world/World.h"
#include "game/database/ScriptValue.h"
#include "game/gameplay/VisualComponentProcessor.h"
#include "game/visuals/LevelExplosionManager.h"
#include "game/visuals/LevelPresentation.h"
#include "game/visuals/LevelVisualEnvironment.h"
#include "tests/support/GameplayHarness.h"

namespace zorva {
namespace {

constexpr int kFramesPerSecond = 30;
constexpr int kSeconds = 10;
constexpr int kFighters = 50;
constexpr const char* kFighter = "data/entities/enemy_fighter.entity";

test::GameplayHarness::Options levelOptions() {
    test::GameplayHarness::Options options;
    options.frameSeconds = 1.0f / kFramesPerSecond;
    options.viewWidth = 320;
    options.viewHeight = 240;
    options.presentation = levelPresentation();
    options.resources = {kFighter};
    for (const char* effect : LevelExplosionManager::kExplosionEffects) options.resources.emplace_back(effect);
    options.resources.emplace_back(LevelExplosionManager::kGlowEffect);
    for (int piece = 9; piece <= 20; ++piece) {
        options.resources.push_back("data/objects/stuff/broken_details/debris/BD" + std::to_string(piece) + ".mesh");
    }
    return options;
}

// Fifty of the sample fighters, with their engines, heavy flames and
// visuals, die within ten seconds at random moments as the battle has them
// die: START_DYING, then EXPLODE (explosion, 25 to 50 pieces of debris),
// then the wreck is destroyed. One iteration is the ten seconds plus the
// frames until the last has gone: every frame the environment's update,
// physics, the particles, the visuals with the running deaths and a
// headless 320 x 240 render. Counters: ms_per_frame over the ten seconds,
// destroyed (50 once every death has run its course).
void BM_ShipVisuals_50FightersDieIn10Seconds(benchmark::State& state) {
    test::GameplayHarness harness(levelOptions());
    grelt::World& world = harness.world();
    LevelVisualEnvironment environment(world, ScriptValue());
    auto& visuals = world.getProcessor<VisualComponentProcessor>();
    visuals.setLevelEnvironment(&environment);
    const float dt = harness.frameSeconds();
    const int frames = kFramesPerSecond * kSeconds;
    double seconds = 0.0;
    int destroyed = 0;
    for (auto _ : state) {
        grelt::utils::srand(11);
        std::vector<grelt::Entity> fighters;
        std::vector<int> deathFrame;
        for (int i = 0; i < kFighters; ++i) {
            fighters.push_back(harness.spawnFile(kFighter, {grelt::utils::randFloatRange(-60.0f, 60.0f),
                                                            grelt::utils::randFloatRange(-40.0f, 40.0f),
                                                            grelt::utils::randFloatRange(-200.0f, -60.0f)}));
            deathFrame.push_back(grelt::utils::randIntRange(0, frames - 1));
        }
        destroyed = 0;
        const auto die = [&](grelt::Entity fighter) {
            visuals.sendEvent(fighter, VisualsEvent::START_DYING, [&, fighter] {
                visuals.sendEvent(fighter, VisualsEvent::EXPLODE, [&, fighter] {
                    world.destroySoon(fighter);
                    ++destroyed;
                });
            });
        };
        const auto start = std::chrono::steady_clock::now();
        for (int frame = 0; frame < frames; ++frame) {
            for (int i = 0; i < kFighters; ++i) {
                if (deathFrame[static_cast<std::size_t>(i)] == frame) die(fighters[static_cast<std::size_t>(i)]);
            }
            environment.update(dt);
            harness.step(1);
        }
        seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        for (int frame = 0; frame < 2 * kFramesPerSecond && destroyed < kFighters; ++frame) {
            environment.update(dt);
            harness.step(1);
        }
        if (destroyed != kFighters) {
            state.SkipWithError("a fighter never finished dying");
            break;
        }
    }
    visuals.setLevelEnvironment(nullptr);
    state.counters["ms_per_frame"] = 1000.0 * seconds / frames;
    state.counters["destroyed"] = destroyed;
}
BENCHMARK(BM_ShipVisuals_50FightersDieIn10Seconds)->Iterations(1)->Unit(benchmark::kSecond);

} // namespace
} // namespace zorva

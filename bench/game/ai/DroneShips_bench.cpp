#include <benchmark/benchmark.h>

#include <string>

#include "engine/world/TagComponentProcessor.h"
#include "game/ai/AIBoss_Daar.h"
#include "game/app/GlobalIds.h"
#include "game/gameplay/AIComponentProcessor.h"
#include "game/gameplay/HealthComponentProcessor.h"
#include "tests/game/ai/DroneFixture.h"

namespace zorva {
namespace {

// The Daar boss in its second stage (its level has no stations, so its
// first charging is over at once) with its support stream running, a drone
// carrier holding up its shield with five defender drones, and 20 sample
// fighters, all hunting the player's ship (which cannot be hurt). One
// iteration is one whole game frame at 1/30 s; 1,000 frames.
void BM_DaarStage2AndACarrierWithFiveDrones(benchmark::State& state) {
    test::GameplayHarness harness(drone_fixture::options());
    const grelt::Entity player = harness.spawnFile("data/entities/player_ship.entity", {0, 0, 40});
    auto& health = harness.processor<HealthComponentProcessor>();
    health.setGodMode(player, true);
    harness.world().tags().add(player, NPC_TEAM_PLAYER);
    AIComponentProcessor& ai = harness.addAiProcessor(player);

    const grelt::Entity daar = harness.spawnFile(drone_fixture::kDaarFile, {0, 0, -100});
    const grelt::Entity carrier = harness.world().spawnFromJson(ai_fixture::changedDescription(
        harness, drone_fixture::kCarrierFile,
        R"({"ai": {"shield_data": {"scale": [9, 9, 9], "shield_mesh": "data/meshes/shield.mesh",
            "drone_id": "data/entities/defender_drone.entity", "drones_to_spawn": 5, "drone_impulse": [8, 12],
            "drone_wait": [1.5, 2.5], "enable_shield_at_hp": [0.75]}}})"));
    harness.world().sceneGraph().setPosition(carrier, {80, 0, -160});
    for (const grelt::Entity ship : {daar, carrier}) {
        ai.setTargetsTag(ship, NPC_TEAM_PLAYER);
    }
    for (int i = 0; i < 20; ++i) {
        const grelt::Entity fighter = ai_fixture::spawnFighter(
            harness, {6.0f * static_cast<float>(i - 10), 10.0f, -60.0f}, {0, 180, 0});
        ai.setTargetsTag(fighter, NPC_TEAM_PLAYER);
    }
    harness.step();
    health.setHealthPercent(daar, 0.45f);
    health.setHealthPercent(carrier, 0.7f);
    harness.step();

    for (auto _ : state) {
        harness.step(1);
    }
    state.counters["support_drones"] = static_cast<double>(
        harness.world().tags().getCountByTag(grelt::Id(AIBoss_Daar::kSupportDroneTag)));
    state.counters["defenders"] = static_cast<double>(drone_fixture::liveNamed(harness, "defender_drone").size());
}
BENCHMARK(BM_DaarStage2AndACarrierWithFiveDrones)->Iterations(1000)->Unit(benchmark::kMillisecond);

} // namespace
} // namespace zorva

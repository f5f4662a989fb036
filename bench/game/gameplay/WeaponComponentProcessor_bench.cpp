#include <benchmark/benchmark.h>

#include <cstddef>
#include <string>
#include <vector>

#include "game/app/Events.h"
#include "game/gameplay/WeaponComponentProcessor.h"
#include "tests/support/GameplayHarness.h"

namespace zorva {
namespace {

// A steady gun for the battle: no random lifetime, so every projectile flies
// until it hits or its second is up.
constexpr const char* kBattleScript = R"(
g_weaponData.battle_gun <- { kind = WeaponKind.Projectile, data = {
    level_required = 1, shapeType = "sphere", shapeRadius = 0.25, bulletLifeTime = 1.0,
    impulseMagnitude = 120.0, dispersion = 0.02, bulletDamage = 8.0, shotInterval = 0.25,
    lock_on_distance = 180.0, render_projectile = "pixel_bolt", render_impact = "data/vfx/sparks.vfx" } };
)";

// A fighter of one side: enough health to last the battle, one gun at its
// nose shooting at the other side's group.
std::string battleShip(const char* group, const char* bulletFilter) {
    return std::string(R"({"components": [
        {"type": "mesh", "data": {"path": "data/meshes/fighter.mesh"}},
        {"type": "physics", "data": {"mesh": "data/meshes/fighter.mesh", "shape": "convex_hull", "mass": 1,
                                     "collisionGroup": ")") +
           group + R"(", "disableDeactivation": true}},
        {"type": "health", "data": {"hp": 1000000, "destroyWhenNoHealth": false}},
        {"type": "movement", "data": {}},
        {"type": "weapon", "data": {"slots": [
            {"position": [0, -0.1, -2.4], "gun": "battle_gun", "collision_filter": ")" +
           bulletFilter + R"("}]}}]})";
}

// 200 ships in two lines of 100, 60 units apart, each firing at the ship
// facing it every frame (its gun fires every 0.25 s); one iteration is one
// whole game frame: physics, projectiles, hits, health and a headless
// render. 1,000 frames.
void BM_Battle_200Ships(benchmark::State& state) {
    test::GameplayHarness::Options options;
    options.resources = {"data/meshes/fighter.mesh"};
    options.script = kBattleScript;
    test::GameplayHarness harness(options);
    auto& weapons = harness.processor<WeaponComponentProcessor>();
    const std::vector<events::BulletCollision>& hits = harness.record<events::BulletCollision>();
    const std::vector<events::WeaponShot>& shots = harness.record<events::WeaponShot>();

    constexpr int kPerSide = 100;
    std::vector<grelt::Entity> left;
    std::vector<grelt::Entity> right;
    for (int i = 0; i < kPerSide; ++i) {
        const float x = 4.0f * static_cast<float>(i - kPerSide / 2);
        left.push_back(harness.spawn(battleShip("player", "player_bullet"), {x, 0, 0}));
        right.push_back(harness.spawn(battleShip("enemy", "enemy_bullet"), {x, 0, -60}, {0, 180, 0}));
    }
    std::size_t inFlight = 0;
    for (auto _ : state) {
        for (int i = 0; i < kPerSide; ++i) {
            weapons.fireAtTarget(left[i], right[i]);
            weapons.fireAtTarget(right[i], left[i]);
        }
        harness.step(1);
        inFlight += weapons.getProjectilePool().size();
    }
    const double frames = static_cast<double>(state.iterations());
    state.counters["shots_per_frame"] = static_cast<double>(shots.size()) / frames;
    state.counters["hits_per_frame"] = static_cast<double>(hits.size()) / frames;
    state.counters["projectiles_in_flight"] = static_cast<double>(inFlight) / frames;
}
BENCHMARK(BM_Battle_200Ships)->Iterations(1000)->Unit(benchmark::kMillisecond);

} // namespace
} // namespace zorva

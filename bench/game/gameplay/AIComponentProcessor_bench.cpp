#include <benchmark/benchmark.h>

#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include <glm/geometric.hpp>
#include <json/value.h>

#include "engine/controller/EngineController.h"
#include "engine/world/World.h"
#include "game/app/EntityControllerComponentProcessor.h"
#include "game/app/GameWorlds.h"
#include "game/app/GlobalIds.h"
#include "game/app/RObject.h"
#include "game/gameplay/AIAgentState.h"
#include "game/gameplay/AIComponentProcessor.h"
#include "game/gameplay/ColonialTurret.h"
#include "game/app/Events.h"
#include "game/gameplay/HealthComponentProcessor.h"
#include "game/gameplay/IAIAgentBehaviour.h"
#include "game/gameplay/ShipMovementComponentProcessor.h"
#include "game/gameplay/TurretController.h"
#include "game/gameplay/WeaponComponentProcessor.h"
#include "tests/support/GameplayHarness.h"

namespace zorva {
namespace {

// A plain dogfighter: turns towards its target, closes in to 40 units and
// fires while the target is ahead. Enough work per agent to stand for a
// real behaviour's reads of the state and calls into the gameplay.
class BenchChaser final : public IAIAgentBehaviour {
public:
    static inline const RObject::TypeInfoOf<BenchChaser> MyTypeInfo{"BenchChaser"};

    const TypeInfo& getTypeInfo() const override { return MyTypeInfo; }
    void onEvent(grelt::Id) override {}
    void init(AIAgentState* state, const Json::Value&) override {
        m_state = state;
        grelt::World& world = *grelt::svc().world();
        m_movement = world.findProcessor<ShipMovementComponentProcessor>();
        m_weapons = world.findProcessor<WeaponComponentProcessor>();
        m_movement->setMaxSpeed(state->self, 30.0f);
    }
    void update(float) override {
        const AIAgentState& s = *m_state;
        m_movement->applyWorldTorque(s.self, glm::cross(s.direction, s.toTarget) * 4.0f);
        m_movement->setThrust(s.self, s.distanceToTarget > 40.0f ? 20.0f * s.defaultThrust : 0.0f);
        if (s.target.isValid() && s.facingTarget > 0.95f && s.distanceToTarget < 150.0f) {
            m_weapons->fireAtTarget(s.self, s.target);
        }
    }

private:
    AIAgentState* m_state = nullptr;
    ShipMovementComponentProcessor* m_movement = nullptr;
    WeaponComponentProcessor* m_weapons = nullptr;
};

// A fighter of one side, hunting the other side's tag.
std::string aiFighter(const char* group, const char* bulletFilter, const char* team) {
    return std::string(R"({"components": [
        {"type": "mesh", "data": {"path": "data/meshes/fighter.mesh"}},
        {"type": "physics", "data": {"mesh": "data/meshes/fighter.mesh", "shape": "convex_hull", "mass": 1,
                                     "collisionGroup": ")") +
           group + R"(", "disableDeactivation": true}},
        {"type": "tags", "data": {"tags": [")" + team + R"("]}},
        {"type": "health", "data": {"hp": 1000000, "destroyWhenNoHealth": false}},
        {"type": "movement", "data": {}},
        {"type": "weapon", "data": {"slots": [
            {"position": [0, -0.1, -2.4], "gun": "pixel_gun", "collision_filter": ")" +
           bulletFilter + R"("}]}},
        {"type": "ai", "data": {"behaviour": "BenchChaser"}}]})";
}

constexpr const char* kTurret = "data/entities/colonial_turret.entity";

// The enemy's turrets, in a line behind its fighters, each aimed at one of
// the fighters of the other team.
void addTurrets(test::GameplayHarness& harness, const std::vector<grelt::Entity>& targets, int count) {
    std::vector<grelt::Entity> turrets;
    for (int i = 0; i < count; ++i) {
        turrets.push_back(harness.spawnFile(kTurret, {12.0f * static_cast<float>(i - count / 2), -5, -95}));
    }
    // Controllers build their turrets in their first update.
    harness.step(1);
    auto& controllers = harness.processor<EntityControllerComponentProcessor>();
    for (int i = 0; i < count; ++i) {
        const auto* record = controllers.find(turrets[i]);
        auto* controller = record ? dynamic_cast<TurretController*>(record->controller.get()) : nullptr;
        if (controller == nullptr || controller->getTurret() == nullptr) {
            throw std::runtime_error("the sample turret did not build");
        }
        controller->getTurret()->setTarget(targets[static_cast<std::size_t>(i) % targets.size()]);
    }
}

// 100 AI fighters in two teams of 50, 80 units apart, each team hunting the
// other (targets picked at random among the valid carriers of the other
// team's tag), with the player's ship among them, and 20 enemy turrets
// firing at the player's team. One
// iteration is one whole game frame: physics, the AI refresh and
// behaviours, weapons, hits, health and a headless render. 1,000 frames.
void BM_AIAgents_100AndTurrets_20(benchmark::State& state) {
    test::GameplayHarness::Options options;
    options.resources = {"data/meshes/fighter.mesh", "data/entities/player_ship.entity", kTurret,
                         "data/meshes/turret_rack.mesh", "data/meshes/turret_gun.mesh"};
    test::GameplayHarness harness(options);
    harness.nativeTypes().registerType(BenchChaser::MyTypeInfo);
    const grelt::Entity player = harness.spawnFile("data/entities/player_ship.entity", {0, 0, 40});
    harness.processor<HealthComponentProcessor>().setGodMode(player, true);
    auto& ai = harness.world().addProcessor(
        std::make_unique<AIComponentProcessor>(harness.world(), player));
    const std::vector<events::BulletCollision>& hits = harness.record<events::BulletCollision>();
    const std::vector<events::WeaponShot>& shots = harness.record<events::WeaponShot>();

    constexpr int kPerTeam = 50;
    std::vector<grelt::Entity> ourFighters;
    for (int i = 0; i < kPerTeam; ++i) {
        const float x = 6.0f * static_cast<float>(i - kPerTeam / 2);
        const grelt::Entity ours = harness.spawn(aiFighter("player", "player_bullet", "NPC_TEAM_PLAYER"), {x, 0, 0});
        const grelt::Entity theirs =
            harness.spawn(aiFighter("enemy", "enemy_bullet", "NPC_TEAM_ENEMY"), {x, 0, -80}, {0, 180, 0});
        ai.setTargetsTag(ours, NPC_TEAM_ENEMY);
        ourFighters.push_back(ours);
        ai.setTargetsTag(theirs, NPC_TEAM_PLAYER);
    }
    addTurrets(harness, ourFighters, 20);

    for (auto _ : state) {
        harness.step(1);
    }
    const double frames = static_cast<double>(state.iterations());
    state.counters["shots_per_frame"] = static_cast<double>(shots.size()) / frames;
    state.counters["hits_per_frame"] = static_cast<double>(hits.size()) / frames;
}
BENCHMARK(BM_AIAgents_100AndTurrets_20)->Iterations(1000)->Unit(benchmark::kMillisecond);

} // namespace
} // namespace zorva

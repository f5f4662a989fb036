#include <benchmark/benchmark.h>

#include <memory>

#include <glm/geometric.hpp>
#include <json/value.h>

#include "bench/game/gameplay/AiBattle.h"
#include "engine/controller/EngineController.h"
#include "engine/world/World.h"
#include "game/app/RObject.h"
#include "game/gameplay/AIAgentState.h"
#include "game/gameplay/IAIAgentBehaviour.h"
#include "game/gameplay/ShipMovementComponentProcessor.h"
#include "game/gameplay/WeaponComponentProcessor.h"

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

// The AI benchmarks' battle (see AiBattle.h) flown by a stand-in behaviour.
// One iteration is one whole game frame: physics, the AI refresh and
// behaviours, weapons, hits, health and a headless render. 1,000 frames.
void BM_AIAgents_100AndTurrets_20(benchmark::State& state) {
    bench::AiBattle battle(R"({"type": "ai", "data": {"behaviour": "BenchChaser"}})", &BenchChaser::MyTypeInfo);
    for (auto _ : state) {
        battle.harness.step(1);
    }
    const double frames = static_cast<double>(state.iterations());
    state.counters["shots_per_frame"] = static_cast<double>(battle.shots->size()) / frames;
    state.counters["hits_per_frame"] = static_cast<double>(battle.hits->size()) / frames;
}
BENCHMARK(BM_AIAgents_100AndTurrets_20)->Iterations(1000)->Unit(benchmark::kMillisecond);

} // namespace
} // namespace zorva

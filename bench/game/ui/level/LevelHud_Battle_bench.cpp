// One update of the battle HUD in a crowded first battle: 250 carriers of
// the indicator groups (enemies, power-ups, beacons around the ship) and
// 200 target candidates in front of it, each of which costs the sight ray
// of the target picking.

#include <benchmark/benchmark.h>
#include <BulletCollision/CollisionShapes/btBoxShape.h>
#include <BulletDynamics/Dynamics/btRigidBody.h>

#include "bench/game/level/LevelRun.h"
#include "engine/physics/PhysicsComponentMotionState.h"
#include "engine/physics/PhysicsComponentProcessor.h"
#include "engine/scene/SceneGraphComponentProcessor.h"
#include "engine/world/TagComponentProcessor.h"
#include "engine/world/World.h"
#include "game/gameplay/HealthComponentProcessor.h"
#include "game/level/LevelScene.h"
#include "game/mission/PlayerShipControlsState.h"
#include "game/ui/level/LevelHud_Battle.h"
#include "game/ui/level/LevelUi.h"

namespace {

using zorva_bench::LevelRun;

grelt::Entity spawnCarrier(grelt::World& world, const glm::vec3& at, std::initializer_list<grelt::Id> tags,
                           bool body) {
    const grelt::Entity e = world.spawn();
    world.sceneGraph<grelt::SceneGraphComponentProcessor>().setPosition(e, at);
    if (body) {
        auto& physics = world.physics<grelt::PhysicsComponentProcessor>();
        const btRigidBody::btRigidBodyConstructionInfo info(0.0f, physics.createMotionState(e),
                                                            physics.createBoxShape(glm::vec3(1.0f)), btVector3(0, 0, 0));
        btRigidBody* rigid = physics.createRigidBody(info);
        physics.addBody(e, rigid, grelt::Id("enemy_ship"));
        world.findProcessor<zorva::HealthComponentProcessor>()->add(e, 100.0f);
    }
    for (grelt::Id tag : tags) world.tags<grelt::TagComponentProcessor>().add(e, tag);
    return e;
}

void BM_BattleHudUpdate(benchmark::State& state) {
    LevelRun run(state, "ss_flamy_battle_1");
    // Past the story's introduction, which would hide the HUD.
    if (!run.launch(LevelRun::StoryIntro::Seen)) return;
    auto* scene = dynamic_cast<zorva::LevelScene*>(LevelRun::game().controller()->getScene());
    auto* hud = scene != nullptr ? dynamic_cast<zorva::LevelHud_Battle*>(scene->getUi()->getHud()) : nullptr;
    grelt::World* world = grelt::svc().world();
    if (hud == nullptr || world == nullptr) {
        state.SkipWithError("no battle HUD");
        run.stop();
        return;
    }
    auto& graph = world->sceneGraph<grelt::SceneGraphComponentProcessor>();
    const glm::vec3 from = graph.getWorldPosition(scene->getPlayer());
    const glm::vec3 forward = graph.getWorldDirection(scene->getPlayer());
    const glm::vec3 side = glm::normalize(glm::cross(forward, glm::vec3(0.0f, 1.0f, 0.0f)));
    const glm::vec3 up = glm::cross(side, forward);
    const float reach = 0.6f * hud->getLockDistance();
    // Candidates in a 20 x 10 grid inside the aim cone.
    for (int i = 0; i < 200; ++i) {
        const float x = static_cast<float>(i % 20 - 10) * 0.01f * reach;
        const float y = static_cast<float>(i / 20 - 5) * 0.01f * reach;
        spawnCarrier(*world, from + reach * forward + x * side + y * up, {zorva::NPC_TAG, zorva::NPC_ENEMY_TAG}, true);
    }
    // Carriers all around: power-ups, health boxes and beacons.
    const grelt::Id around[] = {zorva::POWERUP_TAG, zorva::HEALTH_BOX_TAG, zorva::BEACON_TAG_2, zorva::INTEL_TAG,
                                zorva::WAYPOINT_TAG};
    for (int i = 0; i < 50; ++i) {
        const float a = static_cast<float>(i) * 0.37f;
        spawnCarrier(*world, from + 80.0f * (std::cos(a) * side + std::sin(a) * forward) + static_cast<float>(i % 7) * up,
                     {around[i % 5]}, false);
    }
    // The mission's intro still runs and keeps the HUD hidden, which would
    // skip all of its work.
    hud->setVisible(true);
    zorva::PlayerShipControlsState controls;
    for (auto _ : state) {
        hud->update(controls);
        benchmark::DoNotOptimize(hud->getCurrentTarget());
    }
    state.counters["carriers"] = 250;
    run.stop();
}
BENCHMARK(BM_BattleHudUpdate)->Args({320, 180})->Unit(benchmark::kMicrosecond);

} // namespace


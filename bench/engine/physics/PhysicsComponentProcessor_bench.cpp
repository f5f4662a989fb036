/*
 * Times a Bullet world in which boxes fall onto a floor and settle into a pile. Each pass builds a
 * new world, runs 300 steps of a sixtieth of a second, five simulated seconds, and destroys the
 * world again. Only the steps are timed, and all passes share one set of builtins registered
 * beforehand.
 */
#include <benchmark/benchmark.h>

#include <memory>

#include <BulletCollision/CollisionShapes/btBoxShape.h>
#include <BulletDynamics/Dynamics/btDiscreteDynamicsWorld.h>

#include "engine/core/Allocator.h"
#include "engine/core/JsonUtils.h"
#include "engine/physics/PhysicsComponentMotionState.h"
#include "engine/physics/PhysicsComponentProcessor.h"
#include "engine/physics/PhysicsComponents.h"
#include "engine/scene/SceneComponents.h"
#include "engine/scene/SceneGraphComponentProcessor.h"
#include "engine/world/World.h"

namespace grelt {
namespace {

// A floor and `count` unit boxes dropped in a loose grid onto it, so that
// they land, topple and settle into a pile while the steps run.
std::unique_ptr<World> buildPile(const WorldBuiltins& builtins, int count) {
    auto world = std::make_unique<World>(builtins);
    auto& physics = world->physics();
    auto& graph = world->sceneGraph();
    const Entity floor = world->spawn();
    graph.setPosition(floor, glm::vec3(0.0f, -1.0f, 0.0f));
    // Half extents: the floor is 2 high and centred at y = -1, so its top lies at y = 0.
    btBoxShape* floorShape = physics.createBoxShape(glm::vec3(50.0f, 1.0f, 50.0f));
    // A mass of zero makes the body static in Bullet, so the floor carries the pile without
    // falling.
    physics.addBody(floor, physics.createRigidBody({0.0f, physics.createMotionState(floor), floorShape,
                                                    btVector3(0, 0, 0)}),
                    Id("solid"));
    for (int i = 0; i < count; ++i) {
        const Entity e = world->spawn();
        // Layers of 10 x 10: box 237 gets x = 7, z = 3 and y = 2.
        const int x = i % 10, z = (i / 10) % 10, y = i / 100;
        // A pitch of 1.1 leaves gaps between the unit boxes, and each layer is shifted by 0.05 so
        // that the columns are not exactly straight. The lowest boxes start with their centres at
        // 1.0, half a unit above the floor.
        graph.setPosition(e, glm::vec3(x * 1.1f - 5.0f + 0.05f * y, 1.0f + y * 1.2f, z * 1.1f - 5.0f));
        graph.setOrientation2(e, glm::vec3(0.0f, 7.0f * i, 0.0f));
        btBoxShape* shape = physics.createBoxShape(glm::vec3(0.5f));
        btVector3 inertia;
        shape->calculateLocalInertia(1.0f, inertia);
        physics.addBody(e, physics.createRigidBody({1.0f, physics.createMotionState(e), shape, inertia}), Id("solid"));
    }
    return world;
}

void BM_StepPileOf1000Bodies(benchmark::State& state) {
    createAllocator();
    WorldBuiltins builtins;
    registerSceneComponents(builtins);
    PhysicsComponentProcessor::Environment environment;
    environment.settings = [] {
        return PhysicsSettings::fromJson(
            JsonUtils::fromString(R"({"gravity": [0, -9.81, 0], "collisionGroups": {"solid": ["solid"]}})"));
    };
    registerPhysicsComponents(builtins, std::move(environment));
    const int bodies = static_cast<int>(state.range(0));
    for (auto _ : state) {
        state.PauseTiming();
        // A fresh world for each pass, since a pile that has already settled would be a different
        // load from one still falling.
        std::unique_ptr<World> world = buildPile(builtins, bodies);
        auto& physics = world->physics();
        state.ResumeTiming();
        for (int step = 0; step < 300; ++step) {
            physics.stepSimulation(1.0f / 60.0f);
        }
        benchmark::DoNotOptimize(physics.getPhysicsWorld()->getDispatcher()->getNumManifolds());
        state.PauseTiming();
        // Destroyed while the clock is stopped; left to the end of the scope, the teardown would
        // be timed.
        world.reset();
        state.ResumeTiming();
    }
    // kIsRate divides the total number of steps by the elapsed time.
    state.counters["steps/s"] = benchmark::Counter(300.0 * static_cast<double>(state.iterations()),
                                                   benchmark::Counter::kIsRate);
}
BENCHMARK(BM_StepPileOf1000Bodies)->Arg(1000)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace grelt

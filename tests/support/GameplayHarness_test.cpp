#include "tests/support/GameplayHarness.h"

#include <gtest/gtest.h>

#include <string>

#include "game/app/Events.h"
#include "engine/world/TagComponentProcessor.h"
#include "engine/controller/EngineController.h"
#include "engine/core/Random.h"
#include "engine/physics/PhysicsComponentProcessor.h"
#include "game/app/GameSounds.h"
#include "game/gameplay/HealthComponentProcessor.h"

namespace zorva::test {
namespace {

// The fighter sample carries health, movement, a gun and a convex body.
TEST(GameplayHarness, SpawnsSampleEntitiesIntoARunningLevelWorld) {
    GameplayHarness harness;
    const grelt::Entity fighter = harness.spawnFile("data/entities/enemy_fighter.entity", {3, 4, -5});
    ASSERT_TRUE(fighter.isValid());
    EXPECT_TRUE(harness.processor<HealthComponentProcessor>().has(fighter));
    EXPECT_EQ(harness.position(fighter), glm::vec3(3, 4, -5));
    harness.step(3);
    EXPECT_EQ(harness.frame(), 3);
    // No gravity by default: the ship has not moved.
    EXPECT_EQ(harness.position(fighter), glm::vec3(3, 4, -5));
    EXPECT_TRUE(harness.loaderReports().empty());
}

// Each sample spawns whole: every component it names is loaded, with a body.
TEST(GameplayHarness, EverySampleEntityLoadsWithoutReports) {
    GameplayHarness harness;
    const char* samples[] = {"data/entities/player_ship.entity", "data/entities/enemy_fighter.entity",
                             "data/entities/obstacle_rock.entity"};
    for (const char* sample : samples) {
        SCOPED_TRACE(sample);
        const grelt::Entity entity = harness.spawnFile(sample);
        ASSERT_TRUE(entity.isValid());
        EXPECT_TRUE(harness.world().physics<grelt::PhysicsComponentProcessor>().has(entity));
    }
    harness.step(1);
    EXPECT_TRUE(harness.loaderReports().empty());
}

TEST(GameplayHarness, RecordsEventsFromTheFirstRequestOn) {
    GameplayHarness harness;
    harness.bus().publish(events::WeaponShot{grelt::Entity(7), {1, 2, 3}});
    const auto& shots = harness.record<events::WeaponShot>();
    harness.bus().publish(events::WeaponShot{grelt::Entity(9), {4, 5, 6}});
    ASSERT_EQ(shots.size(), 1u);
    EXPECT_EQ(shots[0].shooter, grelt::Entity(9));
    EXPECT_EQ(&harness.record<events::WeaponShot>(), &shots);
}

TEST(GameplayHarness, CountsTheInstancesOfASoundEvent) {
    GameplayHarness harness;
    EXPECT_EQ(harness.soundCount("event:/Gameplay/obstacle_collision"), 0);
    GameSounds::playSound3D("event:/Gameplay/obstacle_collision", {0, 0, 0});
    GameSounds::playSound3D("event:/Gameplay/obstacle_collision", {1, 0, 0});
    harness.step(2);
    EXPECT_EQ(harness.soundCount("event:/Gameplay/obstacle_collision"), 2);
    EXPECT_EQ(harness.soundCount("event:/Gameplay/no_such_event"), 0);
}

TEST(GameplayHarness, NamesTheParticleEffectsEntitiesGet) {
    GameplayHarness::Options options;
    options.resources = {"data/vfx/sparks.vfx", "data/vfx/fountain.vfx"};
    GameplayHarness harness(options);
    const grelt::Entity sparks =
        harness.spawn(R"({"components": [{"type": "vfx", "data": {"path": "data/vfx/sparks.vfx"}}]})", {5, 0, 0});
    harness.step(1);
    harness.step(1);
    ASSERT_EQ(harness.particleEffects().size(), 1u) << "a system is recorded once, when it appears";
    const auto& effect = harness.particleEffects()[0];
    EXPECT_EQ(effect.entity, sparks);
    EXPECT_EQ(effect.effect, "data/vfx/sparks.vfx");
    EXPECT_EQ(effect.frame, 1);
    EXPECT_EQ(effect.position, glm::vec3(5, 0, 0));
}

// A fuzz input ends its world: nothing of it is left until the next one.
TEST(GameplayHarness, EndingTheWorldLeavesNoneUntilTheNext) {
    GameplayHarness::Options options;
    options.resources = {"data/vfx/sparks.vfx"};
    GameplayHarness harness(options);
    harness.spawn(R"({"components": [{"type": "vfx", "data": {"path": "data/vfx/sparks.vfx"}}]})");
    harness.step(1);
    ASSERT_EQ(harness.particleEffects().size(), 1u);
    harness.endWorld();
    EXPECT_EQ(grelt::svc().world(), nullptr);
    EXPECT_TRUE(harness.particleEffects().empty());
    harness.newWorld();
    const grelt::Entity fighter = harness.spawnFile("data/entities/enemy_fighter.entity", {1, 2, 3});
    ASSERT_TRUE(fighter.isValid());
    harness.step(1);
    EXPECT_EQ(harness.position(fighter), glm::vec3(1, 2, 3));
}

TEST(GameplayHarness, SameSeedSameRun) {
    const auto run = [] {
        GameplayHarness::Options options;
        options.seed = 42;
        GameplayHarness harness(options);
        return grelt::utils::rand();
    };
    EXPECT_EQ(run(), run());
}

// A world made once the harness has stopped its engine is built from what
// the world library alone offers: nothing the stopped engine registered (its
// particle, mesh and physics factories hold its freed managers) reaches it,
// nor anything the game registered in the engine's table.
TEST(GameplayHarness, AWorldMadeAfterTheEngineStoppedUsesNothingOfIt) {
    { GameplayHarness harness; }
    grelt::World world;
    EXPECT_EQ(world.builtin(grelt::BuiltinProcessor::ParticleSystem), nullptr);
    EXPECT_EQ(world.builtin(grelt::BuiltinProcessor::StaticMesh), nullptr);
    EXPECT_EQ(world.builtin(grelt::BuiltinProcessor::Physics), nullptr);
    EXPECT_NE(world.builtin(grelt::BuiltinProcessor::Tags), nullptr);
    const grelt::Entity entity = world.spawn();
    world.tags().add(entity, grelt::Id("a"));
    world.update();
    world.destroy(entity);
    EXPECT_FALSE(world.alive(entity));
}

} // namespace
} // namespace zorva::test

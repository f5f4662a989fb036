#pragma once

#include <string>
#include <vector>

#include "engine/core/Entity.h"
#include "engine/scene/SceneGraphComponentProcessor.h"
#include "engine/world/TagComponentProcessor.h"
#include "engine/world/World.h"
#include "tests/game/ai/AiFixture.h"
#include "tests/support/GameplayHarness.h"

// What the drone ships' tests share: the sample carrier, spawner and Daar
// boss with the drones they launch, the shield meshes, and the ray builder
// of the level's presentation.
namespace zorva::drone_fixture {

inline constexpr const char* kCarrierFile = "data/entities/drone_carrier.entity";
inline constexpr const char* kDefenderFile = "data/entities/defender_drone.entity";
inline constexpr const char* kSpawnerFile = "data/entities/medium_drone_spawner.entity";
inline constexpr const char* kSmallDroneFile = "data/entities/small_drone.entity";
inline constexpr const char* kDaarFile = "data/entities/boss_daar.entity";

inline test::GameplayHarness::Options options(std::uint32_t seed = 1) {
    test::GameplayHarness::Options o = ai_fixture::options(1.0f / 30.0f, seed);
    for (const char* path : {"data/meshes/shield.mesh", "data/meshes/shield_impact.mesh", "data/entities/bomb.entity",
                             "data/gui/quad.mesh", "data/materials/weapon_beams.mtl",
                             kCarrierFile, kDefenderFile, kSpawnerFile, kSmallDroneFile, kDaarFile}) {
        o.resources.push_back(path);
    }
    return o;
}

// The live enemy NPC ships whose scene-graph name is `name` (their entity
// file's), in no particular order.
inline std::vector<grelt::Entity> liveNamed(test::GameplayHarness& harness, const char* name) {
    std::vector<grelt::Entity> found;
    grelt::World& world = harness.world();
    for (const grelt::Entity e : world.tags().getEntitiesWithTag(grelt::Id("NPC_ENEMY_TAG"))) {
        if (world.alive(e) && world.sceneGraph().getName(e) == grelt::Id(name)) {
            found.push_back(e);
        }
    }
    return found;
}

} // namespace zorva::drone_fixture

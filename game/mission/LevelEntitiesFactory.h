#pragma once

#include <glm/vec3.hpp>

#include "engine/core/Entity.h"
#include "engine/core/Id.h"
#include "game/gameplay/PowerupComponentProcessor.h"
#include "game/mission/DeathStarRayCreationParams.h"
#include "game/mission/ObstacleCreationParams.h"

class btRigidBody;

namespace grelt {
class World;
}

namespace zorva {

// The ready-made entities mission scripts, the modes and the bosses build
// levels from, in the world each call is given (the level's; the script
// API's for a script): each call spawns the entity with its components,
// tags and physics and returns it.
class LevelEntitiesFactory {
public:
    static constexpr const char* kFreeHuntPortalMesh = "data/objects/stuff/portal_big/portal.mesh";
    static constexpr const char* kMiningPortalMesh = "data/objects/stuff/ring.mesh";

    // The null entity, with one line, for a record without a mesh path.
    static grelt::Entity newAsteroid(grelt::World& world, const ObstacleCreationParams& params);
    static grelt::Entity newNpcShip(grelt::World& world, const char* entityPath, const glm::vec3& position,
                                    const glm::vec3& eulerDegrees);
    // Gives a ship the top speed its data names ("max_speed", else 0).
    static void flyAtDataSpeed(grelt::World& world, grelt::Entity ship);
    static grelt::Entity newSpaceStation(grelt::World& world, const glm::vec3& position, float scale,
                                         const char* meshPath);
    static grelt::Entity newBeacon(grelt::World& world, const char* entityPath, const glm::vec3& position, float hp,
                                   grelt::Id tag);
    static grelt::Entity newFreeHuntPortal(grelt::World& world, const glm::vec3& position, float scale);
    static grelt::Entity newFreeHuntPortalWOTag(grelt::World& world, const glm::vec3& position, float scale);
    // The exit of a mining mission: a ring the player flies through (so no
    // obstacle), named for the HUD's pointer, with four green lights at its
    // corners that keep their size whatever the ring's.
    static grelt::Entity newMiningPortal(grelt::World& world, const glm::vec3& position, float scale);
    // A ray that kills the player on touch and lets everything else through.
    static grelt::Entity newDeathStarRay(grelt::World& world, const DeathStarRayCreationParams& params);
    // A box tossed in a random direction, with its power-up record; the null
    // entity when its description cannot be read.
    static grelt::Entity newPowerup(grelt::World& world, const PowerupCreationParams& params);
    static grelt::Entity newIntel(grelt::World& world, const char* entityPath, const glm::vec3& position);
    // A container holding one unit of the item, remembered under its index.
    static grelt::Entity newExplorationShipPart(grelt::World& world, const char* entityPath, const glm::vec3& position,
                                                const char* itemId, int serializationIdx);
    // The sphere that only reports overlaps, following the entity; not yet in
    // the dynamics world.
    static btRigidBody* createPickupBody(grelt::World& world, grelt::Entity entity);
};

} // namespace zorva

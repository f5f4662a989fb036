#pragma once

#include <cstdint>
#include <string>

#include <glm/vec2.hpp>
#include <glm/vec3.hpp>

#include "engine/core/Entity.h"
#include "engine/core/Id.h"

namespace Json {
class Value;
}

namespace grelt {
class World;
}

namespace zorva {

// How a ship launches its drones ("spawner_data" of the medium drone
// spawner and of the Daar boss). Each range is [minimum, maximum], drawn anew
// for every drone. A missing or mistyped value reads as 0 (or no file).
struct DroneWaveSettings {
    DroneWaveSettings() = default;
    // Reads the block; a drone file that is not an entity file of the data
    // tree loaded into `world` is dropped with one report naming the
    // component.
    DroneWaveSettings(const Json::Value& spawnerData, const char* component, const grelt::World* world);

    std::string droneFile;
    std::int32_t spawnCountMin = 0;
    std::int32_t spawnCountMax = 0;
    glm::vec2 impulseMagn{0.0f};
    glm::vec2 torqueMagn{0.0f};
    glm::vec2 spawnTimeout{0.0f};
    glm::vec2 activateTimeout{0.0f};
    std::int32_t dronesBudget = 0;
};

// One drone on its way out: where it appears, the kick it gets and how long
// it stays switched off.
struct DroneLaunch {
    std::string droneFile;
    glm::vec3 position{0.0f};
    glm::vec3 impulse{0.0f};
    glm::vec3 torque{0.0f};
    float activateDelay = 0.0f;
};

// A launch drawn from the settings, in the launching order of the game:
// impulse direction, impulse size, torque direction, torque size, delay.
DroneLaunch drawDroneLaunch(const DroneWaveSettings& settings, const glm::vec3& position);

// Whether the world may take one more ship the AI makes itself: under the
// world's one entity ceiling, the one scripts' spawns stop at (told in one
// line as it is reached; AIComponentProcessor::mayAddShip).
bool mayAddDrone(grelt::World& world);

// Runs the launch at once, unless the world is full (mayAddDrone): an enemy NPC ship from the file (through the
// level's factory when one is installed), kicked, switched off, and
// switched on again by a game-time timer after its delay. The null entity
// when the file makes no ship.
grelt::Entity launchDrone(grelt::World& world, const DroneLaunch& launch);

// The ship's AI and thrust (its "default_thrust", or 0) on or off; nothing
// for a ship that is gone.
void setSpawnedDroneActive(grelt::World& world, grelt::Entity ship, bool on);

// A central impulse and a torque impulse on the entity's rigid body; nothing
// for an entity without one.
void kickBody(grelt::World& world, grelt::Entity entity, const glm::vec3& impulse, const glm::vec3& torque);

// Drops a bomb from its entity file at the position: a random push and spin
// on its body, and, when it has a "BombController", its self-destruct armed
// to go off within the seconds of autoDestruct ([minimum, maximum]). The null
// entity when the file is not loaded.
grelt::Entity dropBomb(grelt::World& world, const std::string& entityFile, const glm::vec3& position,
                       const glm::vec2& autoDestruct);

// True for a relative path inside the data tree ("data/...", no "..").
bool isDataTreePath(const std::string& path);

// The path when it names an entity file loaded into the world, else empty
// with one report "<component>: <key> ...".
std::string checkedEntityFile(const grelt::World* world, const std::string& path, const char* component,
                              const char* key);

} // namespace zorva

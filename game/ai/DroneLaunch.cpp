/*
 * Carries a drone from spawner data into the world: the settings are read and checked in their
 * constructor, each launch is drawn from them at random, and launchDrone spawns, kicks and later
 * activates the result. An empty file name means "launch nothing"; checkedEntityFile produces it
 * and the settings pass it on to launchDrone. dropBomb spawns a bomb on its own path and shares
 * kickBody with the drones. A failed spawn comes back as the null entity, so callers can test for
 * that.
 */
#include "game/ai/AIDataKeys.h"
#include "game/ai/DroneLaunch.h"

#include <BulletDynamics/Dynamics/btRigidBody.h>
#include <json/value.h>

#include "engine/controller/EngineController.h"
#include "engine/core/Random.h"
#include "engine/core/TimeManager.h"
#include "engine/world/World.h"
#include "engine/world/WorldFileLoader.h"
#include "game/app/DataComponentProcessor.h"
#include "game/app/EntityControllerComponentProcessor.h"
#include "game/app/GameServices.h"
#include "game/app/Geometry.h"
#include "game/app/LenientJson.h"
#include "game/gameplay/AIComponentProcessor.h"
#include "game/gameplay/BombController.h"
#include "game/gameplay/EngineAccess.h"
#include "game/gameplay/LoaderReports.h"
#include "game/gameplay/ShipMovementComponentProcessor.h"

namespace zorva {

namespace {


// Truncates toward zero: a count of 3.9 becomes 3.
std::int32_t asInt(float value) { return static_cast<std::int32_t>(value); }

} // namespace

DroneWaveSettings::DroneWaveSettings(const Json::Value& spawnerData, const char* component,
                                     const grelt::World* world) {
    if (!spawnerData.isObject()) {
        return;
    }
    const Json::Value& file = spawnerData["drone_entity_id"];
    // A value that is not a string reads as an empty path, which checkedEntityFile reports and
    // leaves empty.
    droneFile = checkedEntityFile(world, file.isString() ? file.asString() : std::string(), component,
                                  "\"drone_entity_id\"");
    const glm::vec2 count = lenient::readRange(spawnerData, "spawnCount");
    spawnCountMin = asInt(count.x);
    spawnCountMax = asInt(count.y);
    impulseMagn = lenient::readRange(spawnerData, "impulseMagn");
    torqueMagn = lenient::readRange(spawnerData, "torqueMagn");
    spawnTimeout = lenient::readRange(spawnerData, "spawnTimeout");
    activateTimeout = lenient::readRange(spawnerData, "activateTimeout");
    dronesBudget = lenient::readInt(spawnerData, "dronesBudget", 0);
}

DroneLaunch drawDroneLaunch(const DroneWaveSettings& settings, const glm::vec3& position) {
    DroneLaunch launch;
    launch.droneFile = settings.droneFile;
    launch.position = position;
    // Each draw has its own statement, which fixes the order the random numbers are taken in;
    // inside one product C++ would leave it open.
    const glm::vec3 impulseDirection = utils::randomUnitVector();
    const float impulse = grelt::utils::randFloatRange(settings.impulseMagn.x, settings.impulseMagn.y);
    const glm::vec3 torqueDirection = utils::randomUnitVector();
    const float torque = grelt::utils::randFloatRange(settings.torqueMagn.x, settings.torqueMagn.y);
    launch.activateDelay = grelt::utils::randFloatRange(settings.activateTimeout.x, settings.activateTimeout.y);
    launch.impulse = impulseDirection * impulse;
    launch.torque = torqueDirection * torque;
    return launch;
}

bool mayAddDrone(grelt::World& world) {
    // The AI processor decides when there is one; the entity cap is only the fallback.
    if (auto* ai = world.findProcessor<AIComponentProcessor>()) {
        return ai->mayAddShip();
    }
    return world.getEntitiesCount() < grelt::kMaxScriptedEntities;
}

grelt::Entity launchDrone(grelt::World& world, const DroneLaunch& launch) {
    if (launch.droneFile.empty() || !mayAddDrone(world)) {
        return grelt::Entity();
    }
    grelt::Entity drone;
    // The installed helper is given the position; the plain spawn needs it set afterwards.
    if (const auto& make = services().newEnemyNpcShip) {
        drone = make(world, launch.droneFile.c_str(), launch.position, glm::vec3(0.0f));
    } else {
        drone = world.spawnFromFile(launch.droneFile);
        if (auto* sceneGraph = sceneGraphOf(world); sceneGraph != nullptr && world.alive(drone)) {
            sceneGraph->setPosition(drone, launch.position);
        }
    }
    if (!world.alive(drone)) {
        return grelt::Entity();
    }
    kickBody(world, drone, launch.impulse, launch.torque);
    // Switched off until the timer fires, so the drone coasts on its kick: with activateDelay 2
    // its AI and thrust start two seconds later.
    setSpawnedDroneActive(world, drone, false);
    grelt::World* home = &world;
    // The drone may be destroyed before then; setSpawnedDroneActive checks first that it is alive.
    world.timeManager().addTimer([home, drone] { setSpawnedDroneActive(*home, drone, true); }, launch.activateDelay);
    return drone;
}

void setSpawnedDroneActive(grelt::World& world, grelt::Entity ship, bool on) {
    if (!world.alive(ship)) {
        return;
    }
    if (auto* ai = world.findProcessor<AIComponentProcessor>(); ai != nullptr && ai->has(ship)) {
        ai->setActive(ship, on);
    }
    if (auto* movement = world.findProcessor<ShipMovementComponentProcessor>();
        movement != nullptr && movement->has(ship)) {
        auto* values = world.findProcessor<DataComponentProcessor>();
        // Switching on restores the ship's own default_thrust from its data, switching off sets 0;
        // without the data processor the thrust is 0 either way.
        const float thrust = on && values != nullptr ? values->getFloat(ship, ai_keys::default_thrust, 0.0f) : 0.0f;
        movement->setThrust(ship, thrust);
    }
}

void kickBody(grelt::World& world, grelt::Entity entity, const glm::vec3& impulse, const glm::vec3& torque) {
    grelt::PhysicsComponentProcessor* physics = physicsOf(world);
    btRigidBody* body = physics != nullptr ? physics->getBody(entity) : nullptr;
    if (body == nullptr) {
        return;
    }
    // A sleeping body is woken first so that the impulses take effect. The central impulse adds no
    // spin; the torque impulse adds only spin.
    body->activate(true);
    body->applyCentralImpulse(toBullet(impulse));
    body->applyTorqueImpulse(toBullet(torque));
}

grelt::Entity dropBomb(grelt::World& world, const std::string& entityFile, const glm::vec3& position,
                       const glm::vec2& autoDestruct) {
    const grelt::Entity bomb = world.spawnFromFile(entityFile);
    if (!world.alive(bomb)) {
        return grelt::Entity();
    }
    if (grelt::SceneGraphComponentProcessor* graph = sceneGraphOf(world)) {
        graph->setPosition(bomb, position);
    }
    // Push and spin get separate random directions, so a bomb may tumble about an axis unrelated
    // to its flight.
    const float push = grelt::utils::randFloatRange(5.0f, 28.0f);
    const glm::vec3 pushDirection = utils::randomUnitVector();
    const glm::vec3 spinDirection = utils::randomUnitVector();
    const float spin = grelt::utils::randFloatRange(1.0f, 4.0f);
    kickBody(world, bomb, push * pushDirection, spin * spinDirection);
    if (auto* controllers = world.findProcessor<EntityControllerComponentProcessor>()) {
        // A bomb whose entity has no BombController still drops, but its self-destruct is not
        // armed.
        if (BombController* controller = controllers->getBombController(bomb, grelt::Id("BombController"))) {
            controller->armSelfDestruct(grelt::utils::randFloatRange(autoDestruct.x, autoDestruct.y));
        }
    }
    return bomb;
}

// Accepts only forward-slash paths that start with data/ and have no . or .. segment.
// data/ships/a.json passes, and so does data/a..b, since whole segments are compared; data/../x
// fails.
bool isDataTreePath(const std::string& path) {
    if (path.rfind("data/", 0) != 0 || path.find('\\') != std::string::npos) {
        return false;
    }
    std::size_t start = 0;
    // The <= admits a start at the very end: for data/ the last segment is empty, and the loop
    // ends there.
    while (start <= path.size()) {
        const std::size_t end = path.find('/', start);
        const std::string part = path.substr(start, end == std::string::npos ? std::string::npos : end - start);
        if (part == ".." || part == ".") {
            return false;
        }
        if (end == std::string::npos) {
            break;
        }
        start = end + 1;
    }
    return true;
}

std::string checkedEntityFile(const grelt::World* world, const std::string& path, const char* component,
                              const char* key) {
    if (path.empty()) {
        reportLoaderProblem(component, std::string(key) + " names no entity file; nothing is launched");
        return std::string();
    }
    if (!isDataTreePath(path)) {
        reportLoaderProblem(component, std::string(key) + " \"" + path + "\" is outside the data tree; nothing is launched");
        return std::string();
    }
    // Without a world this check is skipped and the path is accepted on its form alone.
    if (world != nullptr && world->findDescription(path) == nullptr) {
        reportLoaderProblem(component, std::string(key) + " \"" + path + "\" is not a loaded entity file; nothing is launched");
        return std::string();
    }
    return path;
}

} // namespace zorva

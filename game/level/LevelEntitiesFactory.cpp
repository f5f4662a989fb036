/*
 * Assembles the things a level is filled with and hands back their entities, which live in the
 * engine's world. Asteroids, stations and portals are put together here from a mesh, tags and a
 * physics body, while ships and beacons are spawned from entity files and then adjusted. When the
 * engine has no world, an empty entity comes back, so callers have to expect one.
 */
#include "game/level/LevelEntitiesFactory.h"

#include <cstdio>

#include <glm/geometric.hpp>

#include "engine/controller/EngineController.h"
#include "engine/core/Random.h"
#include "engine/physics/PhysicsComponentCreationParams.h"
#include "engine/physics/PhysicsComponentProcessor.h"
#include "engine/scene/SceneGraphComponentProcessor.h"
#include "engine/scene/StaticMeshComponentProcessor.h"
#include "engine/world/TagComponentProcessor.h"
#include "engine/world/World.h"
#include "game/app/DataComponentProcessor.h"
#include "game/app/GlobalIds.h"
#include "game/gameplay/AsteroidMiningData.h"
#include "game/gameplay/HealthComponentProcessor.h"
#include "game/gameplay/ShipMovementComponentProcessor.h"

namespace zorva {

namespace {

// Null before the engine is initialized as well as when it has no world.
grelt::World* factoryWorld() { return grelt::svc().isInitialized() ? grelt::svc().world() : nullptr; }

// The body shared by stations and free hunt portals. Mass 0 makes it static in Bullet: ships
// collide with it but cannot push it, which a triangle mesh shape relies on.
grelt::PhysicsComponentCreationParams structurePreset() {
    grelt::PhysicsComponentCreationParams p;
    p.groupId = grelt::Id("obstacle");
    p.shape = grelt::PhysicsComponentCreationParams::StaticMesh;
    p.mass = 0.0f;
    p.friction = 1.0f;
    p.restitution = 1.0f;
    p.linearDamping = 1.0f;
    p.angularDamping = 1.0f;
    return p;
}

} // namespace

grelt::Entity LevelEntitiesFactory::newAsteroid(const ObstacleCreationParams& params) {
    grelt::World* world = factoryWorld();
    if (world == nullptr) return grelt::Entity();
    // Refused before anything is spawned, so no half-made entity is left in the world.
    if (params.meshPath.empty()) {
        std::fprintf(stderr, "zorva: an asteroid without a mesh path is not made\n");
        return grelt::Entity();
    }
    auto& graph = world->sceneGraph<grelt::SceneGraphComponentProcessor>();
    auto& tags = world->tags<grelt::TagComponentProcessor>();
    const grelt::Id mesh(params.meshPath);
    const grelt::Entity e = world->spawn();
    graph.setPosition(e, params.pos);
    graph.setScale(e, params.scale);
    // Each asteroid gets its own random turn in degrees, so rocks sharing a mesh do not look
    // alike.
    const float x = grelt::utils::randFloatRange(0.0f, 360.0f);
    const float y = grelt::utils::randFloatRange(0.0f, 360.0f);
    const float z = grelt::utils::randFloatRange(0.0f, 360.0f);
    graph.setOrientation2(e, glm::vec3(x, y, z));
    world->staticMesh<grelt::StaticMeshComponentProcessor>().add(e, mesh);
    tags.add(e, OBSTACLE_TAG);
    tags.add(e, ASTEROID_TAG);
    // Without physics the asteroid is scenery: it has its mesh and tags, but any mining data in
    // the parameters is not used.
    if (!params.hasPhysics) return e;
    auto* data = world->findProcessor<DataComponentProcessor>();
    // Larger rocks get a larger torque. The factor is the length of the scale vector, not its
    // average: a scale of (2, 2, 2) gives about 3.46, so a torque of 0.5 is stored as about 1.73.
    if (data != nullptr) data->setFloat(e, grelt::Id("torque_magn"), params.torqueMagn * glm::length(params.scale));
    const bool ore = !params.miningData.IsNull();
    grelt::PhysicsComponentCreationParams body;
    body.groupId = grelt::Id("obstacle");
    body.shape = grelt::PhysicsComponentCreationParams::ConvexHull;
    // Only a rock with neither ore nor torque is static. One with ore weighs 3 even at torque 0,
    // and so does a plain one that has a torque.
    body.mass = !ore && params.torqueMagn == 0.0f ? 0.0f : 3.0f;
    body.friction = 0.0f;
    body.restitution = 0.0f;
    body.linearDamping = 0.5f;
    body.angularDamping = 0.1f;
    world->physics<grelt::PhysicsComponentProcessor>().add(e, body, mesh);
    if (ore) {
        if (data != nullptr) {
            data->setObject(e, grelt::Id("mining_data"), AsteroidMiningData::fromScriptTable(params.miningData));
        }
        tags.add(e, ASTEROID_WITH_ORE_TAG);
    }
    return e;
}

grelt::Entity LevelEntitiesFactory::newNpcShip(const char* entityPath, const glm::vec3& position,
                                               const glm::vec3& eulerDegrees) {
    grelt::World* world = factoryWorld();
    if (world == nullptr) return grelt::Entity();
    const grelt::Entity e = world->spawnFromFile(entityPath != nullptr ? entityPath : "");
    auto* movement = world->findProcessor<ShipMovementComponentProcessor>();
    auto* data = world->findProcessor<DataComponentProcessor>();
    if (movement != nullptr && movement->has(e)) {
        // The top speed is read from the data the spawned entity carries, so this has to follow
        // the spawn. An entity without "max_speed" gets 0.
        movement->setMaxSpeed(e, data != nullptr ? data->getFloat(e, grelt::Id("max_speed"), 0.0f) : 0.0f);
    }
    auto& graph = world->sceneGraph<grelt::SceneGraphComponentProcessor>();
    // Set after the spawn, so the caller's place and angles replace those from the entity file.
    graph.setPosition(e, position);
    // The angles in degrees, composed as setOrientation2 composes them.
    graph.setOrientation2(e, eulerDegrees);
    return e;
}

grelt::Entity LevelEntitiesFactory::newSpaceStation(const glm::vec3& position, float scale, const char* meshPath) {
    grelt::World* world = factoryWorld();
    if (world == nullptr) return grelt::Entity();
    // The same mesh id serves for drawing and for the collision body, so the two match.
    const grelt::Id mesh(meshPath != nullptr ? meshPath : "");
    const grelt::Entity e = world->spawn();
    auto& graph = world->sceneGraph<grelt::SceneGraphComponentProcessor>();
    graph.setPosition(e, position);
    graph.setScale(e, scale);
    world->staticMesh<grelt::StaticMeshComponentProcessor>().add(e, mesh);
    world->tags<grelt::TagComponentProcessor>().add(e, OBSTACLE_TAG);
    world->physics<grelt::PhysicsComponentProcessor>().add(e, structurePreset(), mesh);
    return e;
}

// Leaves out only PORTAL_TAG; the portal is still tagged as an obstacle. Code that finds portals
// by that tag will not find this one.
grelt::Entity LevelEntitiesFactory::newFreeHuntPortalWOTag(const glm::vec3& position, float scale) {
    grelt::World* world = factoryWorld();
    if (world == nullptr) return grelt::Entity();
    const grelt::Id mesh(kFreeHuntPortalMesh);
    const grelt::Entity e = world->spawn();
    auto& graph = world->sceneGraph<grelt::SceneGraphComponentProcessor>();
    graph.setPosition(e, position);
    graph.scale(e, scale);
    world->staticMesh<grelt::StaticMeshComponentProcessor>().add(e, mesh);
    world->tags<grelt::TagComponentProcessor>().add(e, OBSTACLE_TAG);
    world->physics<grelt::PhysicsComponentProcessor>().add(e, structurePreset(), mesh);
    return e;
}

grelt::Entity LevelEntitiesFactory::newFreeHuntPortal(const glm::vec3& position, float scale) {
    const grelt::Entity e = newFreeHuntPortalWOTag(position, scale);
    // Without a world the call above returned an empty entity, and this check keeps the tag from
    // being put on it.
    if (grelt::World* world = factoryWorld()) world->tags<grelt::TagComponentProcessor>().add(e, PORTAL_TAG);
    return e;
}

// Adds no mesh or body of its own: those have to come from the entity file. The caller's tag tells
// the kind of beacon, next to the common obstacle tag.
grelt::Entity LevelEntitiesFactory::newBeacon(const char* entityPath, const glm::vec3& position, float hp,
                                              grelt::Id tag) {
    grelt::World* world = factoryWorld();
    if (world == nullptr) return grelt::Entity();
    const grelt::Entity e = world->spawnFromFile(entityPath != nullptr ? entityPath : "");
    world->sceneGraph<grelt::SceneGraphComponentProcessor>().setPosition(e, position);
    auto& tags = world->tags<grelt::TagComponentProcessor>();
    tags.add(e, tag);
    tags.add(e, OBSTACLE_TAG);
    // Without a health processor the beacon is still made, but hp is not stored.
    if (auto* health = world->findProcessor<HealthComponentProcessor>()) health->add(e, hp);
    return e;
}

} // namespace zorva

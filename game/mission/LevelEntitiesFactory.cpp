/*
 * Builds the things a level is filled with: asteroids, NPC ships, stations, portals, beacons,
 * deadly rays and pickups. Each builder spawns an entity, empty or from a description file, places
 * it, and gives it the mesh, tags, body, scripts or data its kind needs before returning its
 * handle. Where a body is added here, the position is set first. Processors looked up with
 * findProcessor are optional: when one is absent its part is left out and the entity is still
 * made. An asteroid without a mesh path, or a pickup or container whose file cannot be spawned,
 * comes back as the null entity, so callers have to check for it.
 */
#include "game/app/RigidBodies.h"
#include "game/mission/LevelEntitiesFactory.h"

#include <cstdio>

#include <BulletCollision/CollisionShapes/btBoxShape.h>
#include <BulletCollision/CollisionShapes/btSphereShape.h>
#include <BulletDynamics/Dynamics/btRigidBody.h>
#include <glm/geometric.hpp>

#include "engine/core/Random.h"
#include "engine/physics/PhysicsComponentCreationParams.h"
#include "engine/physics/PhysicsComponentMotionState.h"
#include "engine/physics/PhysicsComponentProcessor.h"
#include "engine/render/RenderPass.h"
#include "engine/scene/SceneGraphComponentProcessor.h"
#include "engine/scene/StaticMeshComponentProcessor.h"
#include "engine/world/TagComponentProcessor.h"
#include "engine/world/World.h"
#include "game/app/CustomScriptComponentProcessor.h"
#include "game/app/DataComponentProcessor.h"
#include "game/app/Geometry.h"
#include "game/app/GlobalIds.h"
#include "game/gameplay/AsteroidMiningData.h"
#include "game/gameplay/GoodsComponentProcessor.h"
#include "game/gameplay/HealthComponentProcessor.h"
#include "game/gameplay/ShipMovementComponentProcessor.h"
#include "game/visuals/MarkerLight.h"
#include "game/visuals/QuadBuilders.h"

namespace zorva {

namespace {

// Shared by the space station and the free hunt portals. Zero mass makes a body static in Bullet,
// which suits the triangle mesh shape, as that is meant for bodies that do not move.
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

constexpr float kPickupRadius = 8.0f;
// The length of the impulse a new powerup gets. Bullet divides an impulse by the mass, so heavier
// powerups drift away more slowly.
constexpr float kPowerupToss = 11.0f;

// A described entity at its place with the pickup trigger, or the null
// entity (and nothing left behind) when the description cannot be read.
grelt::Entity spawnPickup(grelt::World& world, const char* entityPath, const glm::vec3& position) {
    const grelt::Entity e = world.spawnFromFile(entityPath != nullptr ? entityPath : "");
    if (!world.alive(e)) {
        // A null pointer must not reach %s, where it would be undefined behaviour, so an empty
        // text stands in for it.
        std::fprintf(stderr, "zorva: no pickup from \"%s\"\n", entityPath != nullptr ? entityPath : "");
        return grelt::Entity();
    }
    world.sceneGraph<grelt::SceneGraphComponentProcessor>().setPosition(e, position);
    world.physics<grelt::PhysicsComponentProcessor>().addBody(e, LevelEntitiesFactory::createPickupBody(world, e),
                                                              grelt::Id("powerup"));
    return e;
}

} // namespace

// Makes an asteroid in one of three forms: scenery without a body, a solid rock, or a rock with
// ore. The last needs hasPhysics as well as mining data.
grelt::Entity LevelEntitiesFactory::newAsteroid(grelt::World& world, const ObstacleCreationParams& params) {
    if (params.meshPath.empty()) {
        std::fprintf(stderr, "zorva: an asteroid without a mesh path is not made\n");
        return grelt::Entity();
    }
    auto& graph = world.sceneGraph<grelt::SceneGraphComponentProcessor>();
    auto& tags = world.tags<grelt::TagComponentProcessor>();
    const grelt::Id mesh(params.meshPath);
    const grelt::Entity e = world.spawn();
    graph.setPosition(e, params.pos);
    graph.setScale(e, params.scale);
    // Drawn one statement at a time, because C++ leaves the order of evaluating call arguments
    // open. This way the first number drawn is the x angle on each platform.
    const float x = grelt::utils::randFloatRange(0.0f, 360.0f);
    const float y = grelt::utils::randFloatRange(0.0f, 360.0f);
    const float z = grelt::utils::randFloatRange(0.0f, 360.0f);
    graph.setOrientation2(e, glm::vec3(x, y, z));
    world.staticMesh<grelt::StaticMeshComponentProcessor>().add(e, mesh);
    tags.add(e, OBSTACLE_TAG);
    tags.add(e, ASTEROID_TAG);
    // Leaves before the torque, the body and the ore, so an asteroid without physics gets no ore
    // tag even when mining data was given.
    if (!params.hasPhysics) return e;
    auto* data = world.findProcessor<DataComponentProcessor>();
    // The torque grows with the length of the scale vector, not with one axis: a torqueMagn of 2
    // at scale (1, 1, 1) is stored as about 3.46, and at (2, 2, 2) as about 6.93.
    if (data != nullptr) data->setFloat(e, grelt::Id("torque_magn"), params.torqueMagn * glm::length(params.scale));
    const bool ore = !params.miningData.IsNull();
    grelt::PhysicsComponentCreationParams body;
    body.groupId = grelt::Id("obstacle");
    // A convex hull, since this body may move and Bullet's triangle meshes are for static ones.
    body.shape = grelt::PhysicsComponentCreationParams::ConvexHull;
    // Only a rock with neither ore nor torque is static. Ore alone is enough to give it mass 3,
    // even with a torque of 0.
    body.mass = !ore && params.torqueMagn == 0.0f ? 0.0f : 3.0f;
    body.friction = 0.0f;
    body.restitution = 0.0f;
    body.linearDamping = 0.5f;
    body.angularDamping = 0.1f;
    world.physics<grelt::PhysicsComponentProcessor>().add(e, body, mesh);
    if (ore) {
        if (data != nullptr) {
            data->setObject(e, grelt::Id("mining_data"), AsteroidMiningData::fromScriptTable(params.miningData));
        }
        // Tagged even when there is no data processor to hold the mining data, so code that finds
        // this tag should not take the "mining_data" object for granted.
        tags.add(e, ASTEROID_WITH_ORE_TAG);
    }
    return e;
}

grelt::Entity LevelEntitiesFactory::newNpcShip(grelt::World& world, const char* entityPath,
                                               const glm::vec3& position, const glm::vec3& eulerDegrees) {
    const grelt::Entity e = world.spawnFromFile(entityPath != nullptr ? entityPath : "");
    flyAtDataSpeed(world, e);
    auto& graph = world.sceneGraph<grelt::SceneGraphComponentProcessor>();
    graph.setPosition(e, position);
    // The angles in degrees, composed as setOrientation2 composes them.
    graph.setOrientation2(e, eulerDegrees);
    return e;
}

// Copies the entity's own "max_speed" value into its movement component. A ship without that
// component is left alone; one with it but without a data processor gets a limit of 0 and, like
// one without the value, depends on the 0 passed here as the default.
void LevelEntitiesFactory::flyAtDataSpeed(grelt::World& world, grelt::Entity ship) {
    auto* movement = world.findProcessor<ShipMovementComponentProcessor>();
    auto* data = world.findProcessor<DataComponentProcessor>();
    if (movement != nullptr && movement->has(ship)) {
        movement->setMaxSpeed(ship, data != nullptr ? data->getFloat(ship, grelt::Id("max_speed"), 0.0f) : 0.0f);
    }
}

grelt::Entity LevelEntitiesFactory::newSpaceStation(grelt::World& world, const glm::vec3& position, float scale,
                                                    const char* meshPath) {
    const grelt::Id mesh(meshPath != nullptr ? meshPath : "");
    const grelt::Entity e = world.spawn();
    auto& graph = world.sceneGraph<grelt::SceneGraphComponentProcessor>();
    graph.setPosition(e, position);
    graph.setScale(e, scale);
    world.staticMesh<grelt::StaticMeshComponentProcessor>().add(e, mesh);
    world.tags<grelt::TagComponentProcessor>().add(e, OBSTACLE_TAG);
    // The body uses the same mesh as the visible station, so collisions follow its shape, openings
    // included.
    world.physics<grelt::PhysicsComponentProcessor>().add(e, structurePreset(), mesh);
    return e;
}

// Makes the portal's mesh and static body but tags it only as an obstacle, so lookups by
// PORTAL_TAG do not find it. newFreeHuntPortal builds on this and adds that tag.
grelt::Entity LevelEntitiesFactory::newFreeHuntPortalWOTag(grelt::World& world, const glm::vec3& position,
                                                           float scale) {
    const grelt::Id mesh(kFreeHuntPortalMesh);
    const grelt::Entity e = world.spawn();
    auto& graph = world.sceneGraph<grelt::SceneGraphComponentProcessor>();
    graph.setPosition(e, position);
    graph.scale(e, scale);
    world.staticMesh<grelt::StaticMeshComponentProcessor>().add(e, mesh);
    world.tags<grelt::TagComponentProcessor>().add(e, OBSTACLE_TAG);
    world.physics<grelt::PhysicsComponentProcessor>().add(e, structurePreset(), mesh);
    return e;
}

grelt::Entity LevelEntitiesFactory::newFreeHuntPortal(grelt::World& world, const glm::vec3& position, float scale) {
    const grelt::Entity e = newFreeHuntPortalWOTag(world, position, scale);
    world.tags<grelt::TagComponentProcessor>().add(e, PORTAL_TAG);
    return e;
}

// The caller's tag tells the beacons apart, and OBSTACLE_TAG is added to each of them. No body is
// added here, and hp is dropped when there is no health processor.
grelt::Entity LevelEntitiesFactory::newBeacon(grelt::World& world, const char* entityPath, const glm::vec3& position,
                                              float hp, grelt::Id tag) {
    const grelt::Entity e = world.spawnFromFile(entityPath != nullptr ? entityPath : "");
    world.sceneGraph<grelt::SceneGraphComponentProcessor>().setPosition(e, position);
    auto& tags = world.tags<grelt::TagComponentProcessor>();
    tags.add(e, tag);
    tags.add(e, OBSTACLE_TAG);
    if (auto* health = world.findProcessor<HealthComponentProcessor>()) health->add(e, hp);
    return e;
}

// Makes the ring a mining mission leaves through, with four green lights at its corners. It takes
// no orientation: GameMode_Mining turns the portal after this returns.
grelt::Entity LevelEntitiesFactory::newMiningPortal(grelt::World& world, const glm::vec3& position, float scale) {
    const grelt::Id mesh(kMiningPortalMesh);
    const grelt::Entity e = world.spawn();
    auto& graph = world.sceneGraph<grelt::SceneGraphComponentProcessor>();
    graph.setPosition(e, position);
    graph.scale(e, scale);
    graph.setName(e, ENTITY_NAME_MINING_PORTAL);
    auto& tags = world.tags<grelt::TagComponentProcessor>();
    tags.add(e, PORTAL_TAG);
    tags.add(e, MINING_PORTAL_TAG);
    world.staticMesh<grelt::StaticMeshComponentProcessor>().add(e, mesh);
    // Sets only group, shape and mass and leaves friction, restitution and damping at their
    // defaults, unlike structurePreset.
    grelt::PhysicsComponentCreationParams ring;
    ring.groupId = grelt::Id("obstacle");
    ring.shape = grelt::PhysicsComponentCreationParams::StaticMesh;
    ring.mass = 0.0f;
    world.physics<grelt::PhysicsComponentProcessor>().add(e, ring, mesh);
    // Offsets in the ring's own units, half a unit from the centre on x and y. As children of the
    // ring they grow with it: at scale 20 the first light sits at (-10, 10, 0), while its own
    // scale is set to 0.05 to cancel the 20.
    static constexpr glm::vec3 kCorners[] = {
        {-0.5f, 0.5f, 0.0f}, {-0.5f, -0.5f, 0.0f}, {0.5f, -0.5f, 0.0f}, {0.5f, 0.5f, 0.0f}};
    for (const glm::vec3& corner : kCorners) {
        const grelt::Entity light = world.spawn();
        graph.translate(light, corner);
        createMarkerLight(world, light, glm::vec3(0.0f, 1.0f, 0.0f), 3.0f);
        graph.attachChild(e, light);
        // Undoes the ring's scale on the light itself, not on its offset.
        if (scale != 0.0f) graph.scale(light, 1.0f / scale);
    }
    return e;
}

// Makes a beam of quads that reports overlaps without pushing anything. It is built at its full
// length first and then scaled in x and y only, so len must not be applied again in z.
grelt::Entity LevelEntitiesFactory::newDeathStarRay(grelt::World& world, const DeathStarRayCreationParams& params) {
    const grelt::Entity e = createQuadRay(world, params.mtlLib, params.mtlName, glm::vec4(1.0f), params.partsCount,
                                          params.len);
    auto& graph = world.sceneGraph<grelt::SceneGraphComponentProcessor>();
    graph.scale(e, glm::vec3(params.xSize, params.ySize, 1.0f));
    graph.setOrientation(e, params.initialOrient);
    graph.setPosition(e, params.initialPos);
    world.tags<grelt::TagComponentProcessor>().add(e, FATAL_OBSTACLE_TAG);

    auto& physics = world.physics<grelt::PhysicsComponentProcessor>();
    btBoxShape* shape =
        physics.createBoxShape(glm::vec3(params.xSize * 0.25f, params.ySize * 0.25f, params.len * 0.5f));
    RigidBodySettings settings;
    settings.friction = 0.0f;
    // Bullet still detects the contact but applies no force, so a ship passes through the ray
    // instead of bouncing off it.
    settings.noContactResponse = true;
    physics.addBody(e, buildRigidBody(physics, e, shape, settings), grelt::Id("player_only_collision"));

    // Static so that the ids are built from their names once, on the first call, and reused for
    // later rays.
    static const grelt::Id kForce("u_force");
    static const grelt::Id kXTextureScale("u_xTextureScale");
    // The ray is drawn by its child segments, so the parameters go to each segment's pass. A
    // segment without a pass is skipped and keeps what it has.
    for (const grelt::Entity segment : graph.getChildren(e)) {
        if (grelt::RenderPass* pass = firstPassOf(world, segment)) {
            pass->setParam(kForce, params.uvShiftForce);
            pass->setParam(kXTextureScale, params.xTextureScale);
        }
    }
    return e;
}

// Only builds the body. The caller still has to add it to the physics world, as spawnPickup and
// newExplorationShipPart do under the "powerup" group.
btRigidBody* LevelEntitiesFactory::createPickupBody(grelt::World& world, grelt::Entity entity) {
    auto& physics = world.physics<grelt::PhysicsComponentProcessor>();
    return buildRigidBody(physics, entity, physics.createSphereShape(kPickupRadius), RigidBodySettings::pickup());
}

grelt::Entity LevelEntitiesFactory::newPowerup(grelt::World& world, const PowerupCreationParams& params) {
    const grelt::Entity e = spawnPickup(world, params.entityPath.c_str(), params.pos);
    // spawnPickup has already reported the failure, so the null entity is passed on without a toss
    // or a tag.
    if (!e.isValid()) return e;
    if (btRigidBody* body = world.physics<grelt::PhysicsComponentProcessor>().getBody(e)) {
        const glm::vec3 toss = utils::randomUnitVector() * kPowerupToss;
        const btVector3 v(toss.x, toss.y, toss.z);
        body->applyCentralImpulse(v);
        // The same vector serves as push and as torque, so the powerup spins around the line it
        // flies along, in a random direction each time.
        body->applyTorqueImpulse(v);
    }
    if (auto* powerups = world.findProcessor<PowerupComponentProcessor>()) powerups->add(e, params);
    // Exactly one of the two tags: a health of 25 makes a health box, while 0 or less makes an
    // ordinary powerup.
    world.tags<grelt::TagComponentProcessor>().add(e, params.health > 0.0f ? HEALTH_BOX_TAG : POWERUP_TAG);
    return e;
}

grelt::Entity LevelEntitiesFactory::newIntel(grelt::World& world, const char* entityPath, const glm::vec3& position) {
    const grelt::Entity e = spawnPickup(world, entityPath, position);
    if (!e.isValid()) return e;
    world.tags<grelt::TagComponentProcessor>().add(e, INTEL_TAG);
    // Attached last, when the entity already has its place, body and tag for the script to find.
    if (auto* scripts = world.findProcessor<CustomScriptComponentProcessor>()) scripts->add(e, "IntelScript");
    return e;
}

// Makes an exploration container holding one item. It does not go through spawnPickup because the
// random orientation has to be set before the body is built.
grelt::Entity LevelEntitiesFactory::newExplorationShipPart(grelt::World& world, const char* entityPath,
                                                           const glm::vec3& position, const char* itemId,
                                                           int serializationIdx) {
    const grelt::Entity e = world.spawnFromFile(entityPath != nullptr ? entityPath : "");
    if (!world.alive(e)) {
        std::fprintf(stderr, "zorva: no exploration container from \"%s\"\n", entityPath != nullptr ? entityPath : "");
        return grelt::Entity();
    }
    auto& graph = world.sceneGraph<grelt::SceneGraphComponentProcessor>();
    graph.setPosition(e, position);
    // A unit vector times 360 keeps each angle between -360 and 360 degrees: (0.6, 0, 0.8) turns
    // into (216, 0, 288).
    graph.setOrientation2(e, utils::randomUnitVector() * 360.0f);
    world.physics<grelt::PhysicsComponentProcessor>().addBody(e, createPickupBody(world, e), grelt::Id("powerup"));
    world.tags<grelt::TagComponentProcessor>().add(e, EXPLORATION_CONTAINER_TAG);
    auto* scripts = world.findProcessor<CustomScriptComponentProcessor>();
    if (scripts != nullptr) scripts->add(e, "ExplorationContainerScript");
    if (auto* goods = world.findProcessor<GoodsComponentProcessor>()) {
        // Gives the container its hold first, so that the item on the next line has somewhere to
        // go.
        goods->add(e);
        goods->addItem(e, grelt::Id(itemId != nullptr ? itemId : ""), 1);
    }
    if (scripts != nullptr) {
        // Copied: a script may attach or detach children while it runs.
        const std::vector<grelt::Entity> children = graph.getChildren(e);
        for (const grelt::Entity child : children) {
            // Each child part runs the same script as the container but is told "setNoFly"
            // straight away. A null instance means no script was attached, and there is nothing to
            // call.
            const Sqrat::Object instance = scripts->add(child, "ExplorationContainerScript");
            if (!instance.IsNull()) Sqrat::Function(instance, "setNoFly").Execute();
        }
    }
    if (auto* data = world.findProcessor<DataComponentProcessor>()) {
        // Stored on the container alone; its child parts do not carry the index, so code that
        // starts from a child has to go to the parent for it.
        data->setInt(e, grelt::Id("serializationIdx"), serializationIdx);
    }
    return e;
}

} // namespace zorva

/*
 * Draws a beam from a point to a shield and creates the shield bodies such beams end on. A
 * ShieldBeam holds two entities, the ray root and the impact mesh, made together in the
 * constructor. place lays both out for the current end points and has to be called again whenever
 * these or the shield move, since neither entity is attached to anything here. destroy ends both.
 * spawnShield stands apart: it hands its entity to the caller, who can pass it to place as the
 * shield.
 */
#include "game/ai/ShieldBeam.h"

#include <algorithm>

#include <glm/geometric.hpp>
#include <glm/vec4.hpp>

#include "engine/physics/PhysicsComponentCreationParams.h"
#include "engine/physics/PhysicsComponentProcessor.h"
#include "engine/scene/SceneGraphComponentProcessor.h"
#include "engine/scene/StaticMeshComponentProcessor.h"
#include "engine/world/World.h"
#include "game/app/Geometry.h"
#include "game/app/GlobalIds.h"
#include "game/app/RayTest.h"
#include "game/gameplay/EngineAccess.h"
#include "game/gameplay/GameplayPresentation.h"
#include "game/gameplay/VisualComponentProcessor.h"

namespace zorva {

namespace {

constexpr grelt::Id kShieldGroup{"obstacle_special"};
// How far outside a shield the player's ship is set when the shield goes up
// around it: the ship's own size and a little more.
constexpr float kShipClearance = 4.0f;

} // namespace

ShieldBeam::ShieldBeam(grelt::World& world, grelt::Id materialLib, grelt::Id material, grelt::Id impactMesh,
                       const glm::vec3& rootScale)
    : m_world(&world) {
    const GameplayPresentation& presentation = presentationOf(world);
    m_ray = presentation.quadRays ? presentation.quadRays(world, materialLib, material, glm::vec4(1.0f), 1, 1.0f)
                                  : world.spawn();
    auto& sceneGraph = world.sceneGraph<grelt::SceneGraphComponentProcessor>();
    // scale multiplies what the root already has, so a factor of one would change nothing and is
    // skipped.
    if (rootScale != glm::vec3(1.0f)) {
        sceneGraph.scale(m_ray, rootScale);
    }
    m_impact = world.spawn();
    world.staticMesh<grelt::StaticMeshComponentProcessor>().add(m_impact, impactMesh);
}

float ShieldBeam::place(const glm::vec3& from, const glm::vec3& to, const glm::vec3& up, grelt::Entity shield) {
    // Covers a default-made beam and one whose ray has gone; nothing is moved, and the 0 tells the
    // caller that no beam was laid.
    if (m_world == nullptr || !m_world->alive(m_ray)) {
        return 0.0f;
    }
    grelt::World& world = *m_world;
    auto& sceneGraph = world.sceneGraph<grelt::SceneGraphComponentProcessor>();
    utils::RayHit hit;
    if (const grelt::PhysicsComponentProcessor* physics = physicsOf(world)) {
        // The filter accepts the shield alone, so ships or debris between the two points do not
        // shorten the beam. Without a physics processor the hit stays empty and counts as a miss.
        hit = utils::rayTestClosest(*physics, from, to, [shield](grelt::Entity e) { return e == shield; });
    }
    const bool hitShield = hit.entity.isValid();
    const float length = hitShield ? glm::length(hit.point - from) : kMissLength;

    sceneGraph.setPosition(m_ray, from);
    // The orientation has to be set before the next line, which reads the root's world direction
    // to find the way forward.
    sceneGraph.setOrientation(m_ray, utils::createLookAt(from, to, up));
    // The root sits at the middle of the beam, not at its source. With a hit 30 units away it
    // moves 15 forward from `from`; on a miss it moves 25, half of kMissLength.
    sceneGraph.translate(m_ray, sceneGraph.getWorldDirection(m_ray) * (length * 0.5f));
    for (const grelt::Entity child : sceneGraph.getChildren(m_ray)) {
        // Each segment is made with length 1, so its x scale is the beam's length itself. setScale
        // replaces the old value, so repeated calls do not add up.
        sceneGraph.setScale(child, glm::vec3(length, 1.0f, 1.0f));
    }

    auto& meshes = world.staticMesh<grelt::StaticMeshComponentProcessor>();
    if (world.alive(m_impact)) {
        // Without a hit there is no surface to sit on (the point and normal
        // would be zero): the impact stays hidden where it was.
        if (meshes.has(m_impact)) {
            meshes.setVisible(m_impact, hitShield);
        }
        if (hitShield) {
            sceneGraph.setPosition(m_impact, hit.point);
            sceneGraph.setScale(m_impact, sceneGraph.getLocalScale(shield));
            // The factor 10 only puts the look-at point clear of the surface along the normal; the
            // impact itself stays at the hit point.
            sceneGraph.setOrientation(
                m_impact, utils::createLookAt(hit.point, hit.point + 10.0f * hit.normal, sceneGraph.getWorldUp(shield)));
        }
    }
    return length;
}

void ShieldBeam::destroy() {
    if (m_world == nullptr) {
        return;
    }
    m_world->destroyWithChildren(m_impact);
    m_world->destroyWithChildren(m_ray);
    // The handles are emptied so that getRay and getImpact no longer name destroyed entities.
    m_impact = grelt::Entity();
    m_ray = grelt::Entity();
}

grelt::Entity spawnShield(grelt::World& world, grelt::Entity owner, grelt::Id mesh, const glm::vec3& scale) {
    auto& sceneGraph = world.sceneGraph<grelt::SceneGraphComponentProcessor>();
    const grelt::Entity shield = world.spawn();
    world.staticMesh<grelt::StaticMeshComponentProcessor>().add(shield, mesh);
    sceneGraph.scale(shield, scale);
    sceneGraph.setPosition(shield, sceneGraph.getWorldPosition(owner));
    sceneGraph.setOrientation(shield, sceneGraph.getWorldOrientation(owner));
    grelt::PhysicsComponentCreationParams params;
    params.groupId = kShieldGroup;
    params.shape = grelt::PhysicsComponentCreationParams::StaticMesh;
    params.mass = 0.0f;
    world.physics<grelt::PhysicsComponentProcessor>().add(shield, params, mesh);
    const grelt::Entity player = sceneGraph.getByName(ENTITY_NAME_PLAYER);
    if (world.alive(player)) {
        const glm::vec3 centre = sceneGraph.getWorldPosition(shield);
        const glm::vec3 away = sceneGraph.getWorldPosition(player) - centre;
        // The mesh is a unit sphere, so its largest scale is its greatest reach. With scale (10,
        // 12, 8) the limit is 12 + 4 = 16: a player 5 units from the centre is moved out to 16,
        // one at 14 as well, and one at 16 or more stays.
        const float outside = std::max({scale.x, scale.y, scale.z}) + kShipClearance;
        const float distance = glm::length(away);
        if (distance < outside) {
            // At the very centre there is no line outward and the division would be by nearly
            // zero, so the ship's own facing serves as the direction.
            const glm::vec3 outward = distance > 1e-3f ? away / distance : sceneGraph.getWorldDirection(player);
            sceneGraph.setPosition(player, centre + outside * outward);
        }
    }
    return shield;
}

} // namespace zorva

/*
 * Runs a drone through two states: it drifts unhurt until its wait is over, then keeps its
 * distance from the shield, turns toward it and holds a beam on it. onUpdate counts the wait down,
 * calls wake once and afterwards steers by physics torque, while positions come from the scene
 * graph. The target and the wait must be set before the first update, since a zero wait wakes the
 * drone at once.
 */
#include "game/ai/DroneDefender.h"

#include <algorithm>

#include <BulletDynamics/Dynamics/btRigidBody.h>
#include <glm/geometric.hpp>

#include "engine/physics/PhysicsComponentProcessor.h"
#include "engine/scene/SceneGraphComponentProcessor.h"
#include "engine/world/World.h"
#include "game/ai/AIAgent.h"
#include "game/app/LenientJson.h"
#include "game/gameplay/EngineAccess.h"
#include "game/gameplay/HealthComponentProcessor.h"

namespace zorva {

DroneDefender::DroneDefender() = default;

DroneDefender::~DroneDefender() = default;

void DroneDefender::init(grelt::World* world, grelt::Entity entity, const Json::Value& data) {
    m_world = world;
    m_entity = entity;
    m_rayMtlLib = lenient::readId(data, "rayMtlLib");
    m_rayMtlId = lenient::readId(data, "rayMtlID");
    m_impactMesh = lenient::readId(data, "impact");
    if (m_world == nullptr) {
        return;
    }
    m_lastRayPosition = m_world->sceneGraph<grelt::SceneGraphComponentProcessor>().getWorldPosition(entity);
    if (auto* health = m_world->findProcessor<HealthComponentProcessor>()) {
        health->setGodMode(entity, true);
    }
}

void DroneDefender::onUpdate(float dt) {
    if (m_world == nullptr || !m_world->alive(m_entity)) {
        return;
    }
    if (m_state == WAITING) {
        m_waitTime -= dt;
        // A wait of 0.5 with steps of 0.2 leaves 0.3, 0.1, then -0.1, so the third update wakes
        // the drone; steering starts with the one after.
        if (m_waitTime <= 0.0f) {
            wake();
            m_state = AWAKE;
            if (auto* health = m_world->findProcessor<HealthComponentProcessor>()) {
                health->setGodMode(m_entity, false);
            }
        }
        return;
    }
    // A ship that rams it pushes it no closer.
    holdStationOutside();
    auto& sceneGraph = m_world->sceneGraph<grelt::SceneGraphComponentProcessor>();
    grelt::PhysicsComponentProcessor* physics = physicsOf(*m_world);
    btRigidBody* body = physics != nullptr ? physics->getBody(m_entity) : nullptr;
    // Read after holdStationOutside, so a drone just moved out steers and beams from its new
    // place.
    const glm::vec3 position = sceneGraph.getWorldPosition(m_entity);
    if (body != nullptr && m_world->alive(m_target)) {
        const glm::vec3 toTarget = sceneGraph.getWorldPosition(m_target) - position;
        const float distance = glm::length(toTarget);
        if (distance > 1.0e-6f) {
            const glm::vec3 torque = AIAgent::turningTorque(sceneGraph.getWorldDirection(m_entity), toTarget / distance,
                                                            sceneGraph.getWorldUp(m_entity), kFacingCoeff);
            // Bullet does not move a sleeping body, so it is woken before the torque.
            body->activate(true);
            body->applyTorque(toBullet(torque));
        }
    }
    // Measured from the last placement, not the last frame, so slow drift adds up: at 0.004 per
    // update the ray follows on the third, at 0.012.
    if (glm::length(position - m_lastRayPosition) > kRayMoveThreshold) {
        updateRayOrientation();
        m_lastRayPosition = position;
    }
}

void DroneDefender::onDestroying() {
    if (m_world == nullptr) {
        return;
    }
    // The ray goes with the drone; inside an update the world removes it at
    // its safe point.
    m_world->destroyWhenSafe(m_beam.getRay(), true);
    m_world->destroyWhenSafe(m_beam.getImpact(), true);
}

// Order matters: the drift is stopped and the drone moved out before the beam is made, so the ray
// starts from the station. m_lastRayPosition keeps its value from init, so the next update may
// place the ray again.
void DroneDefender::wake() {
    grelt::PhysicsComponentProcessor* physics = physicsOf(*m_world);
    if (btRigidBody* body = physics != nullptr ? physics->getBody(m_entity) : nullptr) {
        body->setLinearVelocity(btVector3(0.0f, 0.0f, 0.0f));
    }
    holdStationOutside();
    m_beam = ShieldBeam(*m_world, m_rayMtlLib, m_rayMtlId, m_impactMesh);
    updateRayOrientation();
}

void DroneDefender::holdStationOutside() {
    if (!m_world->alive(m_target)) {
        return;
    }
    // The shield is a unit sphere scaled to its size; shots meet it first,
    // so a drone that drifted to a stop within it, or hugging it, would be
    // out of reach from nearly every side.
    auto& sceneGraph = m_world->sceneGraph<grelt::SceneGraphComponentProcessor>();
    const glm::vec3 centre = sceneGraph.getWorldPosition(m_target);
    const glm::vec3 scale = sceneGraph.getLocalScale(m_target);
    // The largest axis counts as the radius: scale (10, 12, 8) gives 1.5 * 12 = 18, and a drone 7
    // away is put at 18.
    const float station = kStationRadii * std::max({scale.x, scale.y, scale.z});
    const glm::vec3 away = sceneGraph.getWorldPosition(m_entity) - centre;
    const float distance = glm::length(away);
    if (distance >= station) {
        return;
    }
    // At the very centre there is no outward direction to normalise, so the drone's own heading
    // serves.
    const glm::vec3 outward = distance > 1.0e-3f ? away / distance : sceneGraph.getWorldDirection(m_entity);
    sceneGraph.setPosition(m_entity, centre + station * outward);
}

void DroneDefender::updateRayOrientation() {
    if (!m_world->alive(m_target)) {
        return;
    }
    auto& sceneGraph = m_world->sceneGraph<grelt::SceneGraphComponentProcessor>();
    m_beam.place(sceneGraph.getWorldPosition(m_entity), sceneGraph.getWorldPosition(m_target),
                 sceneGraph.getWorldUp(m_entity), m_target);
    ++m_rayPlacements;
}

} // namespace zorva

/*
 * Runs a hold-to-fire beam: firing only stores a muzzle, a direction and a flag, and the next
 * update spends them. That update makes the beam visual if there is none, then casts a ray that
 * decides the beam's length, the hit effect, the hit sound and the damage, and finally clears the
 * flag. So fire must come before each update in which the beam is to show; an update that finds
 * the flag clear takes the visuals and sounds down instead. Physics, scene graph, health and beam
 * visual are each checked for null before use.
 */
#include "game/gameplay/LaserWeapon.h"

#include <BulletDynamics/Dynamics/btDiscreteDynamicsWorld.h>
#include <glm/geometric.hpp>

#include "engine/physics/PhysicsComponentProcessor.h"
#include "engine/physics/PhysicsQueries.h"
#include "engine/scene/SceneGraphComponentProcessor.h"
#include "engine/world/World.h"
#include "fmod/EventInstance.h"
#include "game/gameplay/EngineAccess.h"
#include "game/gameplay/GameplayPresentation.h"
#include "game/gameplay/HealthComponentProcessor.h"
#include "game/gameplay/LaserBeam.h"

namespace zorva {

namespace {

constexpr const char* kBeamSoundEvent = "event:/Gameplay/weapons/weapon_tbm_laser";
constexpr const char* kHitSoundEvent = "event:/Gameplay/mining_process";
constexpr int kBeamSegments = 1;

} // namespace

LaserWeapon::LaserWeapon(grelt::World& world, grelt::Entity shooter, const LaserWeaponDescription& description,
                         grelt::Id collisionFilter)
    : m_world(world), m_shooter(shooter), m_description(description) {
    grelt::PhysicsComponentProcessor* physics = physicsOf(world);
    if (const grelt::CollisionGroup* group = physics != nullptr ? physics->findCollisionGroup(collisionFilter) : nullptr) {
        m_collisionGroup = group->group;
        m_collisionMask = group->mask;
    }
}

LaserWeapon::~LaserWeapon() {
    // The loops would fade if left to end with their handles, so the hard stop has to come here,
    // before the members are destroyed.
    m_beamSound.stop(FMOD_STUDIO_STOP_IMMEDIATE);
    m_hitSound.stop(FMOD_STUDIO_STOP_IMMEDIATE);
    removeHitEffect();
    m_beam.reset();
}

bool LaserWeapon::fire(const glm::vec3& muzzle, const glm::vec3& direction) {
    m_origin = muzzle;
    // beamStep multiplies this by rayLen, so it is expected at unit length: at length 2 a 100-unit
    // ray would reach 200.
    m_direction = direction;
    m_firing = true;
    return true;
}

glm::vec3 LaserWeapon::getAimDirection(const glm::vec3& muzzle, grelt::Entity target) const {
    grelt::SceneGraphComponentProcessor* sceneGraph = sceneGraphOf(m_world);
    const glm::vec3 targetPosition = sceneGraph != nullptr ? sceneGraph->getWorldPosition(target) : glm::vec3(0.0f);
    const glm::vec3 offset = targetPosition - muzzle;
    const float length = glm::length(offset);
    // A target at the muzzle has no direction; zero rather than NaNs.
    return length > 0.0f ? offset / length : glm::vec3(0.0f);
}

LaserWeapon::RayHit LaserWeapon::rayCast(const glm::vec3& muzzle, const glm::vec3& end) const {
    RayHit hit;
    grelt::PhysicsComponentProcessor* physics = physicsOf(m_world);
    const btDiscreteDynamicsWorld* dynamics = physics != nullptr ? physics->getPhysicsWorld() : nullptr;
    if (dynamics == nullptr) {
        return hit;
    }
    const std::optional<grelt::PhysicsRayHit> found =
        grelt::rayTestClosest(*dynamics, muzzle, end, m_collisionGroup, m_collisionMask);
    if (!found) {
        return hit;
    }
    hit.entity = found->entity;
    hit.point = found->point;
    hit.normal = found->normal;
    hit.distance = glm::distance(found->point, muzzle);
    return hit;
}

void LaserWeapon::removeHitEffect() {
    m_world.destroyWhenSafe(m_hitEffect, true);
    // Dropping the handle at once makes the next hit spawn a fresh effect rather than move one
    // that is waiting to be destroyed.
    m_hitEffect = grelt::Entity();
}

void LaserWeapon::update(float dt) {
    if (!m_firing) {
        m_beam.reset();
        removeHitEffect();
        m_beamSound.stop();
        m_hitSound.stop();
        return;
    }
    // Made on the first firing update and kept while firing goes on; when create gives null it is
    // tried again on the next one.
    if (!m_beam) {
        m_beam = LaserBeam::create(m_world, kBeamSegments, m_description.rayMtlLib, m_description.rayMtlId,
                                   m_description.rayLen, m_description.yScale);
        if (m_beam) {
            m_beam->setMuzzleVfx(m_description.rayMuzzle);
        }
    }
    beamStep(dt);
    if (!m_beamSound) {
        m_beamSound = startLoop(m_world, kBeamSoundEvent);
    }
    m_beamSound.setPosition(m_origin);
    m_firing = false;
}

void LaserWeapon::beamStep(float dt) {
    grelt::SceneGraphComponentProcessor* sceneGraph = sceneGraphOf(m_world);
    if (m_beam) {
        const glm::vec3 up = sceneGraph != nullptr && m_world.alive(m_shooter) ? sceneGraph->getWorldUp(m_shooter)
                                                                               : glm::vec3(0.0f, 1.0f, 0.0f);
        m_beam->setTransform(m_origin, m_direction, up);
    }
    const RayHit hit = rayCast(m_origin, m_origin + m_direction * m_description.rayLen);
    // Covers a plain miss and a body without an entity alike: both leave the beam at its full
    // rayLen.
    if (!m_world.alive(hit.entity)) {
        removeHitEffect();
        m_hitSound.stop();
        if (m_beam) {
            m_beam->setLength(m_description.rayLen);
            m_beam->setEffectParams(m_description.rayEffectParamSpeed, m_description.rayEffectParamScale);
        }
        return;
    }
    if (!m_world.alive(m_hitEffect)) {
        m_hitEffect = m_world.spawn();
        showEffect(m_world, m_hitEffect, m_description.rayHitEffect);
    }
    if (!m_hitSound) {
        m_hitSound = startLoop(m_world, kHitSoundEvent);
    }
    m_hitSound.setPosition(hit.point);
    if (sceneGraph != nullptr) {
        sceneGraph->setPosition(m_hitEffect, hit.point);
    }
    if (auto* health = m_world.findProcessor<HealthComponentProcessor>(); health != nullptr) {
        // Scaled by frame time: 30 per second over a 0.02 s update deals 0.6.
        health->applyDamage(hit.entity, m_shooter, m_description.damagePerSec * dt);
    }
    if (m_beam) {
        m_beam->setLength(hit.distance);
        // The texture scale follows the shortened length, so the pattern keeps its density: a hit
        // at 50 units gives 50 x 0.08 = 4.
        m_beam->setEffectParams(m_description.rayEffectParamSpeed, hit.distance * kHitTextureScalePerUnit);
    }
}

} // namespace zorva

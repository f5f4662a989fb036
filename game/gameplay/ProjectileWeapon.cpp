#include "game/gameplay/ProjectileWeapon.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include <BulletDynamics/Dynamics/btRigidBody.h>
#include <glm/geometric.hpp>

#include "engine/core/Random.h"
#include "engine/physics/PhysicsComponentProcessor.h"
#include "engine/scene/SceneGraphComponentProcessor.h"
#include "engine/world/World.h"
#include "game/app/Geometry.h"

namespace zorva {

namespace {

// Three refinements of the flight time to the moving target.
constexpr int kLeadRefinements = 3;

// The value, varied by up to its share `wiggle` either way; no draw when
// there is no variation.
float varied(float value, float wiggle) {
    if (wiggle == 0.0f) {
        return value;
    }
    const float spread = value * wiggle;
    return value + grelt::utils::randFloatRange(-spread, spread);
}

} // namespace

ProjectileWeapon::ProjectileWeapon(grelt::World& world, grelt::Entity shooter,
                                   const ProjectileWeaponDescription& description, ProjectilePool& pool,
                                   grelt::Id collisionFilter)
    : m_world(world), m_shooter(shooter), m_description(description), m_pool(pool) {
    m_shot.params = description;
    m_shot.soundCounter = 0;
    auto* physics = static_cast<grelt::PhysicsComponentProcessor*>(world.builtin(grelt::BuiltinProcessor::Physics));
    if (const grelt::CollisionGroup* group = physics != nullptr ? physics->findCollisionGroup(collisionFilter) : nullptr) {
        m_collisionGroup = group->group;
        m_collisionMask = group->mask;
    }
}

void ProjectileWeapon::update(float dt) {
    // A reload that ends within a frame leaves the rest of that frame
    // owing, for one frame: a gun held down then fires every shotInterval
    // on average, at any frame rate, rather than on the first frame after
    // each interval. A gun not fired in that frame keeps nothing.
    m_reloadTime = m_reloadTime > 0.0f ? m_reloadTime - dt : 0.0f;
}

bool ProjectileWeapon::fire(const glm::vec3& muzzle, const glm::vec3& direction) {
    if (m_reloadTime > 0.0f) {
        return false;
    }
    const std::int32_t count = m_description.shotProjectiles;
    const float spread = count > 1 ? kMultiShotSpread : 0.0f;
    const float dispersion = m_description.dispersion;
    for (std::int32_t i = 0; i < count; ++i) {
        const glm::vec3 position = muzzle + utils::randomUnitVector() * spread;
        const glm::vec3 side = glm::cross(direction, utils::randomUnitVector());
        const glm::vec3 heading = direction + side * grelt::utils::randFloatRange(-dispersion, dispersion);
        m_shot.params.impulseMagnitude =
            varied(m_description.impulseMagnitude, m_description.impulseMagnitudeWigglePercent);
        m_shot.params.bulletLifeTime = varied(m_description.bulletLifeTime, m_description.bulletLifeTimeWigglePercent);
        m_pool.shoot(m_shooter, position, heading, m_shot, m_collisionGroup, m_collisionMask, i == 0);
    }
    // At most half an interval is owed, so that one long frame never lets
    // two shots go off together.
    m_reloadTime = std::max(m_reloadTime, -0.5f * m_description.shotInterval) + m_description.shotInterval;
    return true;
}

glm::vec3 ProjectileWeapon::getAimDirection(const glm::vec3& muzzle, grelt::Entity target) const {
    auto* sceneGraph =
        static_cast<grelt::SceneGraphComponentProcessor*>(m_world.builtin(grelt::BuiltinProcessor::SceneGraph));
    auto* physics = static_cast<grelt::PhysicsComponentProcessor*>(m_world.builtin(grelt::BuiltinProcessor::Physics));
    const glm::vec3 targetPosition = sceneGraph != nullptr ? sceneGraph->getWorldPosition(target) : glm::vec3(0.0f);
    glm::vec3 aim = targetPosition;
    if (const btRigidBody* body = physics != nullptr ? physics->getBody(target) : nullptr) {
        const float speed = m_description.impulseMagnitude;
        const btVector3& v = body->getLinearVelocity();
        const glm::vec3 velocity(v.x(), v.y(), v.z());
        if (std::fabs(speed) < std::numeric_limits<float>::epsilon()) {
            aim = glm::vec3(0.0f);
        } else {
            float t = glm::length(muzzle - targetPosition) / speed;
            for (int i = 0; i < kLeadRefinements; ++i) {
                aim = targetPosition + velocity * t;
                t = glm::length(muzzle - aim) / speed;
            }
            aim = targetPosition + velocity * t;
        }
    }
    const glm::vec3 toAim = aim - muzzle;
    const float length = glm::length(toAim);
    // An aim point at the muzzle has no direction.
    return length > 0.0f ? toAim / length : glm::vec3(0.0f);
}

} // namespace zorva

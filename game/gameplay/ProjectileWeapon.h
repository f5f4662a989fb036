#pragma once

#include <cstdint>

#include "engine/core/Entity.h"
#include "engine/core/Id.h"
#include "game/database/WeaponDescription.h"
#include "game/gameplay/IWeapon.h"
#include "game/gameplay/ProjectilePool.h"

namespace grelt {
class World;
}

namespace zorva {

// A gun: after each shot it reloads for "shotInterval" seconds of game time
// (counted down by update) and refuses to fire meanwhile; held down, it
// fires every "shotInterval" on average at any frame rate. One shot is
// "shot_projectiles" projectiles through the world's projectile pool, each
// with its own random deflection up to "dispersion" and its own variation
// of speed and lifetime; several projectiles also start up to 0.05 apart.
// Leads moving targets by their velocity.
//
// All randomness comes from the engine's generator, drawn in a fixed order,
// so a seeded run shoots the same projectiles.
class ProjectileWeapon final : public IWeapon {
public:
    // Projectiles fired with more than one per shot start this far around
    // the muzzle.
    static constexpr float kMultiShotSpread = 0.05f;

    // The collision filter is looked up in the world's physics settings; a
    // name not there gives group and mask 0: projectiles that hit nothing.
    ProjectileWeapon(grelt::World& world, grelt::Entity shooter, const ProjectileWeaponDescription& description,
                     ProjectilePool& pool, grelt::Id collisionFilter);

    void update(float dt) override;
    bool fire(const glm::vec3& muzzle, const glm::vec3& direction) override;
    float getLockOnDistance() const override { return m_description.lockOnDistance; }
    float getReach() const override { return m_description.impulseMagnitude * m_description.bulletLifeTime; }
    glm::vec3 getAimDirection(const glm::vec3& muzzle, grelt::Entity target) const override;
    float getProjectileSpeed() const override { return m_description.impulseMagnitude; }

    // Below 0 for the rest of a frame in which the reload ended.
    float getReloadTime() const { return m_reloadTime; }
    const ProjectileWeaponDescription& getDescription() const { return m_description; }
    std::int16_t getCollisionGroup() const { return m_collisionGroup; }
    std::int16_t getCollisionMask() const { return m_collisionMask; }

private:
    grelt::World& m_world;
    grelt::Entity m_shooter;
    const ProjectileWeaponDescription m_description;
    // Handed to the pool for every projectile with its varied impulse and
    // lifetime; it also carries the weapon's shot-sound counter.
    ProjectileShot m_shot;
    ProjectilePool& m_pool;
    std::int16_t m_collisionGroup = 0;
    std::int16_t m_collisionMask = 0;
    float m_reloadTime = 0.0f;
};

} // namespace zorva

#pragma once

#include <cstdint>
#include <memory>

#include <glm/vec3.hpp>

#include "engine/core/Entity.h"
#include "engine/core/Id.h"
#include "game/database/WeaponDescription.h"
#include "game/app/LoopingSound.h"
#include "game/gameplay/IWeapon.h"

namespace FMOD::Studio {
class EventInstance;
}

namespace grelt {
class World;
}

namespace zorva {

class LaserBeam;

// A continuous beam. Firing spawns nothing: it only asks for the beam in
// the coming update, which casts a ray from the muzzle along the fire
// direction ("rayLen" long), shortens the beam to the first body it meets,
// puts a hit effect and a looping hit sound there and deals
// "damage_per_sec" x frame time to the hit entity's health. So a target
// held in the beam for one second takes "damage_per_sec", whatever the
// frame rate; an entity without health only stops the beam. An update
// without a fire since the last one takes the beam, the hit effect and
// both loop sounds away (the sounds fade out).
//
// The beam visual comes from LaserBeam::create; with no visuals installed
// the laser still hits and deals damage, unseen. A body that carries no
// entity stops the ray like any other but counts as no hit. Main thread
// only.
class LaserWeapon final : public IWeapon {
public:
    // What the ray met first; all zero when it met nothing.
    struct RayHit {
        grelt::Entity entity;
        glm::vec3 point{0.0f};
        glm::vec3 normal{0.0f};
        // From the muzzle to the point.
        float distance = 0.0f;
    };

    // Its beam's texture runs this many times per unit of a shortened beam.
    static constexpr float kHitTextureScalePerUnit = 0.08f;
    // Answered for leading: a beam arrives at once.
    static constexpr float kBeamSpeed = 10000.0f;

    // The collision filter is looked up in the world's physics settings; a
    // name not there gives group and mask 0: a ray that hits nothing.
    LaserWeapon(grelt::World& world, grelt::Entity shooter, const LaserWeaponDescription& description,
                grelt::Id collisionFilter);
    // Cuts both sounds at once and takes the beam and hit effect away.
    ~LaserWeapon() override;

    void update(float dt) override;
    // Always true; the last fire before an update is the one shown.
    bool fire(const glm::vec3& muzzle, const glm::vec3& direction) override;
    float getLockOnDistance() const override { return m_description.lockOnDistance; }
    float getReach() const override { return m_description.rayLen; }
    // Straight at the target: no leading.
    glm::vec3 getAimDirection(const glm::vec3& muzzle, grelt::Entity target) const override;
    float getProjectileSpeed() const override { return kBeamSpeed; }

    // The closest body between the two points that the weapon's filter
    // accepts.
    RayHit rayCast(const glm::vec3& muzzle, const glm::vec3& end) const;

    const LaserWeaponDescription& getDescription() const { return m_description; }
    // Null while idle (or without installed visuals).
    const LaserBeam* getBeam() const { return m_beam.get(); }
    // The null entity while nothing is hit.
    grelt::Entity getHitEffect() const { return m_hitEffect; }
    FMOD::Studio::EventInstance* getBeamSound() const { return m_beamSound.instance(); }
    FMOD::Studio::EventInstance* getHitSound() const { return m_hitSound.instance(); }
    std::int16_t getCollisionGroup() const { return m_collisionGroup; }
    std::int16_t getCollisionMask() const { return m_collisionMask; }

private:
    void beamStep(float dt);
    void removeHitEffect();

    grelt::World& m_world;
    grelt::Entity m_shooter;
    const LaserWeaponDescription m_description;
    LoopingSound m_beamSound;
    LoopingSound m_hitSound;
    std::unique_ptr<LaserBeam> m_beam;
    glm::vec3 m_origin{0.0f};
    glm::vec3 m_direction{0.0f};
    grelt::Entity m_hitEffect;
    std::int16_t m_collisionGroup = 0;
    std::int16_t m_collisionMask = 0;
    bool m_firing = false;
};

} // namespace zorva

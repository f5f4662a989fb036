#pragma once

#include <glm/vec3.hpp>

#include "engine/core/Entity.h"
#include "engine/core/NonCopyable.h"

namespace zorva {

// A weapon in a mount of the weapon component (a gun or a laser), held by
// shared ownership. The component advances every mounted weapon once a game
// frame and fires it from the mount's muzzle, in world space.
class IWeapon : public grelt::NonCopyable {
public:
    virtual ~IWeapon() = default;

    virtual void update(float dt) = 0;
    // True when the weapon fired; a weapon that cannot fire yet (reloading)
    // answers false and does nothing. The direction need not be unit length.
    virtual bool fire(const glm::vec3& muzzle, const glm::vec3& direction) = 0;
    // Up to where the weapon locks on to a target.
    virtual float getLockOnDistance() const = 0;
    // How far its shots go: a beam's length, a bolt's flight in its
    // lifetime.
    virtual float getReach() const = 0;
    // The unit direction in which to fire from the muzzle to hit the target.
    virtual glm::vec3 getAimDirection(const glm::vec3& muzzle, grelt::Entity target) const = 0;
    // For leading moving targets.
    virtual float getProjectileSpeed() const = 0;
};

} // namespace zorva

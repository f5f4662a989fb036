#pragma once

#include "engine/core/Entity.h"
#include "engine/core/Id.h"

namespace grelt {
class RenderQueue;
}

namespace zorva {

struct ProjectileWeaponDescription;

// Draws the projectiles of one render kind; the in-level visuals make them
// (GameplayPresentation), the projectile pool holds them.
class IProjectilesRender {
public:
    virtual ~IProjectilesRender() = default;
    // Gives the projectile entity its look; answers how far to move the
    // projectile forward along its direction.
    virtual float add(const ProjectileWeaponDescription& shot, grelt::Entity entity) = 0;
    virtual void remove(grelt::Id renderId, grelt::Entity entity) = 0;
    virtual void draw(grelt::RenderQueue& queue) = 0;
};

} // namespace zorva

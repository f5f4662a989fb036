#pragma once

#include <unordered_map>
#include <vector>

#include "engine/core/Entity.h"
#include "engine/core/Id.h"
#include "game/gameplay/ProjectilePool.h"

#include "SPK/Defs.h"

namespace SPK {
class System;
}

namespace grelt {
class ResourceManager;
class World;
} // namespace grelt

namespace zorva {

// Gives projectiles of render kind 1 ("particle_system_render") particle
// effects: each effect of the look is copied onto a child entity of the
// projectile, drawn by the engine's particle component and gone with the
// projectile. A look ("vfx_ids" and "scale" of the script's
// "GetProjectileRenderData") is read on the first projectile of its render
// id: each effect is copied once as the look's template with the quad size
// of every group's renderer multiplied by "scale", so later projectiles
// scale nothing again. Effects that are not loaded are left out; an empty
// "vfx_ids" gives projectiles no effects. Main thread only.
class ProjectilesRender_ParticleSystem final : public ProjectilePool::IProjectilesRender {
public:
    struct Look {
        std::vector<SPK::Ref<SPK::System>> systems;
        float scale = 0.0f;
    };

    ProjectilesRender_ParticleSystem(grelt::World& world, grelt::ResourceManager& resources);
    ~ProjectilesRender_ParticleSystem() override;

    // The look's "scale", which also moves the projectile forward.
    float add(const ProjectileWeaponDescription& shot, grelt::Entity entity) override;
    // The effects die with the projectile entity.
    void remove(grelt::Id, grelt::Entity) override {}
    // The engine's particle component draws them.
    void draw(grelt::RenderQueue&) override {}

    // Null for a render id without a look yet.
    const Look* findLook(grelt::Id renderId) const;

private:
    Look& lookFor(const ProjectileWeaponDescription& shot);

    grelt::World& m_world;
    grelt::ResourceManager& m_resources;
    std::unordered_map<grelt::Id, Look> m_looks;
};

} // namespace zorva

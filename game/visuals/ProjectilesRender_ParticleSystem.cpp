/*
 * Attaches copies of particle effects to projectiles. The first add for a render id makes lookFor
 * read the script's render data, copy the loaded systems and scale their quads, and the result
 * stays in m_looks. Later adds take the cached templates and copy them onto new entities parented
 * to the projectile.
 */
#include "game/visuals/ProjectilesRender_ParticleSystem.h"

#include "SPK/Group.h"
#include "SPK/QuadRenderBehavior.h"
#include "SPK/Renderer.h"
#include "SPK/SPKObject.h"
#include "SPK/System.h"
#include "engine/particles/ParticleSystemComponentProcessor.h"
#include "engine/resources/ResourceManager.h"
#include "engine/scene/SceneGraphComponentProcessor.h"
#include "engine/world/World.h"

namespace zorva {

ProjectilesRender_ParticleSystem::ProjectilesRender_ParticleSystem(grelt::World& world,
                                                                   grelt::ResourceManager& resources)
    : m_world(world), m_resources(resources) {
    m_looks.max_load_factor(1.0f);
}

ProjectilesRender_ParticleSystem::~ProjectilesRender_ParticleSystem() = default;

ProjectilesRender_ParticleSystem::Look& ProjectilesRender_ParticleSystem::lookFor(
    const ProjectileWeaponDescription& shot) {
    auto found = m_looks.find(shot.renderProjectile);
    if (found != m_looks.end()) {
        return found->second;
    }
    const ScriptValue render = ProjectilePool::getRenderData(shot.renderProjectileName);
    Look look;
    look.scale = render.get("scale").toFloat();
    const ScriptValue effects = render.get("vfx_ids");
    if (effects.type() == OT_ARRAY) {
        effects.forEach([this, &look](const ScriptValue&, const ScriptValue& path) {
            // The cast is unchecked, so a path listed here has to name a particle system resource.
            // An entry that is not a string is not looked up.
            const auto* loaded = path.type() == OT_STRING
                                     ? static_cast<const SPK::Ref<SPK::System>*>(m_resources.getResource(path.toId()))
                                     : nullptr;
            if (loaded == nullptr || !*loaded) {
                // Leaves only this callback, so the remaining effects of the list are still read.
                return;
            }
            // The scale is written into a copy because another look may name the same effect with
            // a different scale.
            SPK::Ref<SPK::System> system = SPK::copy(*loaded);
            for (std::size_t i = 0; i < system->getNbGroups(); ++i) {
                const SPK::Ref<SPK::Renderer>& renderer = system->getGroup(i)->getRenderer();
                if (auto* quad = dynamic_cast<SPK::QuadRenderBehavior*>(renderer.get())) {
                    // Loaded quad scales of 2 by 3 with a look scale of 0.5 become 1 by 1.5.
                    // Renderers that are not quad based keep their size.
                    quad->setScale(quad->getScaleX() * look.scale, quad->getScaleY() * look.scale);
                }
            }
            look.systems.push_back(std::move(system));
        });
    }
    return m_looks.emplace(shot.renderProjectile, std::move(look)).first->second;
}

const ProjectilesRender_ParticleSystem::Look* ProjectilesRender_ParticleSystem::findLook(grelt::Id renderId) const {
    auto found = m_looks.find(renderId);
    return found != m_looks.end() ? &found->second : nullptr;
}

float ProjectilesRender_ParticleSystem::add(const ProjectileWeaponDescription& shot, grelt::Entity entity) {
    const Look& look = lookFor(shot);
    auto* particles =
        static_cast<grelt::ParticleSystemComponentProcessor*>(m_world.builtin(grelt::BuiltinProcessor::ParticleSystem));
    auto* sceneGraph =
        static_cast<grelt::SceneGraphComponentProcessor*>(m_world.builtin(grelt::BuiltinProcessor::SceneGraph));
    for (const SPK::Ref<SPK::System>& system : look.systems) {
        const grelt::Entity effect = m_world.spawn();
        if (particles != nullptr) {
            // Copied again for each projectile, so the template in the look is not the system that
            // runs.
            particles->add(effect, SPK::copy(system));
        }
        if (sceneGraph != nullptr) {
            sceneGraph->attachChild(entity, effect);
        }
    }
    // Returned even when the look has no effects, so the projectile still gets its forward offset.
    return look.scale;
}

} // namespace zorva

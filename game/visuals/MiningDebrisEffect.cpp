/*
 * Loads a particle effect onto an entity and keeps hold of its first group and emitter, through
 * which the later calls steer it. Either may be null, and each method checks the one it uses.
 */
#include "game/visuals/MiningDebrisEffect.h"

#include "SPK/SPK.h"
#include "engine/particles/ParticleSystemComponentProcessor.h"
#include "engine/world/World.h"

namespace zorva {

MiningDebrisEffect::MiningDebrisEffect(grelt::World& world, grelt::Entity entity, grelt::Id effect) {
    grelt::ParticleSystemComponentProcessor& vfx = world.vfx();
    vfx.addWithResource(entity, effect);
    if (const SPK::Ref<SPK::System> system = vfx.getSystem(entity); system && system->getNbGroups() > 0) {
        m_group = system->getGroup(0);
        if (m_group->getNbEmitters() > 0) {
            m_emitter = m_group->getEmitter(0);
            // Read before any setRate call can change the flow, so it stays the effect's own rate.
            m_nominalRate = m_emitter->getFlow();
        }
    }
}

float MiningDebrisEffect::getRate() const { return m_emitter ? m_emitter->getFlow() : 0.0f; }

void MiningDebrisEffect::setRate(float rate) {
    if (m_emitter) m_emitter->setFlow(rate);
}

void MiningDebrisEffect::setTextureRange(float first, float last) {
    if (m_group) {
        // Replaces the group's texture index interpolator; each particle draws its value at birth.
        m_group->setParamInterpolator(SPK::PARAM_TEXTURE_INDEX, SPK::RandomInitializer<float>::create(first, last));
    }
}

} // namespace zorva

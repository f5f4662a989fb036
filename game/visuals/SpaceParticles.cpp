/*
 * Keeps a ring-shaped particle emitter in front of the camera and blows its particles back against
 * the player's heading. The constructor loads the effect and picks out its emitter, ring and
 * renderer; update moves them and sets flow and force, while boost events switch flow and quad
 * scale between two sets of values. m_system is set only when all three parts were found, so
 * testing it alone is enough before using them.
 */
#include "game/visuals/SpaceParticles.h"

#include <memory>

#include "SPK/Group.h"
#include "SPK/QuadRenderBehavior.h"
#include "SPK/Ring.h"
#include "SPK/StraightEmitter.h"
#include "engine/core/Id.h"
#include "engine/particles/ParticleSystemComponentProcessor.h"
#include "engine/scene/Camera.h"
#include "engine/scene/SceneGraphComponentProcessor.h"
#include "engine/world/World.h"
#include "game/app/Events.h"
#include "game/app/GameServices.h"
#include "game/app/GlobalIds.h"
#include "game/gameplay/PlayerAccelerationController.h"
#include "game/gameplay/PlayerComponentProcessor.h"
#include "game/visuals/SceneVisualTable.h"

namespace zorva {

SpaceParticles::Settings SpaceParticles::Settings::read(const SceneVisualTable& table) {
    Settings settings;
    settings.path = table.text("path");
    settings.spawnMagnitude = table.number("spawnMagnitude");
    settings.spawnMagnitudeAccelerated = table.number("spawnMagnitudeAccelerated");
    settings.defaultFlow = table.number("defaultFlow");
    settings.acceleratedFlow = table.number("acceleratedFlow");
    settings.defaultScale = table.vec2("defaultScale");
    settings.acceleratedScale = table.vec2("acceleratedScale");
    return settings;
}

SpaceParticles::SpaceParticles(grelt::World& world, const Settings& settings)
    : m_world(world), m_settings(settings) {
    m_entity = m_world.spawn();
    auto& particles = m_world.vfx();
    particles.addWithResource(m_entity, grelt::Id(settings.path));
    SPK::Ref<SPK::System> system = particles.getSystem(m_entity);
    if (system && system->getNbGroups() > 0) {
        const SPK::Ref<SPK::Group>& group = system->getGroup(0);
        auto* emitter =
            group->getNbEmitters() > 0 ? dynamic_cast<SPK::StraightEmitter*>(group->getEmitter(0).get()) : nullptr;
        auto* ring = emitter != nullptr ? dynamic_cast<SPK::Ring*>(emitter->getZone().get()) : nullptr;
        auto* renderer = dynamic_cast<SPK::QuadRenderBehavior*>(group->getRenderer().get());
        // All or nothing: the three raw pointers reach into the system, so they are stored
        // together with the reference that keeps it alive.
        if (ring != nullptr && renderer != nullptr) {
            m_system = std::move(system);
            m_emitter = emitter;
            m_ring = ring;
            m_renderer = renderer;
        }
    }
    m_boost = subscribe(this, &SpaceParticles::onAccelerationEnabled);
    if (m_system) {
        m_baseForce = glm::vec2(m_emitter->getForceMin(), m_emitter->getForceMax());
        setFlowAndScale(m_settings.defaultFlow, m_settings.defaultScale);
    }
    // Looked up once, so the player's entity has to be in the scene by now for update to move the
    // dust.
    m_player = m_world.sceneGraph().getByName(ENTITY_NAME_PLAYER);
}

SpaceParticles::~SpaceParticles() {
    // The subscription goes first, so that no boost event reaches the object while it is being
    // taken down.
    m_boost = EventBus::Subscription();
    if (m_world.alive(m_entity)) {
        m_world.destroyWithChildren(m_entity);
    }
}

void SpaceParticles::update() {
    const std::shared_ptr<grelt::Camera> camera = m_world.getCamera();
    if (!m_system || !camera || !m_world.alive(m_player)) {
        return;
    }
    const glm::vec3 heading = m_world.sceneGraph().getWorldDirection(m_player);
    const float ahead = m_accelerated ? m_settings.spawnMagnitudeAccelerated : m_settings.spawnMagnitude;
    // With heading (0, 0, 1), the camera at (0, 0, -10) and a magnitude of 50, the ring sits at
    // (0, 0, 40) and the dust flies toward -Z.
    m_emitter->setDirection(-heading);
    m_ring->setPosition(camera->getPosition() + ahead * heading);
    m_ring->setNormal(-heading);

    const auto* players = m_world.findProcessor<PlayerComponentProcessor>();
    const PlayerAccelerationController* boost = players != nullptr ? players->getAccelerationController() : nullptr;
    if (boost == nullptr) {
        return;
    }
    if (m_accelerated) {
        m_emitter->setFlow(m_settings.acceleratedFlow);
        // Normal flight may have left a scaled force behind, so the effect's own range is put
        // back.
        m_emitter->setForce(m_baseForce.x, m_baseForce.y);
    } else {
        // Scaling starts from the stored values, not the emitter's current ones, so the factor
        // does not build up from frame to frame: a flow of 100 and a force of 2 to 4 at k = 0.5
        // give 50 and 1 to 2.
        const float k = boost->getThrustMultiplier();
        m_emitter->setFlow(m_settings.defaultFlow * k);
        m_emitter->setForce(m_baseForce.x * k, m_baseForce.y * k);
    }
}

void SpaceParticles::setEnabled(bool enabled) {
    if (m_system) {
        m_emitter->setActive(enabled);
    }
}

void SpaceParticles::onAccelerationEnabled(const events::AccelerationEnabled& event) {
    if (!m_system) {
        return;
    }
    m_accelerated = event.enabled;
    if (m_accelerated) {
        setFlowAndScale(m_settings.acceleratedFlow, m_settings.acceleratedScale);
    } else {
        setFlowAndScale(m_settings.defaultFlow, m_settings.defaultScale);
    }
}

// Callers check m_system first. The scale changes only here, whereas update may overwrite the flow
// on the next frame.
void SpaceParticles::setFlowAndScale(float flow, const glm::vec2& scale) {
    m_emitter->setFlow(flow);
    m_renderer->setScale(scale.x, scale.y);
}

} // namespace zorva

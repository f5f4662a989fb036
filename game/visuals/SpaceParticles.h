#pragma once

#include <string>

#include <glm/vec2.hpp>

#include "SPK/System.h"
#include "engine/core/Entity.h"
#include "engine/core/NonCopyable.h"
#include "game/app/EventBus.h"

namespace grelt {
class World;
}

namespace SPK {
class QuadRenderBehavior;
class Ring;
class StraightEmitter;
} // namespace SPK

namespace zorva {

class SceneVisualTable;
namespace events {
struct AccelerationEnabled;
}

// Speed dust: a particle effect born on a ring ahead of the camera along the
// player's heading and streaming back past it, denser and faster while the
// player's boost runs. The effect's first group must have a straight
// emitter with a ring zone as its first emitter and a quad renderer; an
// effect that is not loaded or not made that way shows no dust, and every
// operation then does nothing. It starts in normal flight whatever the
// boost is doing and follows the boost's events from then on. Without the
// player's ship or a camera the dust stays where it is; without the boost
// controller its flow keeps the last values set. Main thread only.
class SpaceParticles : public grelt::NonCopyable {
public:
    struct Settings {
        // The dust's ".vfx".
        std::string path;
        // How far ahead of the camera the ring sits.
        float spawnMagnitude = 0.0f;
        float spawnMagnitudeAccelerated = 0.0f;
        // Particles per second; in normal flight times the boost
        // controller's thrust multiplier.
        float defaultFlow = 0.0f;
        float acceleratedFlow = 0.0f;
        // The quad renderer's scale.
        glm::vec2 defaultScale{0.0f};
        glm::vec2 acceleratedScale{0.0f};

        // "path" (text), "spawnMagnitude", "spawnMagnitudeAccelerated",
        // "defaultFlow", "acceleratedFlow" (numbers), "defaultScale",
        // "acceleratedScale" (vec2); a missing key or one of another type
        // reads as empty or zero.
        static Settings read(const SceneVisualTable& table);
    };

    SpaceParticles(grelt::World& world, const Settings& settings);
    ~SpaceParticles();

    void update();
    // Stops or resumes new dust; what is flying finishes its life.
    void setEnabled(bool enabled);

    // False when the effect is missing or not made for dust.
    bool hasSystem() const { return m_system != nullptr; }
    grelt::Entity getEntity() const { return m_entity; }
    bool isAccelerated() const { return m_accelerated; }

private:
    void onAccelerationEnabled(const events::AccelerationEnabled& event);
    void setFlowAndScale(float flow, const glm::vec2& scale);

    grelt::World& m_world;
    grelt::Entity m_entity;
    grelt::Entity m_player;
    SPK::Ref<SPK::System> m_system;
    SPK::StraightEmitter* m_emitter = nullptr;
    SPK::Ring* m_ring = nullptr;
    SPK::QuadRenderBehavior* m_renderer = nullptr;
    Settings m_settings;
    // The emitter's force range as the effect file gave it.
    glm::vec2 m_baseForce{0.0f};
    bool m_accelerated = false;
    EventBus::Subscription m_boost;
};

} // namespace zorva

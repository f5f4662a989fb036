#pragma once

#include <functional>

#include <glm/vec3.hpp>

#include "engine/core/Entity.h"
#include "game/gameplay/Visuals.h"

namespace grelt {
class World;
}

namespace zorva {

// What sets the two flame bosses apart: their debris, explosion, spin and
// drift. Sizes are times the ship's own scale (its local x).
struct FlameBossLook {
    float debrisScalePerShipScale = 0.0f;
    float debrisSpeed = 0.0f;
    float debrisSpin = 0.0f;
    float debrisLifetime = 0.0f;
    float explosionScalePerShipScale = 0.0f;
    float dyingTorque = 0.0f;
    float dyingThrust = 0.0f;
};

// The cold fortress's boss (visuals id "boss_4"). While it lives its
// "flame_heavy" child is paused (looked for every frame until found).
// START_DYING: the flame bursts out, the hull turns to its damaged
// materials, a flash goes off, and the ship spins about one random axis and
// drifts for 2.5 s (DyingAnimation_Boss4). EXPLODE: debris from its hull,
// the "expl_05" explosion and three flashes, and done at once.
class NpcShipVisuals_Boss4_cold : public Visuals {
public:
    static constexpr const char* kExplosionEffect = "data/vfx/explosions/expl_05.vfx";
    static const FlameBossLook kLook;

    NpcShipVisuals_Boss4_cold(grelt::World& world, grelt::Entity ship);

    void setEnginesEnabled(bool) override {}
    void update(float dt) override;
    void onEvent(VisualsEvent event, std::function<void()> onDone) override;

    grelt::Entity getFlame() const { return m_flame; }

protected:
    NpcShipVisuals_Boss4_cold(grelt::World& world, grelt::Entity ship, const FlameBossLook& look);

private:
    grelt::World& m_world;
    grelt::Entity m_ship;
    grelt::Entity m_flame;
    FlameBossLook m_look;
};

// A flame boss's fall: 2.5 s of frames with the look's torque about an axis
// drawn once and its thrust, every frame, however short the frame.
class DyingAnimation_Boss4 final : public HardcodedAnimation {
public:
    static constexpr float kDyingSeconds = 2.5f;

    DyingAnimation_Boss4(grelt::World& world, grelt::Entity ship, const FlameBossLook& look);

    bool isFinished() const override { return m_finished; }
    void update(float dt) override;

    const glm::vec3& getSpinAxis() const { return m_spinAxis; }

private:
    bool m_finished = false;
    float m_remaining = kDyingSeconds;
    grelt::World& m_world;
    grelt::Entity m_ship;
    glm::vec3 m_spinAxis{0.0f};
    FlameBossLook m_look;
};

} // namespace zorva

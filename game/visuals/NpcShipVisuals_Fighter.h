#pragma once

#include <functional>

#include <glm/vec3.hpp>

#include "engine/core/Entity.h"
#include "game/gameplay/Visuals.h"

namespace Json {
class Value;
}

namespace grelt {
class World;
}

namespace zorva {

// The standard enemy fighter (visuals id "fighter_1"). Its engine children
// "ship_engines_left" and "ship_engines_right" show or hide with the
// engines; its "flame_heavy" child is paused while it lives and burns while
// it dies. START_DYING spins it down in a DyingAnimation_Fighter; EXPLODE
// blows it up with the component's "expl_scale" (1 by default) and, when
// "has_expl_debris" is true, 25 to 35 pieces of debris: half the time
// thrown along its heading plus 10 to 15 more around it, else all around
// it. "die_torq" and "die_thrust" (0 by default) drive the spin.
class NpcShipVisuals_Fighter final : public Visuals {
public:
    NpcShipVisuals_Fighter(grelt::World& world, grelt::Entity entity, const Json::Value& component);

    void setEnginesEnabled(bool enabled) override;
    void update(float dt) override;
    void onEvent(VisualsEvent event, std::function<void()> onDone) override;

private:
    grelt::World& m_world;
    grelt::Entity m_entity;
    grelt::Entity m_heavyFlame;
    float m_dieTorque = 0.0f;
    float m_dieThrust = 0.0f;
    float m_explosionScale = 1.0f;
    bool m_explosionDebris = false;
};

// A fighter's fall: 0.8 to 1.5 s (0.01 s when the ship's data number
// "immediate_die_prob", 0.4 by default, wins its draw) of spinning, about a
// random axis or rolling, at the die thrust, with its heavy flame burning
// and, unless the death is immediate, the enemy-down sound. The spin is a
// torque impulse every frame scaled by the frame time (as at 30 frames a
// second), so it turns as fast at any frame rate.
class DyingAnimation_Fighter final : public HardcodedAnimation {
public:
    static constexpr float kImmediateDeath = 0.01f;

    DyingAnimation_Fighter(grelt::World& world, grelt::Entity entity, float dieTorque, float dieThrust);

    bool isFinished() const override { return m_finished; }
    void update(float dt) override;

private:
    bool m_finished = false;
    bool m_roll = false;
    glm::vec3 m_spinAxis{0.0f};
    float m_remaining = 0.0f;
    float m_dieTorque = 0.0f;
    float m_dieThrust = 0.0f;
    grelt::World& m_world;
    grelt::Entity m_entity;
};

} // namespace zorva

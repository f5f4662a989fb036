#pragma once

#include <cstdint>

#include "engine/core/Entity.h"

namespace grelt {
class World;
}

namespace zorva {

class ShipMovementComponentProcessor;

// The player ship's boost. While the player holds the boost control the
// ship flies at the boost thrust until its boost time is used up; then, and
// when the control is released early, a short delay passes and the boost
// time refills at a steady rate (the whole amount in restoreTime seconds).
// Outside a boost it sets the normal thrust, scaled by the speed control,
// every frame.
//
// Starting and ending a boost publish AccelerationEnabled and set the
// player's data value "target_accelerating", which the AI reads. The thrust
// goes through the world's ship movement processor; without one (or without
// a data processor) that part is skipped.
//
// The player component owns the controller and updates it once a frame;
// the game modes start and stop the boost every frame from the control.
// Main thread only.
class PlayerAccelerationController {
public:
    enum class State : std::int32_t { BOOSTING = 0, DELAY = 1, RESTORING = 2, FULL = 3 };

    static constexpr float kReleaseDelay = 0.5f;
    static constexpr float kEmptyDelay = 1.0f;
    // Below this much boost time left, a refilling boost cannot start.
    static constexpr float kMinRestartAmount = 0.1f;

    // Full, not boosting; publishes nothing and sets no thrust.
    PlayerAccelerationController(grelt::World& world, grelt::Entity playerEntity, float maxAmount, float restoreTime,
                                 float accelerationThrust, float defaultThrust);

    // From FULL, or RESTORING with more than kMinRestartAmount left; the
    // thrust changes at the next update.
    void startAcceleration();
    // Only while BOOSTING: waits kReleaseDelay, then refills from what is left.
    void stopAcceleration();
    // Full again, in any state, disabled or not.
    void reset();
    void update(float dt);

    float getAmountFraction() const;
    // Thrust 0 and the ship at rest; the boost state stays.
    void stopShip();
    void setThrustMultiplier(float multiplier) { m_thrustMultiplier = multiplier; }
    float getThrustMultiplier() const { return m_thrustMultiplier; }
    // While set, update does nothing: no timer runs and no thrust is set.
    void setDisabled(bool disabled) { m_disabled = disabled; }
    bool isDisabled() const { return m_disabled; }
    State getState() const { return m_state; }
    float getAmount() const { return m_amount; }

private:
    // Normal thrust (not multiplied), the end event and the data value.
    void endBoost();
    void setThrust(float thrust);
    void setTargetAccelerating(bool accelerating);

    grelt::World& m_world;
    float m_accelerationThrust;
    float m_defaultThrust;
    float m_amount;
    float m_maxAmount;
    float m_restoreTime;
    float m_delayLeft = 0.0f;
    State m_state = State::FULL;
    grelt::Entity m_playerEntity;
    float m_thrustMultiplier = 1.0f;
    bool m_disabled = false;
    ShipMovementComponentProcessor* m_movement;
};

} // namespace zorva

#pragma once

#include <cstdint>

namespace zorva {

// The player's input of one frame, from the active control scheme to the
// game mode; all zero or false is the neutral state. The level interface
// clamps the steering to [-1, 1]; the invert-vertical setting is applied by
// those who read it, not here. The two launches are one-shot: true in one
// frame's state only.
struct PlayerShipControlsState {
    // What the steering values are. A stick's deflection (touch, tilt, pad)
    // is shaped by the game mode: a dead zone in the middle and a turn that
    // grows past full deflection. A pointer's steering (the desktop's mouse)
    // comes shaped already: it is the turn wanted, as a fraction of the
    // ship's full rate (never more), and the ship banks into its turns and
    // levels out again instead of rolling on.
    enum class Steering : std::uint8_t { STICK, POINTER };

    // Right positive.
    float steerX = 0.0f;
    // Up positive.
    float steerY = 0.0f;
    bool fire = false;
    bool launchMissile = false;
    bool boost = false;
    bool launchProbe = false;
    // `throttle` holds a new value this frame.
    bool throttleChanged = false;
    // Percent, 0 to 100; read only when throttleChanged.
    std::int32_t throttle = 0;
    // The player worked the throttle control (swipe, wheel, button) this frame.
    bool throttleAdjusted = false;
    Steering steering = Steering::STICK;
};

} // namespace zorva

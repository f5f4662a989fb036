#pragma once

#include <cstdint>
#include <optional>

#include <glm/vec2.hpp>

#include "engine/core/Entity.h"

namespace zorva {

// The player's input of one frame, as the mission rules take it: from the
// active control scheme, completed by the level interface with what its HUD
// aims at, then handed to the game mode. All zero, false or none is the
// neutral state. The level interface clamps the steering to [-1, 1]; the
// invert-vertical setting is applied by those who read it, not here. The
// two launches are one-shot: true in one frame's state only.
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

    // Filled by the level interface once its HUD has moved for the frame, so
    // the rules never read a widget. Where the crosshair points, in screen
    // pixels from the top left; none without a crosshair.
    std::optional<glm::vec2> aimPoint;
    // The battle HUD's target of this frame (the best-aligned candidate,
    // locked or not), and the same target while the crosshair covers its
    // marker; the null entity when there is none.
    grelt::Entity currentTarget;
    grelt::Entity lockedTarget;
};

} // namespace zorva

/*
 * Steers a camera from mouse and keys: as a registered time listener it first turns the view while
 * the turn button is held, then moves along the resulting axes. Yaw and pitch are shared by all
 * instances, so angles given to setAngles reach a camera's orientation only when it next handles a
 * turn.
 */
#include "engine/scene/FPSCamera.h"

#include <algorithm>
#include <cmath>

#include "engine/core/InputManager.h"
#include "engine/core/TimeManager.h"
#include "engine/core/Timer.h"

namespace grelt {

namespace {

// Both angles are in degrees. setAngles stores them unchecked; the next turn brings them into
// range.
float g_yaw = 0.0f;
float g_pitch = 0.0f;

bool anyPressed(const FPSCameraInput& input, const int (&keys)[2]) {
    return input.isKeyPressed(keys[0]) || input.isKeyPressed(keys[1]);
}

}  // namespace

bool InputManagerCameraInput::isKeyPressed(int key) const { return input_.isKeyPressed(key); }

bool InputManagerCameraInput::isMouseButtonPressed(int button) const { return input_.isMouseButtonPressed(button); }

glm::vec2 InputManagerCameraInput::getMouseDelta() const {
    std::int32_t dx = 0;
    std::int32_t dy = 0;
    input_.getMouseDelta(dx, dy);
    return {static_cast<float>(dx), static_cast<float>(dy)};
}

FPSCamera::FPSCamera(const Services& services, bool enabled, const glm::vec3& position, float moveSpeed,
                     float rotationSpeed, float fovDegrees, float nearPlane, float farPlane)
    : Camera(position, fovDegrees, nearPlane, farPlane),
      services_(services),
      enabled_(enabled),
      moveSpeed_(moveSpeed),
      rotationSpeed_(rotationSpeed) {
    // A disabled camera is registered too; onUpdate checks enabled_ on each call.
    services_.timeManager.registerTimeListener(this);
}

// Unregisters from the time manager it registered with, not from whatever
// world is current by now: after a scene change that would leave this
// listener dangling in the old manager.
FPSCamera::~FPSCamera() { services_.timeManager.unregisterTimeListener(this); }

float FPSCamera::getYaw() { return g_yaw; }
float FPSCamera::getPitch() { return g_pitch; }
void FPSCamera::setAngles(float yawDegrees, float pitchDegrees) {
    g_yaw = yawDegrees;
    g_pitch = pitchDegrees;
}

void FPSCamera::onUpdate() {
    if (!enabled_) return;
    const FPSCameraInput& input = services_.input;

    if (input.isMouseButtonPressed(kTurnButton)) {
        const glm::vec2 delta = input.getMouseDelta();
        // The mouse delta is not scaled by frame time, since it is already an amount of movement:
        // a delta of 10 at speed 0.2 turns 2 degrees.
        g_yaw += delta.x * rotationSpeed_;
        g_pitch += delta.y * rotationSpeed_;
        // A non-finite or huge yaw would never leave the range loops below.
        if (!std::isfinite(g_yaw)) g_yaw = 0.0f;
        // The remainder keeps its sign and is below 360 in size; smaller yaws are left to the
        // loops, which take few enough steps.
        if (std::abs(g_yaw) > 1.0e6f) g_yaw = std::fmod(g_yaw, 360.0f);
        if (!std::isfinite(g_pitch)) g_pitch = 0.0f;
        while (g_yaw > 360.0f) g_yaw -= 360.0f;
        while (g_yaw < -360.0f) g_yaw += 360.0f;
        // The finite check has to come first, because clamp would let NaN through.
        g_pitch = std::clamp(g_pitch, -90.0f, 90.0f);
        setOrientation(glm::vec3(-g_pitch, -g_yaw, 0.0f));
    }

    // Speed is per second of game time: 5 units at a 0.02 s delta give a step of 0.1, or 0.2 with
    // the fast key.
    float step = moveSpeed_ * services_.timer.getFrameDelta(Timer::Channel::Game);
    if (input.isKeyPressed(kKeyFast)) step *= 2.0f;

    // Each direction is tested separately, so opposite keys cancel out and forward with right
    // moves diagonally. Moving leaves the orientation alone, so all four use the same axes.
    if (anyPressed(input, kKeysForward)) setPosition(getPosition() + getDir() * step);
    if (anyPressed(input, kKeysBack)) setPosition(getPosition() - getDir() * step);
    if (anyPressed(input, kKeysLeft)) setPosition(getPosition() - getRight() * step);
    if (anyPressed(input, kKeysRight)) setPosition(getPosition() + getRight() * step);
}

}  // namespace grelt

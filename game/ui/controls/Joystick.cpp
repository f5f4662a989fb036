/*
 * Stores what the pad reports through the listener callbacks and turns it into one controls state
 * when getState is called. The shoulder and the trigger of a side write to the same Button, so
 * either one works the same action. Panels and decorations are handled by the Touch base.
 */
#include "game/ui/controls/Joystick.h"

#include "game/app/GameFlow.h"
#include "game/app/GameServices.h"

namespace zorva::controls {

Joystick::Joystick() {
    if (GameFlow* flow = services().flow) flow->setGamepadListener(this);
}

Joystick::~Joystick() {
    GameFlow* flow = services().flow;
    // Another listener may have taken the place since the constructor ran, and that one must stay
    // registered.
    if (flow != nullptr && flow->getGamepadListener() == this) flow->setGamepadListener(nullptr);
}

void Joystick::onResume() { setDecorationsVisible(false); }

void Joystick::onPause() { setDecorationsVisible(true); }

PlayerShipControlsState Joystick::getState(float /*frameTime*/) {
    refreshPanels();
    PlayerShipControlsState state;
    state.fire = m_right.current;
    state.boost = m_a.current && !m_b.current;
    state.launchProbe = m_x.takeRelease();
    state.launchMissile = m_left.takeRelease();
    state.steerX = m_stickX;
    state.steerY = m_stickY;
    // B wins over A: with both held boost is false and the target is 0. Letting go of B brings the
    // throttle straight back to 100.
    const std::int32_t target = state.boost ? 100 : m_b.current ? 0 : 100;
    if (target != m_throttle) {
        state.throttleChanged = true;
        state.throttle = target;
        state.throttleAdjusted = true;
    }
    m_throttle = target;
    return state;
}

void Joystick::onLeftShoulder(bool pressed, float /*value*/) { m_left.set(pressed); }
void Joystick::onRightShoulder(bool pressed, float /*value*/) { m_right.set(pressed); }
void Joystick::onLeftTrigger(bool pressed, float /*value*/) { m_left.set(pressed); }
void Joystick::onRightTrigger(bool pressed, float /*value*/) { m_right.set(pressed); }
void Joystick::onButtonA(bool pressed) { m_a.set(pressed); }
void Joystick::onButtonX(bool pressed) { m_x.set(pressed); }
void Joystick::onButtonB(bool pressed) { m_b.set(pressed); }

void Joystick::onLeftStick(float x, float y) {
    m_stickX = x;
    m_stickY = y;
}

void Joystick::onRightStick(float /*x*/, float /*y*/) {}

} // namespace zorva::controls

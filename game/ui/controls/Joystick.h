#pragma once

#include "game/scenes/GamepadListener.h"
#include "game/ui/controls/Touch.h"

namespace zorva::controls {

// A game pad: the touch layout and decorations are hidden while it is
// active; the left stick (or the d-pad) steers, the right shoulder or
// trigger fires, A boosts, B brakes to a standstill while held, X launches a
// probe and the left shoulder or trigger a missile, each on release. The
// one receiver of the game controller's pad reports while it lives.
class Joystick : public Touch, public GamepadListener {
public:
    Joystick();
    ~Joystick() override;

    void onResume() override;
    void onPause() override;
    PlayerShipControlsState getState(float frameTime) override;

    void onLeftShoulder(bool pressed, float value) override;
    void onRightShoulder(bool pressed, float value) override;
    void onLeftTrigger(bool pressed, float value) override;
    void onRightTrigger(bool pressed, float value) override;
    void onButtonA(bool pressed) override;
    void onButtonX(bool pressed) override;
    void onButtonB(bool pressed) override;
    void onLeftStick(float x, float y) override;
    void onRightStick(float x, float y) override;

private:
    struct Button {
        bool previous = false;
        bool current = false;
        void set(bool pressed) {
            previous = current;
            current = pressed;
        }
        // Released since the last read; read once.
        bool takeRelease() {
            const bool released = !current && previous;
            if (released) previous = false;
            return released;
        }
    };

    Button m_a;
    Button m_x;
    Button m_b;
    Button m_left;
    Button m_right;
    float m_stickX = 0.0f;
    float m_stickY = 0.0f;
    std::int32_t m_throttle = 100;
};

} // namespace zorva::controls

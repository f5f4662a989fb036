#pragma once

namespace zorva {

// What a screen driven by a game pad hears: the pad's reports after the GUI
// has had them as keys. The receiver registers itself with the game
// controller while it exists (the level's joystick controls, the hangar, the
// splash screens).
class GamepadListener {
public:
    virtual ~GamepadListener() = default;
    virtual void onButtonA(bool pressed) = 0;
    virtual void onButtonX(bool pressed) = 0;
    virtual void onButtonB(bool pressed) = 0;
    virtual void onLeftShoulder(bool pressed, float value) = 0;
    virtual void onRightShoulder(bool pressed, float value) = 0;
    virtual void onLeftTrigger(bool pressed, float value) = 0;
    virtual void onRightTrigger(bool pressed, float value) = 0;
    virtual void onLeftStick(float x, float y) = 0;
    virtual void onRightStick(float x, float y) = 0;
};

} // namespace zorva

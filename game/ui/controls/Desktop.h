#pragma once

#include <cstdint>

#include "game/ui/controls/AmmoCounters.h"
#include "game/ui/controls/IPlayerShipControls.h"

namespace tb {
class TBWidget;
}

namespace zorva::controls {

// Mouse and keyboard: the pointer's offset from the screen's centre steers
// (the arrow keys add a full deflection each), the left button or Space
// fires, the right button or F launches a missile and E a probe on release,
// Shift boosts and the wheel works the throttle. The touch layout is hidden;
// the missile and probe counters stay on screen. While active the platform
// hides and confines the pointer; on pause it is freed, and so it is while
// a window is over the level (a lesson, a question), whose buttons want a
// pointer the player sees. The HUD's controls take the pointer even while
// it steers (the pause button sits in the corner a confined pointer runs
// into): resting on one (a button, or a part of the HUD that answers a
// press, as the mining HUD's cargo gauge), the pointer steers as it does at
// the centre, for it is on its way to a click; a press that lands on one
// is the control's, and neither fires nor steers until it is let go.
//
// The steering is a pointer's (see PlayerShipControlsState): the same in
// every direction, nothing within a few pixels of the centre, then a gentle
// turn that grows with the offset to the ship's full rate at
// kFullDeflection of the screen's height from the centre, and no more
// beyond.
class Desktop : public IPlayerShipControls {
public:
    // Engine key codes: letters are 22 to 47, the arrows 62 to 65; 75 is
    // the key that speeds up the engine's free-fly camera (Shift here).
    static constexpr int kKeySpace = 4;
    static constexpr int kKeyE = 26;
    static constexpr int kKeyF = 27;
    static constexpr int kKeyLeft = 62;
    static constexpr int kKeyRight = 63;
    static constexpr int kKeyUp = 64;
    static constexpr int kKeyDown = 65;
    static constexpr int kKeyBoost = 75;
    // Offsets from the centre as fractions of the screen's height: where
    // the turn starts, and where it is full.
    static constexpr float kRest = 0.01f;
    static constexpr float kFullDeflection = 0.35f;

    // The turn for a pointer offset (pixels, y down) on a screen of that
    // height: right and up positive, of length 1 at most.
    static void pointerSteering(float dx, float dy, float screenHeight, float& steerX, float& steerY);

    void init(ControlsHost* host) override;
    void onResume() override;
    void onPause() override;
    PlayerShipControlsState getState(float frameTime) override;
    // A window came over the level, or the last one went.
    void setWindowOver(bool over);

private:
    // Takes the pointer for steering, or gives it back; nothing when it
    // already is so.
    void steerWithPointer(bool steer);
    // Whether a press on the widget is meant for a control of the level's
    // interface: the widget or one of its parents is clickable or answered
    // by the HUD.
    bool isControl(const tb::TBWidget* widget) const;

    AmmoCounters m_ammo;
    ControlsHost* m_host = nullptr;
    bool m_active = false;
    bool m_windowOver = false;
    bool m_steering = false;
    std::int32_t m_throttle = 100;
};

} // namespace zorva::controls

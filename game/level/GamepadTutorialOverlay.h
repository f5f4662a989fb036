#pragma once

#include "game/app/GameHold.h"
#include "tb/TBWidgetSafePointer.h"
#include "tb/TBWindow.h"

namespace zorva {

// A full-screen picture of the game pad's controls that waits for the
// player to confirm. It adds itself to the GUI root and takes the focus.
// For its first two seconds every input is swallowed, so a button still
// held from the flight does not skip it; then its prompt fades in, and a
// click or the release of Enter closes it. Whoever opens it in a level
// hands it a hold on the game, which it keeps while it is up and lets go
// of as it goes (only that one: the pause menu over it still holds the
// level). It counts the engine's game frame time, which runs on while the
// game stands paused.
class GamepadTutorialOverlay : public tb::TBWindow {
public:
    TBOBJECT_SUBCLASS(GamepadTutorialOverlay, tb::TBWindow);

    static constexpr const char* kLayout = "data/gui/gamepad_tutorial.tb.txt";
    static constexpr const char* kRadarLayout = "data/gui/gamepad_tutorial_radar.tb.txt";
    static constexpr float kLockedSeconds = 2.0f;

    explicit GamepadTutorialOverlay(const char* layoutPath, GameHold hold = GameHold());

    bool OnEvent(const tb::TBWidgetEvent& ev) override;
    void OnProcess() override;
    void OnDie() override;

    bool isLocked() const { return m_locked; }
    tb::TBWidget* getTapToContinue() const { return m_tapToContinue.Get(); }

private:
    GameHold m_hold;
    tb::TBWidgetSafePointer m_tapToContinue;
    float m_countdown = kLockedSeconds;
    bool m_locked = true;
};

} // namespace zorva

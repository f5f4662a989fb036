#pragma once

#include <cstdint>
#include <unordered_set>
#include <vector>

#include "game/ui/controls/AmmoCounters.h"
#include "game/ui/controls/IPlayerShipControls.h"
#include "tb/TBWidget.h"
#include "tb/TBWidgetListener.h"

namespace zorva::controls {

// The on-screen controls: a stick on its pad steers, the fire and boost
// buttons are held, the missile and radar buttons launch on release, and a
// finger dragged anywhere else works the throttle (up raises it). Hears
// every pointer and touch event of the GUI as a global listener and never
// consumes one. Touches that began on a control never start a swipe, and
// only one swipe runs at a time.
class Touch : public IPlayerShipControls, public tb::TBWidgetListener {
public:
    Touch();
    ~Touch() override;

    void init(ControlsHost* host) override;
    void onResume() override {}
    void onPause() override {}
    PlayerShipControlsState getState(float frameTime) override;

    bool OnWidgetInvokeEvent(tb::TBWidget* widget, const tb::TBWidgetEvent& ev) override;

    // Moves the stick by a pointer delta, keeping its centre within half the
    // pad's width of the pad's centre.
    void moveStick(int dx, int dy);

    std::int32_t currentThrottle() const { return m_currentThrottle; }

protected:
    // The touch state without the stick's steering: opacity, panels,
    // buttons and swipe throttle.
    PlayerShipControlsState buttonsAndThrottle();
    // The layout's opacity and the ammunition panels, once a frame.
    void refreshPanels();
    void setDecorationsVisible(bool visible);
    tb::TBWidget* mobileControls() const { return m_mobileControls.Get(); }
    tb::TBWidget* stickPad() const { return m_controlsBack.Get(); }

private:
    void centreStick();
    void applyOpacity();

    tb::TBWidgetSafePointer m_hudRoot;
    AmmoCounters m_ammo;
    tb::TBWidgetSafePointer m_fireButton;
    tb::TBWidgetSafePointer m_boostButton;
    tb::TBWidgetSafePointer m_missilesButton;
    tb::TBWidgetSafePointer m_radarButton;
    tb::TBWidgetSafePointer m_stick;
    bool m_stickActive = false;
    bool m_fireHeld = false;
    bool m_boostHeld = false;
    int m_lastStickX = 0;
    int m_lastStickY = 0;
    bool m_probeRequested = false;
    bool m_missileRequested = false;
    std::int32_t m_currentThrottle = 100;
    float m_swipeDelta = 0.0f;
    int m_swipeX = 0;
    int m_swipeY = 0;
    // Pointers that pressed a control; they never swipe.
    std::unordered_set<int> m_controlPointers;
    std::int64_t m_swipePointer = -1;
    tb::TBWidgetSafePointer m_controlsBack1;
    tb::TBWidgetSafePointer m_controlsBack;
    tb::TBWidgetSafePointer m_mobileControls;
    std::vector<tb::TBWidgetSafePointer> m_decorations;
};

} // namespace zorva::controls

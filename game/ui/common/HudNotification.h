#pragma once

#include <functional>

#include "tb/TBWindow.h"

namespace zorva {

class Dimmer;

// The banner that slides in under a screen's top bar and closes on a tap
// (on it or beside it). At most one exists: a new one closes the old one
// first. Its id is "hud_global_notification".
class HudNotification : public tb::TBWindow {
public:
    TBOBJECT_SUBCLASS(HudNotification, tb::TBWindow);

    // Kinds place it: 0 under "hud_top_bgr", 1 and 2 the same and they hide
    // "captions_content" until it closes, 3 under "progress_bar_health_layout";
    // others where the root's placement puts it. Where that would hide a
    // text of the screen, it takes the nearest place below that hides none
    // (or the least).
    static HudNotification* create(const tb::TBID& textKey, int kind);
    // Closes the open notification, if there is one.
    static void hide();

    ~HudNotification() override;

    bool OnEvent(const tb::TBWidgetEvent& ev) override;
    void OnDie() override;

    Dimmer* getDimmer() const;

    std::function<void()> onClosed;

private:
    HudNotification() = default;

    tb::TBWidgetSafePointer m_dimmer;
    tb::TBWidgetSafePointer m_hiddenCaptions;
};

} // namespace zorva

#pragma once

#include <functional>

#include "tb/TBWidgetListener.h"
#include "tb/TBWindow.h"

namespace zorva {

class Dimmer;

// The banner that slides in under a screen's top bar. At most one exists: a
// new one closes the old one first. Its id is "hud_global_notification".
//
// A hint either leaves the screen free or holds it, and shows which: one
// that leaves it free has no shade, and a press anywhere closes it while
// the press goes on to what it landed on (the button the player meant is
// pressed at the first click); one that holds it (a lesson that pauses the
// level) shades the screen visibly, shows its own close button and closes
// only by it, a tap on the banner, or the keys that press a button.
class HudNotification : public tb::TBWindow, private tb::TBWidgetListener {
public:
    TBOBJECT_SUBCLASS(HudNotification, tb::TBWindow);

    enum class Hold { NO, YES };

    // Kinds place it: 0 under "hud_top_bgr", 1 and 2 the same and they hide
    // "captions_content" until it closes, 3 under "progress_bar_health_layout";
    // others where the root's placement puts it. Where that would hide a
    // text of the screen, it takes the nearest place below that hides none
    // (or the least).
    static HudNotification* create(const tb::TBID& textKey, int kind, Hold hold = Hold::NO);
    // Closes the open notification, if there is one.
    static void hide();
    // Closes it when it leaves the screen free; one that holds it (a lesson
    // the pause menu and what the menu opens come over) stays.
    static void hideHint();

    ~HudNotification() override;

    bool OnEvent(const tb::TBWidgetEvent& ev) override;
    void OnDie() override;

    // The shade of a hint that holds the screen; null for one that leaves
    // it free.
    Dimmer* getDimmer() const;
    bool holdsScreen() const { return m_holds; }

    std::function<void()> onClosed;

private:
    HudNotification() = default;

    bool OnWidgetInvokeEvent(tb::TBWidget* widget, const tb::TBWidgetEvent& ev) override;

    bool m_holds = false;

    tb::TBWidgetSafePointer m_dimmer;
    tb::TBWidgetSafePointer m_hiddenCaptions;
};

} // namespace zorva

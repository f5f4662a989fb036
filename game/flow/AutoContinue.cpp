/*
 * Clicks a continue widget by itself once it has stayed on screen for kDelaySeconds. The object
 * listens to the time manager for as long as it lives, and onUpdate hands the root widget and the
 * real frame time to step. step collects the continue widgets now shown, carries their times over
 * from m_seen and clicks at most one.
 */
#include "game/flow/AutoContinue.h"

#include <algorithm>

#include "engine/controller/EngineController.h"
#include "engine/core/TimeManager.h"
#include "engine/gui/GuiManager.h"
#include "game/app/EventLog.h"
#include "game/app/GameServices.h"
#include "tb/TBWidgetEvent.h"

namespace zorva {

namespace {

// step picks the name it logs by position in this array, with the last name as the fallback, so
// the two must change together.
const tb::TBID kContinueIds[] = {tb::TBID("btn_continue"), tb::TBID("tap_to_continue_btn"),
                                 tb::TBID("tap_to_continue")};
const tb::TBID kPauseMenu("PauseMenuPopup");

bool isContinue(const tb::TBWidget* widget) {
    return std::find(std::begin(kContinueIds), std::end(kContinueIds), widget->GetID()) != std::end(kContinueIds);
}

} // namespace

AutoContinue::AutoContinue() { grelt::svc().timeManager().registerTimeListener(this); }

AutoContinue::~AutoContinue() {
    // The services may already be shut down by now, and then there is no listener to take off.
    if (grelt::svc().isInitialized()) grelt::svc().timeManager().unregisterTimeListener(this);
}

void AutoContinue::onUpdate() {
    step(grelt::svc().guiManager().getRoot(), grelt::svc().timer().getFrameDelta(grelt::Timer::Channel::Real));
}

void AutoContinue::collect(tb::TBWidget* widget, std::vector<tb::TBWidget*>& found) const {
    for (tb::TBWidget* child = widget->GetFirstChild(); child != nullptr; child = child->GetNext()) {
        // Skipping a child skips its whole subtree, so a continue button under a hidden parent or
        // in the pause menu is not collected.
        if (child->GetVisibility() != tb::WIDGET_VISIBILITY_VISIBLE || child->GetIsDying() ||
            child->GetID() == kPauseMenu) {
            continue;
        }
        if (isContinue(child)) found.push_back(child);
        collect(child, found);
    }
}

void AutoContinue::step(tb::TBWidget* root, float dt) {
    std::vector<tb::TBWidget*> shown;
    if (root != nullptr) collect(root, shown);
    std::vector<Seen> kept;
    tb::TBWidget* due = nullptr;
    for (tb::TBWidget* widget : shown) {
        auto known = std::find_if(m_seen.begin(), m_seen.end(), [widget](const Seen& s) { return s.widget.Get() == widget; });
        Seen seen;
        seen.widget.Set(widget);
        // Counting starts at 0 in the frame a widget is first seen. One missing from a frame is
        // not carried into kept, so it starts over when it returns.
        seen.seconds = known != m_seen.end() ? known->seconds + dt : 0.0f;
        if (due == nullptr && seen.seconds >= kDelaySeconds) due = widget;
        kept.push_back(seen);
    }
    m_seen = std::move(kept);
    if (due == nullptr) return;
    if (EventLog* log = services().eventLog) log->write("auto-continue", due->GetID() == kContinueIds[0] ? "btn_continue"
                                                             : due->GetID() == kContinueIds[1] ? "tap_to_continue_btn"
                                                                                              : "tap_to_continue");
    // One press at a time; what it opens is seen from the next frame on.
    m_seen.erase(std::remove_if(m_seen.begin(), m_seen.end(), [due](const Seen& s) { return s.widget.Get() == due; }),
                 m_seen.end());
    tb::TBWidgetEvent click(tb::EVENT_TYPE_CLICK);
    click.target = due;
    // Done last, since the handler may delete the widget. If it stays shown instead, it waits the
    // full delay again, its entry being gone.
    due->InvokeEvent(click);
}

} // namespace zorva

#include "shell/linux/testing/AutoContinue.h"

#include <algorithm>

#include "engine/controller/EngineController.h"
#include "engine/core/TimeManager.h"
#include "engine/gui/GuiManager.h"
#include "game/app/EventLog.h"
#include "game/app/GameServices.h"
#include "tb/TBWidgetEvent.h"

namespace zorva {

namespace {

struct ContinueWidget {
    tb::TBID id;
    const char* name;
};

// The continue buttons and taps, and the hint banner, which closes on a tap.
const ContinueWidget kContinueWidgets[] = {{tb::TBID("btn_continue"), "btn_continue"},
                                           {tb::TBID("tap_to_continue_btn"), "tap_to_continue_btn"},
                                           {tb::TBID("tap_to_continue"), "tap_to_continue"},
                                           {tb::TBID("hud_global_notification"), "hud_global_notification"}};
const tb::TBID kPauseMenu("PauseMenuPopup");

const ContinueWidget* continueOf(const tb::TBWidget* widget) {
    for (const ContinueWidget& known : kContinueWidgets) {
        if (known.id == widget->GetID()) return &known;
    }
    return nullptr;
}

} // namespace

AutoContinue::AutoContinue() { grelt::svc().timeManager().registerTimeListener(this); }

AutoContinue::~AutoContinue() {
    if (grelt::svc().isInitialized()) grelt::svc().timeManager().unregisterTimeListener(this);
}

void AutoContinue::onUpdate() {
    step(grelt::svc().guiManager().getRoot(), grelt::svc().timer().getFrameDelta(grelt::Timer::Channel::Real));
}

void AutoContinue::collect(tb::TBWidget* widget, std::vector<tb::TBWidget*>& found) const {
    for (tb::TBWidget* child = widget->GetFirstChild(); child != nullptr; child = child->GetNext()) {
        if (child->GetVisibility() != tb::WIDGET_VISIBILITY_VISIBLE || child->GetIsDying() ||
            child->GetID() == kPauseMenu) {
            continue;
        }
        if (continueOf(child) != nullptr) found.push_back(child);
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
        seen.seconds = known != m_seen.end() ? known->seconds + dt : 0.0f;
        if (due == nullptr && seen.seconds >= kDelaySeconds) due = widget;
        kept.push_back(seen);
    }
    m_seen = std::move(kept);
    if (due == nullptr) return;
    if (EventLog* log = services().eventLog) log->write("auto-continue", continueOf(due)->name);
    // One press at a time; what it opens is seen from the next frame on.
    m_seen.erase(std::remove_if(m_seen.begin(), m_seen.end(), [due](const Seen& s) { return s.widget.Get() == due; }),
                 m_seen.end());
    tb::TBWidgetEvent click(tb::EVENT_TYPE_CLICK);
    click.target = due;
    due->InvokeEvent(click);
}

} // namespace zorva

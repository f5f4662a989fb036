/*
 * Clicks widgets that wait for a continue, so that a run moves on unattended. Each time update
 * goes to step, which has collect walk the visible widget tree and continueOf decide which widgets
 * count. step then carries the seconds each one has been up over from m_seen and clicks at most
 * one that is due. The click comes last, since it may change the tree and destroy the widget.
 */
#include "shell/linux/testing/AutoContinue.h"

#include <algorithm>

#include "engine/controller/EngineController.h"
#include "engine/core/TimeManager.h"
#include "engine/gui/GuiManager.h"
#include "game/app/EventLog.h"
#include "game/app/GameServices.h"
#include "game/flow/GameController.h"
#include "game/level/LevelScene.h"
#include "game/ui/common/InformationPopup.h"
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
// A level's lesson is read and put away with its OK.
const ContinueWidget kLessonOk{tb::TBID("btn_ok"), "btn_ok"};

// The result points into the static tables, and collect compares its address with kLessonOk to
// tell a lesson's OK from the rest.
const ContinueWidget* continueOf(const tb::TBWidget* widget) {
    for (const ContinueWidget& known : kContinueWidgets) {
        if (known.id == widget->GetID()) return &known;
    }
    if (widget->GetID() == kLessonOk.id) {
        for (const tb::TBWidget* up = widget->GetParent(); up != nullptr; up = up->GetParent()) {
            // Only a popup with nothing to choose: one that asks (a cancel
            // beside its OK) is the script's.
            auto* popup = dynamic_cast<const InformationPopup*>(up);
            if (popup == nullptr) continue;
            const tb::TBWidget* cancel = const_cast<InformationPopup*>(popup)->GetWidgetByID(tb::TBID("btn_cancel"));
            // The nearest popup above decides alone; a cancel that is hidden counts as none.
            return cancel == nullptr || !cancel->GetVisibilityCombined() ? &kLessonOk : nullptr;
        }
    }
    return nullptr;
}

} // namespace

AutoContinue::AutoContinue(const GameController* controller) : m_controller(controller) {
    grelt::svc().timeManager().registerTimeListener(this);
}

AutoContinue::~AutoContinue() {
    // The services may have been shut down before this object goes, and then there is no time
    // manager to leave.
    if (grelt::svc().isInitialized()) grelt::svc().timeManager().unregisterTimeListener(this);
}

void AutoContinue::onUpdate() {
    step(grelt::svc().guiManager().getRoot(), grelt::svc().timer().getFrameDelta(grelt::Timer::Channel::Real));
}

void AutoContinue::collect(tb::TBWidget* widget, std::vector<tb::TBWidget*>& found, bool inLevel) const {
    for (tb::TBWidget* child = widget->GetFirstChild(); child != nullptr; child = child->GetNext()) {
        // Skipping a widget skips its whole subtree, so what sits inside a hidden parent is never
        // found.
        if (child->GetVisibility() != tb::WIDGET_VISIBILITY_VISIBLE || child->GetIsDying() ||
            child->GetID() == kPauseMenu) {
            continue;
        }
        const ContinueWidget* known = continueOf(child);
        if (known != nullptr && (known != &kLessonOk || inLevel)) found.push_back(child);
        collect(child, found, inLevel);
    }
}

void AutoContinue::step(tb::TBWidget* root, float dt) {
    std::vector<tb::TBWidget*> shown;
    const bool inLevel =
        m_controller != nullptr && dynamic_cast<const LevelScene*>(m_controller->getScene()) != nullptr;
    if (root != nullptr) collect(root, shown, inLevel);
    std::vector<Seen> kept;
    tb::TBWidget* due = nullptr;
    for (tb::TBWidget* widget : shown) {
        // A safe pointer reads null once its widget is deleted, so a new widget at the same
        // address does not inherit the old time.
        auto known = std::find_if(m_seen.begin(), m_seen.end(), [widget](const Seen& s) { return s.widget.Get() == widget; });
        Seen seen;
        seen.widget.Set(widget);
        // The first sighting counts as 0, not dt: with steps of 0.25 the seconds go 0, 0.25, 0.5,
        // and the third step clicks. A widget missing for one step starts over.
        seen.seconds = known != m_seen.end() ? known->seconds + dt : 0.0f;
        if (due == nullptr && seen.seconds >= kDelaySeconds) due = widget;
        kept.push_back(seen);
    }
    m_seen = std::move(kept);
    if (due == nullptr) return;
    // The name is looked up before the click, while the widget surely exists.
    if (EventLog* log = services().eventLog) log->write("auto-continue", continueOf(due)->name);
    // One press at a time; what it opens is seen from the next frame on.
    m_seen.erase(std::remove_if(m_seen.begin(), m_seen.end(), [due](const Seen& s) { return s.widget.Get() == due; }),
                 m_seen.end());
    tb::TBWidgetEvent click(tb::EVENT_TYPE_CLICK);
    click.target = due;
    due->InvokeEvent(click);
}

} // namespace zorva

/*
 * Shows why the mission was lost, then offers to continue or retry. The constructor hides the
 * buttons and the tip and sets a timer on the world's clock, whose callback reveals them through
 * showButtons. OnEvent accepts one choice: continue closes the window, while retry queues a launch
 * of the same mission on the engine's time manager.
 */
#include "game/ui/level/MissionFailedWindow.h"

#include "engine/controller/EngineController.h"
#include "engine/world/World.h"
#include "game/app/GameFlow.h"
#include "game/app/GameServices.h"
#include "game/database/LanguageText.h"
#include "game/database/MissionDescription.h"
#include "game/ui/common/UiHelpers.h"
#include "game/ui/common/UiServices.h"
#include <json/value.h>

#include "tb/TBWidgetEvent.h"
#include "tb/TBWidgetSafePointer.h"

namespace zorva {

MissionFailedWindow::MissionFailedWindow(grelt::World& world, std::shared_ptr<const MissionDescription> mission)
    : tb::TBLayout(tb::AXIS_X), m_mission(std::move(mission)) {
    SetLayoutDistribution(tb::LAYOUT_DISTRIBUTION_AVAILABLE);
    if (tb::TBWidget* root = ui::guiRoot()) SetRect(tb::TBRect(0, 0, root->GetRect().w, root->GetRect().h));
    ui::loadLayout(this, kLayout);
    if (tb::TBWidget* description = GetWidgetByID(tb::TBID("txt_descr"))) {
        // Reads m_mission because the parameter has been moved from by now. The mission may be
        // null, which gives the general text.
        description->SetText(translate(tb::TBID(descriptionKey(m_mission.get()))).c_str());
        utils::fadeInWidget(description, 2, 1500.0);
    }
    for (const char* id : {"btn_continue", "btn_retry", "txt_tips"}) {
        if (tb::TBWidget* widget = GetWidgetByID(tb::TBID(id))) widget->SetVisibility(tb::WIDGET_VISIBILITY_INVISIBLE);
    }
    // The window may be gone (retry, a scene change) when the timer runs.
    world.timeManager().addTimer(
        [window = tb::TBWidgetSafePointer(this)] {
            if (auto* self = tb::TBSafeCast<MissionFailedWindow>(window.Get())) self->showButtons();
        },
        kButtonsDelay);
}

const char* MissionFailedWindow::descriptionKey(const MissionDescription* mission) {
    // Only a mining trip carries cargo; a battle (a free hunt too) is lost
    // with the ship, and so is an exploration's search.
    if (mission != nullptr && mission->m_type == MissionType::MINING) return "MISSION_FAILED_DESCR_MINING";
    // The mining check comes first, so a mission of type MINING gets the cargo text whatever its
    // kind.
    if (mission != nullptr && mission->m_kind == MissionKind::EXPLORATION) return "MISSION_FAILED_DESCR_EXPLORATION";
    return "MISSION_FAILED_DESCR";
}

// Reveals what the constructor hid, except that after a mining mission the tip stays hidden. A
// missing mission counts as not mining and gets the tip.
void MissionFailedWindow::showButtons() {
    for (const char* id : {"btn_continue", "btn_retry"}) {
        if (tb::TBWidget* button = GetWidgetByID(tb::TBID(id))) {
            button->SetVisibility(tb::WIDGET_VISIBILITY_VISIBLE);
            utils::popUpWidget(button, 150, 1);
        }
    }
    // Focus goes to retry, so a key press activates that button, not continue.
    if (tb::TBWidget* retry = GetWidgetByID(tb::TBID("btn_retry"))) retry->SetFocus(tb::WIDGET_FOCUS_REASON_UNKNOWN);
    if (m_mission == nullptr || m_mission->m_type != MissionType::MINING) {
        if (tb::TBWidget* tips = GetWidgetByID(tb::TBID("txt_tips"))) {
            tips->SetVisibility(tb::WIDGET_VISIBILITY_VISIBLE);
            utils::fadeInWidget(tips, 2, 700.0);
        }
    }
}

bool MissionFailedWindow::OnEvent(const tb::TBWidgetEvent& ev) {
    if (ev.type != tb::EVENT_TYPE_CLICK) return tb::TBLayout::OnEvent(ev);
    // Once a choice is made, further clicks are swallowed here, so a quick double click on retry
    // queues one launch.
    if (m_ignoreInput) return true;
    const tb::TBID target = ev.target != nullptr ? ev.target->GetID() : tb::TBID();
    if (target == tb::TBID("btn_continue")) {
        m_ignoreInput = true;
        Die();
        return true;
    }
    if (target == tb::TBID("btn_retry")) {
        m_ignoreInput = true;
        // Launching tears down this scene and this window: not from inside
        // the window's own click, but at the start of the next engine update.
        grelt::svc().timeManager().enqueueForNextUpdate([mission = m_mission] {
            // The lambda holds its own share of the mission and never touches the window, so it
            // can run after the window is gone. The flow is looked up only now, and without one
            // nothing is launched.
            if (GameFlow* flow = services().flow) flow->launchMission(mission, Json::Value());
        });
        return true;
    }
    return tb::TBLayout::OnEvent(ev);
}

} // namespace zorva

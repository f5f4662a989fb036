/*
 * Turns a click on one of two buttons into a mission launch of 120 or 300 seconds, passing from
 * OnEvent through startMission to a task on the engine's queue, while events it has no use for go
 * on to the base window.
 */
#include "game/ui/galaxy_map/FreeHuntChooseDurationWindow.h"

#include <json/value.h>

#include "game/app/GameFlow.h"
#include "game/app/GameSounds.h"
#include "game/database/LanguageText.h"
#include "game/database/MissionDescription.h"
#include "game/ui/common/UiServices.h"

namespace zorva {

namespace {

std::string durationText(int minutes) {
    return withUnit(std::to_string(minutes), tb::TBID("SUFFIX_MIN"));
}

} // namespace

FreeHuntChooseDurationWindow::FreeHuntChooseDurationWindow(std::shared_ptr<const MissionDescription> mission)
    : m_mission(std::move(mission)) {
    loadLayout("data/gui/freehunt_choose.tb.txt");
    m_twoMinutesButton = GetWidgetByID(tb::TBID("btn_2_min"));
    m_fiveMinutesButton = GetWidgetByID(tb::TBID("btn_5_min"));
    // A button missing from the layout stays null and is skipped; the texts go in before
    // fitToContent, since their length bears on the size.
    if (m_twoMinutesButton != nullptr) m_twoMinutesButton->SetText(durationText(2).c_str());
    if (m_fiveMinutesButton != nullptr) m_fiveMinutesButton->SetText(durationText(5).c_str());
    fitToContent();
}

bool FreeHuntChooseDurationWindow::OnEvent(const tb::TBWidgetEvent& ev) {
    // A missing button is a null pointer, so without this check an event with no target would
    // match it.
    if (ev.type == tb::EVENT_TYPE_CLICK && ev.target != nullptr &&
        (ev.target == m_twoMinutesButton || ev.target == m_fiveMinutesButton)) {
        startMission(ev.target == m_twoMinutesButton ? 120.0f : 300.0f);
        Die();
        return true;
    }
    return DefaultWindow::OnEvent(ev);
}

void FreeHuntChooseDurationWindow::startMission(float seconds) {
    GameSounds::playSound("event:/CommonSounds/mission_start");
    // The task holds its own share of the mission and a copy of the seconds, not the window, which
    // is already dying when it runs.
    ui::postToEngine([mission = m_mission, seconds] {
        Json::Value parameters(Json::objectValue);
        parameters["freehunt_duration"] = static_cast<double>(seconds);
        if (GameFlow* flow = services().flow) flow->launchMission(mission, parameters);
    });
}

} // namespace zorva

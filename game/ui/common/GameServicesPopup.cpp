/*
 * Fills one popup layout with either recorded achievements or recorded scores, a table row per
 * entry, and shows it from the constructor. If no row was added, the empty text takes the list's
 * place. Clicks on the OK button go to closeOnClick, and what it does not handle goes on to
 * DefaultWindow.
 */
#include "game/ui/common/GameServicesPopup.h"

#include "game/database/LanguageText.h"
#include "game/online/SocialGamingHelpers.h"
#include "game/ui/common/UiHelpers.h"

namespace zorva {

namespace {

const char* const kLayout = "data/gui/game_services_popup.tb.txt";
const char* const kRowLayout = "data/gui/game_services_row.tb.txt";

void addRow(tb::TBWidget* list, const std::string& name, const std::string& value) {
    utils::addTableRow(list, kRowLayout, {{"txt_name", name}, {"txt_value", value}});
}

} // namespace

GameServicesPopup::GameServicesPopup(int viewState) {
    loadLayout(kLayout);
    // Any view state other than kAchievements gives the leaderboards, unknown values included.
    const bool achievements = viewState == kAchievements;
    SetText(translate(tb::TBID(achievements ? "ACHIEVEMENTS" : "LEADERBOARDS")).c_str());
    tb::TBWidget* list = GetWidgetByID(tb::TBID("layout_entries"));
    // Stays false when the record is empty and also when the layout has no list, so the empty text
    // appears in both cases.
    bool any = false;
    if (list != nullptr && achievements) {
        for (const SocialGamingHelpers::RecordedAchievement& entry : SocialGamingHelpers::recordedAchievements()) {
            addRow(list, translate(entry.achievement.getId()), formatPercent(entry.percent));
            any = true;
        }
    } else if (list != nullptr) {
        for (const SocialGamingHelpers::RecordedScore& entry : SocialGamingHelpers::recordedScores()) {
            addRow(list, translate(entry.leaderboard.getId()), formatThousands(entry.score));
            any = true;
        }
    }
    if (tb::TBWidget* empty = GetWidgetByID(tb::TBID("txt_empty")); empty != nullptr && !any) {
        empty->SetVisibility(tb::WIDGET_VISIBILITY_VISIBLE);
        // GONE, unlike INVISIBLE, also gives up the list's space in the layout.
        if (list != nullptr) list->SetVisibility(tb::WIDGET_VISIBILITY_GONE);
    }
    // Comes last, so that the rows and the visibility changes are in place when the window is
    // shown.
    show();
}

// The pointer is dropped on purpose: the constructor shows the popup and the toolkit owns it from
// then on.
void GameServicesPopup::present(int viewState) { new GameServicesPopup(viewState); }

bool GameServicesPopup::OnEvent(const tb::TBWidgetEvent& ev) {
    return closeOnClick(ev, tb::TBID("btn_ok")) || DefaultWindow::OnEvent(ev);
}

} // namespace zorva

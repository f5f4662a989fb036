/*
 * Measures the wait from a clock reading taken on construction. Each frame OnProcess() adds up
 * frame time, and whenever more than a second has gathered it works out the seconds left from the
 * clock, hands them to refreshText() and closes the window at zero.
 */
#include "game/ui/hangar/WaitForDailyGiftPopup.h"

#include <cmath>

#include "game/database/LanguageText.h"
#include "game/state/DailyBonus.h"
#include "game/ui/common/UiHelpers.h"
#include "game/ui/common/UiServices.h"

namespace zorva {

WaitForDailyGiftPopup::WaitForDailyGiftPopup(const DailyBonusResult& result, Clock clock)
    : secondsLeft(result.secondsLeft), m_clock(clock ? std::move(clock) : Clock([] { return std::chrono::system_clock::now(); })) {
    openedAt = m_clock();
    // The layout comes first because refreshText() looks up "txt_info" in it; the fit comes last
    // so that it sees the real text.
    loadLayout("data/gui/hangar/daily_gift_wait_popup.tb.txt");
    refreshText(secondsLeft);
    fitToContent();
}

WaitForDailyGiftPopup::~WaitForDailyGiftPopup() = default;

void WaitForDailyGiftPopup::refreshText(std::int64_t left) {
    tb::TBWidget* info = GetWidgetByID(tb::TBID("txt_info"));
    if (info == nullptr) return;
    if (left <= 0) {
        info->SetText(translate(tb::TBID("NEW_YEAR_NOT_AVAILABLE")).c_str());
        return;
    }
    info->SetText(formatText(translate(tb::TBID("NEW_YEAR_WILL_BE_AVAILABLE")), {utils::formatTimeHMS(left)}).c_str());
}

void WaitForDailyGiftPopup::OnProcess() {
    DefaultWindow::OnProcess();
    elapsed += ui::realFrameSeconds();
    if (std::fabs(lastRefresh - elapsed) <= 1.0f) return;
    lastRefresh = elapsed;
    // Counted from openedAt each time, not decremented, so a late refresh loses nothing: 90 s at
    // opening and 30 s passed give 60.
    const auto passed = std::chrono::duration_cast<std::chrono::seconds>(m_clock() - openedAt).count();
    const std::int64_t left = secondsLeft - passed;
    refreshText(left);
    if (left <= 0) Close();
}

bool WaitForDailyGiftPopup::OnEvent(const tb::TBWidgetEvent& ev) {
    if (ev.type == tb::EVENT_TYPE_CLICK && ev.target != nullptr && ev.target->GetID() == tb::TBID("btn_ok")) {
        Close();
        return true;
    }
    return DefaultWindow::OnEvent(ev);
}

} // namespace zorva

/*
 * Fills a full-screen panel with the match figures and hands its rows to a fade chain that plays a
 * click at each step. Sign-in and sign-out events bring the leaderboard button back to its usual
 * look. A click on that button opens the leaderboards and leaves the panel up, while the continue
 * button runs onContinue and starts the fade-out, after which clicks are no longer handled here.
 */
#include "game/database/LanguageText.h"
#include "game/ui/common/FreehuntMatchResults.h"

#include <string>

#include "game/app/Events.h"
#include "game/app/GameSounds.h"
#include "game/online/PlatformServices.h"
#include "game/ui/common/FadeAnimationChain.h"
#include "game/ui/common/UiHelpers.h"
#include "game/ui/common/UiServices.h"

namespace zorva {

namespace {

constexpr double kRowMs = 100.0;
constexpr double kResultsFadeOutMs = 500.0;

} // namespace

FreehuntMatchResults::FreehuntMatchResults(FreehuntMatchResultParams params) {
    SetGravity(tb::WIDGET_GRAVITY_ALL);
    SetRect(tb::TBRect(0, 0, ui::screenWidth(), ui::screenHeight()));
    ui::loadLayout(this, "data/gui/gameplay/freehunt_match_results.tb.txt");
    // The safe pointer turns null when the widget is deleted, so a later refresh skips the button
    // instead of touching freed memory.
    m_leaderboardButton.Set(GetWidgetByID(tb::TBID("btn_leaderboards")));
    refreshLeaderboardButton();
    if (tb::TBWidget* button = m_leaderboardButton.Get()) {
        utils::fadeInWidget(button, tb::ANIMATION_CURVE_SPEED_UP, 500.0);
    }
    if (tb::TBWidget* root = ui::guiRoot()) root->AddChild(this);

    const std::pair<const char*, std::int32_t> texts[] = {
        {"txt_scores", params.score}, {"txt_kills", params.killsCount},
        {"txt_assists", params.assists}, {"txt_deaths", params.deaths}};
    // A text widget the layout lacks is skipped, and the other figures are still written.
    for (const auto& [id, value] : texts) {
        if (tb::TBWidget* text = GetWidgetByID(tb::TBID(id))) text->SetText(formatThousands(value).c_str());
    }

    // The labels are one column, whatever their length in the language.
    if (tb::TBWidget* table = GetWidgetByID(tb::TBID("layout_scores"))) utils::alignColumns(table->GetParent(), {"txt_label"});

    // The chain's order is the order of these ids, and a row missing from the layout leaves no
    // null in it.
    std::vector<tb::TBWidget*> rows;
    for (const char* id : {"layout_scores", "layout_kills", "layout_assists", "layout_deaths"}) {
        if (tb::TBWidget* row = GetWidgetByID(tb::TBID(id))) rows.push_back(row);
    }
    m_rows = std::make_unique<FadeAnimationChain>(rows, tb::ANIMATION_CURVE_SPEED_UP, kRowMs);
    m_rows->onStep = [] { GameSounds::playSound("event:/CommonSounds/click_2"); };

    SetIsFocusable(true);
    // The lambda captures this, so the subscription must not outlive the panel; the destructor
    // ends it.
    m_subscription = ui::subscribe<events::SimpleEvent>([this](const events::SimpleEvent& event) {
        using namespace events::simple_event;
        if (event.id == SOCIAL_SIGNED_IN || event.id == SOCIAL_SIGNED_OUT || event.id == SOCIAL_SIGNED_OUT_BY_OPTIONS) {
            refreshLeaderboardButton();
        }
    });
}

FreehuntMatchResults::~FreehuntMatchResults() {
    // Unsubscribing comes first, so that no event reaches a panel being torn down. The chain goes
    // next, while the row widgets it was given still exist: the base destructor deletes the
    // children only afterwards.
    m_subscription.unsubscribe();
    m_rows.reset();
    onContinue = nullptr;
}

// Sets the same state whatever the event was, so it can be called repeatedly and in any order.
void FreehuntMatchResults::refreshLeaderboardButton() {
    if (tb::TBWidget* button = m_leaderboardButton.Get()) {
        button->SetVisibility(tb::WIDGET_VISIBILITY_VISIBLE);
        button->SetState(tb::WIDGET_STATE_DISABLED, false);
        button->SetSkinBg(tb::TBID("BtnIOSLeaderboard"));
    }
}

bool FreehuntMatchResults::OnEvent(const tb::TBWidgetEvent& ev) {
    if (ev.type != tb::EVENT_TYPE_CLICK || m_closing || ev.target == nullptr) return false;
    // The null check on ev.target above matters here too: with no leaderboard button Get() is null
    // and would equal a null target.
    if (ev.target == m_leaderboardButton.Get() || ev.target->GetID() == tb::TBID("widget_leaderboards")) {
        platform::showLeaderboards();
        return true;
    }
    if (ev.target->GetID() == tb::TBID("tap_to_continue_btn")) {
        if (onContinue) {
            // A copy runs, so the callback may replace onContinue. m_closing is set only after it
            // returns, so isClosing() still reads false inside the callback.
            std::function<void()> proceed = onContinue;
            proceed();
        }
        m_closing = true;
        utils::fadeOutWidget(this, true, kResultsFadeOutMs);
        return true;
    }
    return false;
}

} // namespace zorva

/*
 * Builds the results panel from four numbers and checks the texts, the staggered rows, the
 * continue button and the leaderboard button. Most steps follow one pattern: let frames pass until
 * the panel is in place, act on a widget found by its ID, then read a counter or a widget's state.
 */
#include "game/ui/common/FreehuntMatchResults.h"

#include "game/app/Events.h"
#include "game/online/PlatformServices.h"
#include "tests/game/ui/common/UiFixture.h"

namespace zorva::test {
namespace {

using FreehuntMatchResultsTest = UiTest;

TEST_F(FreehuntMatchResultsTest, NumbersKeepTheirSignsAndRowsComeInOneByOne) {
    auto* results = new FreehuntMatchResults({1200, 7, 0, -3});
    EXPECT_EQ(textOf(results->GetWidgetByID(tb::TBID("txt_scores"))), "1,200");
    EXPECT_EQ(textOf(results->GetWidgetByID(tb::TBID("txt_assists"))), "0");
    EXPECT_EQ(textOf(results->GetWidgetByID(tb::TBID("txt_deaths"))), "-3");
    tb::TBWidget* deaths = results->GetWidgetByID(tb::TBID("layout_deaths"));
    EXPECT_LT(deaths->GetOpacity(), 0.01f);
    // The count is taken before any frame runs, so only clicks played by this panel's rows make up
    // the difference of four.
    const int clicks = soundInstances("event:/CommonSounds/click_2");
    frames(20);
    EXPECT_FLOAT_EQ(deaths->GetOpacity(), 1.0f);
    EXPECT_EQ(soundInstances("event:/CommonSounds/click_2"), clicks + 4) << "rows 2 to 4, and the end";
}

TEST_F(FreehuntMatchResultsTest, ContinueRunsOnceAndASecondTapDuringTheFadeDoesNothing) {
    auto* results = new FreehuntMatchResults({1, 1, 1, 1});
    int continued = 0;
    results->onContinue = [&] { ++continued; };
    frames(12);
    tb::TBWidget* next = results->GetWidgetByID(tb::TBID("tap_to_continue_btn"));
    tb::TBWidgetEvent first(tb::EVENT_TYPE_CLICK);
    tb::TBWidgetEvent second(tb::EVENT_TYPE_CLICK);
    EXPECT_TRUE(next->InvokeEvent(first));
    // The panel still exists while it fades, so the button can be pressed again; the press has to
    // be refused there for onContinue to stay at one call.
    EXPECT_FALSE(next->InvokeEvent(second));
    EXPECT_EQ(continued, 1);
    tb::TBWidgetSafePointer alive(results);
    frames(12);
    EXPECT_EQ(alive.Get(), nullptr) << "faded out and removed";
}

TEST_F(FreehuntMatchResultsTest, TheLeaderboardButtonOpensTheLeaderboardsAndSignInNewsRefreshIt) {
    // Starting at -1 tells a presenter that was never called from one called with view state 0.
    int shown = -1;
    platformHooks.setGameCenterPresenter([&](int viewState) { shown = viewState; });
    auto* results = new FreehuntMatchResults({1, 1, 1, 1});
    tb::TBWidget* leaderboards = results->GetWidgetByID(tb::TBID("btn_leaderboards"));
    EXPECT_EQ(leaderboards->GetSkinBg(), tb::TBID("BtnIOSLeaderboard"));
    frames(12);
    tapOn(leaderboards);
    EXPECT_EQ(shown, 0);
    // Hidden by hand, the button can only become visible again through the panel's answer to the
    // event below.
    leaderboards->SetVisibility(tb::WIDGET_VISIBILITY_GONE);
    bus.publish(events::SimpleEvent{events::simple_event::SOCIAL_SIGNED_OUT_BY_OPTIONS});
    EXPECT_EQ(leaderboards->GetVisibility(), tb::WIDGET_VISIBILITY_VISIBLE);
}

} // namespace
} // namespace zorva::test

#include "game/ui/common/HudNotification.h"

#include "game/ui/common/Dimmer.h"
#include "tb/TBTextField.h"
#include "tests/game/ui/common/UiFixture.h"

namespace zorva::test {
namespace {

using HudNotificationTest = UiTest;

TEST_F(HudNotificationTest, ASecondNotificationReplacesTheFirst) {
    int firstClosed = 0;
    HudNotification* first = HudNotification::create(tb::TBID("GAME_SAVED"), 0);
    first->onClosed = [&] { ++firstClosed; };
    HudNotification* second = HudNotification::create(tb::TBID("GAME_SAVE_FAILED"), 0);
    frames(1);
    EXPECT_EQ(firstClosed, 1);
    ASSERT_EQ(all<HudNotification>().size(), 1u);
    EXPECT_EQ(all<HudNotification>()[0], second);
    EXPECT_EQ(all<Dimmer>().size(), 1u);
    EXPECT_EQ(textOf(second->GetWidgetByID(tb::TBID("txt_info"))), "The game could not be saved.");
}

TEST_F(HudNotificationTest, KindsPlaceItUnderTheirAnchorAfterSlidingIn) {
    auto* bar = new tb::TBWidget;
    bar->SetID(tb::TBID("progress_bar_health_layout"));
    bar->SetRect(tb::TBRect(0, 0, 100, 23));
    root()->AddChild(bar);
    HudNotification* placed = HudNotification::create(tb::TBID("GAME_SAVED"), 3);
    const int w = placed->GetRect().w;
    EXPECT_EQ(placed->GetRect().x, ui::dp(10) - w) << "it starts its own width to the left";
    frames(10);
    EXPECT_EQ(placed->GetRect().y, 23 + ui::dp(10));
    EXPECT_EQ(placed->GetRect().x, ui::dp(10));

    // Without the anchor it stays where the root put it.
    HudNotification* unanchored = HudNotification::create(tb::TBID("GAME_SAVED"), 0);
    frames(10);
    EXPECT_EQ(unanchored->GetRect().x, 0);
    EXPECT_EQ(unanchored->GetRect().y, 0);
}

// A hint that would hide a text of the screen (a label, a caption, a tab)
// goes to the first corner where it hides none: beside the anchor on the
// right when the left is taken, at the bottom when the top row is.
TEST_F(HudNotificationTest, ItTakesACornerWhereItHidesNoText) {
    auto* bar = new tb::TBWidget;
    bar->SetID(tb::TBID("hud_top_bgr"));
    bar->SetRect(tb::TBRect(0, 0, kWidth, 20));
    root()->AddChild(bar);
    const auto label = [](int x, int y) {
        auto* text = new tb::TBTextField;
        text->SetText("Cloudy");
        root()->AddChild(text);
        text->SetRect(tb::TBRect(x, y, text->GetPreferredSize().pref_w, text->GetPreferredSize().pref_h));
        return text;
    };
    tb::TBWidget* left = label(ui::dp(20), 20 + ui::dp(14));
    HudNotification* hint = HudNotification::create(tb::TBID("TUTORIAL_INFO_FIRST_GALAXY_MAP"), 1);
    frames(10);
    const tb::TBRect first = hint->GetRect();
    EXPECT_EQ(first.x, kWidth - first.w - ui::dp(10)) << "right under the bar";
    EXPECT_EQ(first.y, 20 + ui::dp(10));

    label(kWidth - ui::dp(30), 20 + ui::dp(14));
    hint = HudNotification::create(tb::TBID("TUTORIAL_INFO_FIRST_GALAXY_MAP"), 1);
    frames(10);
    EXPECT_EQ(hint->GetRect().x, ui::dp(10)) << "bottom left";
    EXPECT_EQ(hint->GetRect().y, kHeight - hint->GetRect().h - ui::dp(10));

    // Nothing in its way: where the kind puts it.
    left->SetVisibility(tb::WIDGET_VISIBILITY_GONE);
    hint = HudNotification::create(tb::TBID("GAME_SAVED"), 0);
    frames(10);
    EXPECT_EQ(hint->GetRect().x, ui::dp(10));
    EXPECT_EQ(hint->GetRect().y, 20 + ui::dp(10));
}

// The hints over a galaxy-map view put the screen's caption away while they
// are up; it is back once they close, not left hidden for good.
TEST_F(HudNotificationTest, TheCaptionItPutsAwayIsBackOnceItCloses) {
    auto* captions = new tb::TBWidget;
    captions->SetID(tb::TBID("captions_content"));
    root()->AddChild(captions);
    HudNotification* hint = HudNotification::create(tb::TBID("TUTORIAL_INFO_FIRST_GALAXY_MAP"), 2);
    EXPECT_EQ(captions->GetVisibility(), tb::WIDGET_VISIBILITY_INVISIBLE);
    frames(10);
    tapOn(hint);
    frames(1);
    EXPECT_EQ(captions->GetVisibility(), tb::WIDGET_VISIBILITY_VISIBLE);

    // One the screen had put away itself stays away.
    captions->SetVisibility(tb::WIDGET_VISIBILITY_INVISIBLE);
    HudNotification::create(tb::TBID("TUTORIAL_INFO_FIRST_GALAXY_MAP"), 2);
    HudNotification::hide();
    frames(1);
    EXPECT_EQ(captions->GetVisibility(), tb::WIDGET_VISIBILITY_INVISIBLE);
}

TEST_F(HudNotificationTest, ATapClosesItOnceAndTakesTheDimmerAlong) {
    int closed = 0;
    HudNotification* notification = HudNotification::create(tb::TBID("GAME_SAVED"), 0);
    notification->onClosed = [&] { ++closed; };
    frames(10);
    tapOn(notification);
    frames(1);
    EXPECT_EQ(closed, 1);
    EXPECT_TRUE(all<HudNotification>().empty());
    EXPECT_TRUE(all<Dimmer>().empty());
    HudNotification::hide();  // nothing left to hide
    HudNotification::create(tb::TBID("GAME_SAVED"), 0);
    tap(kWidth - 2, kHeight - 2);  // beside it, on its dimmer
    frames(1);
    EXPECT_TRUE(all<HudNotification>().empty());
}

} // namespace
} // namespace zorva::test

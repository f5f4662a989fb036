#include "game/ui/common/HudNotification.h"

#include "game/ui/common/Dimmer.h"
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

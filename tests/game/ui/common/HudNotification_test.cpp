#include "game/ui/common/HudNotification.h"

#include <algorithm>
#include <cstdlib>

#include "game/ui/common/Dimmer.h"
#include "tb/TBButton.h"
#include "tb/TBSkin.h"
#include "tb/TBTextField.h"
#include "tb/TBWidgetsAnimationManager.h"
#include "tests/game/ui/common/UiFixture.h"

namespace zorva::test {
namespace {

// A button of the screen that counts the clicks it gets.
class CountingButton : public tb::TBButton {
public:
    int clicks = 0;
    bool OnEvent(const tb::TBWidgetEvent& ev) override {
        if (ev.type == tb::EVENT_TYPE_CLICK && ev.target == this) ++clicks;
        return tb::TBButton::OnEvent(ev);
    }
};

class HudNotificationTest : public UiTest {
protected:
    // At the screen's bottom right, clear of any hint.
    static CountingButton* screenButton() {
        auto* button = new CountingButton;
        button->SetText("Galaxy");
        root()->AddChild(button);
        button->SetRect(tb::TBRect(kWidth - 70, kHeight - 40, 60, 30));
        return button;
    }
};

TEST_F(HudNotificationTest, ASecondNotificationReplacesTheFirst) {
    int firstClosed = 0;
    HudNotification* first = HudNotification::create(tb::TBID("GAME_SAVED"), 0);
    first->onClosed = [&] { ++firstClosed; };
    HudNotification* second = HudNotification::create(tb::TBID("GAME_SAVE_FAILED"), 0);
    frames(1);
    EXPECT_EQ(firstClosed, 1);
    ASSERT_EQ(all<HudNotification>().size(), 1u);
    EXPECT_EQ(all<HudNotification>()[0], second);
    EXPECT_TRUE(all<Dimmer>().empty()) << "a hint that leaves the screen free has no shade";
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
// goes to the nearest place where it hides none: further right under the
// anchor when a label is in its way at the left, below the top row when the
// row is taken.
TEST_F(HudNotificationTest, ItMovesToTheNearestPlaceWhereItHidesNoText) {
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
    const int top = 20 + ui::dp(10);
    tb::TBWidget* left = label(ui::dp(12), top + 2);
    HudNotification* hint = HudNotification::create(tb::TBID("GAME_SAVED"), 1);
    frames(10);
    const tb::TBRect first = hint->GetRect();
    const tb::TBRect& in = left->GetRect();
    EXPECT_TRUE(first.Clip(in).IsEmpty()) << "clear of the label";
    EXPECT_LE(std::abs(first.x - ui::dp(10)) + std::abs(first.y - top), std::min(in.w, in.h) + ui::dp(10))
        << "and as near as that allows";

    // Labels along the whole top row: it goes below them.
    for (int x = 0; x < kWidth; x += ui::dp(40)) label(x, top + 2);
    hint = HudNotification::create(tb::TBID("GAME_SAVED"), 1);
    frames(10);
    EXPECT_EQ(hint->GetRect().x, ui::dp(10));
    EXPECT_GE(hint->GetRect().y, top + 2 + left->GetRect().h);

    // A place the screen marks for hints to leave in sight (an icon) counts
    // as a text does.
    for (tb::TBWidget* text = root()->GetFirstChild(); text != nullptr; text = text->GetNext()) {
        if (text->IsOfType<tb::TBTextField>()) text->SetVisibility(tb::WIDGET_VISIBILITY_GONE);
    }
    auto* icon = new tb::TBWidget;
    icon->SetID(tb::TBID("hint_keep_clear"));
    icon->SetRect(tb::TBRect(ui::dp(12), top + 2, ui::dp(30), ui::dp(30)));
    root()->AddChild(icon);
    hint = HudNotification::create(tb::TBID("GAME_SAVED"), 1);
    frames(10);
    EXPECT_TRUE(hint->GetRect().Clip(icon->GetRect()).IsEmpty());
    icon->SetVisibility(tb::WIDGET_VISIBILITY_GONE);

    // Nothing in its way: where the kind puts it.
    for (tb::TBWidget* text = root()->GetFirstChild(); text != nullptr; text = text->GetNext()) {
        if (text->IsOfType<tb::TBTextField>()) text->SetVisibility(tb::WIDGET_VISIBILITY_GONE);
    }
    hint = HudNotification::create(tb::TBID("GAME_SAVED"), 0);
    frames(10);
    EXPECT_EQ(hint->GetRect().x, ui::dp(10));
    EXPECT_EQ(hint->GetRect().y, top);
}

// A panel that slides (a level's objective, shown a moment before a lesson)
// counts where its slide ends: a hint made while it is still off the screen
// keeps clear of where it comes to rest, and takes the place of one that is
// sliding away.
TEST_F(HudNotificationTest, APanelStillSlidingCountsWhereItComesToRest) {
    auto* bar = new tb::TBWidget;
    bar->SetID(tb::TBID("progress_bar_health_layout"));
    bar->SetRect(tb::TBRect(0, 0, 100, 23));
    root()->AddChild(bar);
    auto* panel = new tb::TBWidget;
    root()->AddChild(panel);
    auto* objective = new tb::TBTextField;
    objective->SetText("Destroy the raiders");
    panel->AddChild(objective);
    const tb::TBRect rest(0, 23, 200, 40);
    const tb::TBRect away(rest.x - 500, rest.y, rest.w, rest.h);
    objective->SetRect(tb::TBRect(0, 0, rest.w, rest.h));
    const tb::TBRect spot(ui::dp(10), 23 + ui::dp(10), 1, 1);
    ASSERT_FALSE(spot.Clip(rest).IsEmpty()) << "the panel rests where the hint would go";

    const auto slide = [&](const tb::TBRect& from, const tb::TBRect& to) {
        panel->SetRect(from);
        tb::TBAnimationManager::StartAnimation(new tb::TBWidgetAnimationRect(panel, from, to),
                                               tb::ANIMATION_CURVE_SMOOTH, 1000.0);
    };
    slide(away, rest);
    HudNotification* hint = HudNotification::create(tb::TBID("TUTORIAL_INFO_AIM"), 3, HudNotification::Hold::YES);
    frames(10);
    EXPECT_TRUE(hint->GetRect().Clip(rest).IsEmpty()) << "clear of where the panel comes";
    frames(20);
    EXPECT_EQ(panel->GetRect(), rest);

    slide(rest, away);
    hint = HudNotification::create(tb::TBID("TUTORIAL_INFO_AIM"), 3, HudNotification::Hold::YES);
    frames(10);
    EXPECT_EQ(hint->GetRect().x, ui::dp(10)) << "where its kind puts it: the panel is going";
    EXPECT_EQ(hint->GetRect().y, 23 + ui::dp(10));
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
    tap(kWidth - 2, kHeight - 2);  // beside it
    frames(1);
    EXPECT_TRUE(all<HudNotification>().empty());
    HudNotification::create(tb::TBID("GAME_SAVED"), 0);
    HudNotification::hideHint();
    frames(1);
    EXPECT_TRUE(all<HudNotification>().empty()) << "a hint that leaves the screen free makes way";
}

// A hint that leaves the screen free says so by drawing no shade, and the
// player's first press on the screen's own button both closes the hint and
// presses the button: no click is lost on the hint.
TEST_F(HudNotificationTest, AHintThatLeavesTheScreenFreeLetsTheFirstPressThrough) {
    CountingButton* button = screenButton();
    int closed = 0;
    HudNotification* hint = HudNotification::create(tb::TBID("TUTORIAL_INFO_FIRST_GALAXY_MAP"), 0);
    hint->onClosed = [&] { ++closed; };
    frames(10);
    EXPECT_FALSE(hint->holdsScreen());
    EXPECT_EQ(hint->getDimmer(), nullptr);
    EXPECT_TRUE(all<Dimmer>().empty());
    EXPECT_NE(hint->GetWidgetByID(tb::TBID("btn_close"))->GetVisibility(), tb::WIDGET_VISIBILITY_VISIBLE);
    tapOn(button);
    frames(1);
    EXPECT_EQ(button->clicks, 1);
    EXPECT_EQ(closed, 1);
    EXPECT_TRUE(all<HudNotification>().empty());
    tapOn(button);
    EXPECT_EQ(button->clicks, 2);
    EXPECT_EQ(closed, 1);
}

// A hint that holds the screen (a lesson that pauses the level) shades it
// visibly and shows its own close button; a press beside it reaches nothing
// under the shade and leaves the hint up, its close lets it go.
TEST_F(HudNotificationTest, AHintThatHoldsTheScreenShowsItAndClosesByItsOwnClose) {
    CountingButton* button = screenButton();
    int closed = 0;
    HudNotification* hint =
        HudNotification::create(tb::TBID("TUTORIAL_INFO_FIRST_MINING"), 3, HudNotification::Hold::YES);
    hint->onClosed = [&] { ++closed; };
    frames(10);
    EXPECT_TRUE(hint->holdsScreen());
    Dimmer* dimmer = hint->getDimmer();
    ASSERT_NE(dimmer, nullptr);
    EXPECT_EQ(dimmer->GetRect(), root()->GetRect()) << "the whole screen";
    const tb::TBSkinElement* shade = dimmer->GetSkinBgElement();
    ASSERT_NE(shade, nullptr);
    ASSERT_TRUE(shade->has_bg_color);
    EXPECT_GE(shade->bg_color.a, 96) << "a shade a player sees";
    EXPECT_LT(shade->bg_color.a, 160) << "the level stays in sight under it";
    tb::TBWidget* close = hint->GetWidgetByID(tb::TBID("btn_close"));
    ASSERT_NE(close, nullptr);
    EXPECT_EQ(close->GetVisibility(), tb::WIDGET_VISIBILITY_VISIBLE);
    EXPECT_FALSE(close->GetRect().IsEmpty());
    int x = close->GetRect().w / 2;
    int y = close->GetRect().h / 2;
    close->ConvertToRoot(x, y);
    EXPECT_TRUE(hint->GetRect().Contains(tb::TBPoint(x, y))) << "on the banner";

    tapOn(button);
    frames(1);
    EXPECT_EQ(button->clicks, 0);
    EXPECT_EQ(closed, 0);
    ASSERT_EQ(all<HudNotification>().size(), 1u);
    // What only puts hints away (a window opening over it) leaves it up.
    HudNotification::hideHint();
    frames(1);
    EXPECT_EQ(closed, 0);
    ASSERT_EQ(all<HudNotification>().size(), 1u);
    tapOn(close);
    frames(1);
    EXPECT_EQ(closed, 1);
    EXPECT_TRUE(all<HudNotification>().empty());
    EXPECT_TRUE(all<Dimmer>().empty());
}

} // namespace
} // namespace zorva::test

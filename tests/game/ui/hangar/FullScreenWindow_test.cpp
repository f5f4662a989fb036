/*
 * These tests follow the keyboard focus between a full-screen window and whatever lies over it.
 * The screen remembers which of its widgets was focused last and returns the focus there, or to
 * the first focusable widget if that one is gone. The focused widget is a static shared by all
 * widgets, so the tests clear it directly to stage the moment when nobody has it.
 */
#include "game/ui/hangar/FullScreenWindow.h"

#include "game/ui/common/InformationPopup.h"
#include "tb/TBButton.h"
#include "tests/game/ui/hangar/MenuFixture.h"

namespace zorva::test {
namespace {

// A screen with two buttons, the second of which the player focused last.
class FullScreenWindowTest : public MenuTest {
protected:
    void SetUp() override {
        MenuTest::SetUp();
        screen = new FullScreenWindow();
        screen->SetRect(tb::TBRect(0, 0, kWidth, kHeight));
        // The loop runs over the addresses of the two members, so each new button lands in its
        // member, and comparing addresses puts the first at height 0 and the second at 40.
        for (tb::TBButton** button : {&first, &second}) {
            *button = new tb::TBButton();
            (*button)->SetRect(tb::TBRect(0, button == &first ? 0 : 40, 80, 30));
            screen->AddChild(*button);
        }
        root()->AddChild(screen);
        // The second button is the one remembered, so a return to it can be told apart from the
        // fallback to the first.
        ASSERT_TRUE(second->SetFocus(tb::WIDGET_FOCUS_REASON_NAVIGATION));
    }

    FullScreenWindow* screen = nullptr;
    tb::TBButton* first = nullptr;
    tb::TBButton* second = nullptr;
};

TEST_F(FullScreenWindowTest, APopupDyingWhileNothingHasTheFocusGivesItBackToTheRememberedWidget) {
    EXPECT_EQ(screen->getRememberedFocus(), second);
    InformationPopup::createInfo("over the screen");
    frames(2);
    tb::TBWidget::focused_widget = nullptr;  // the popup took it and let it go
    // The focus is checked with no frame in between, so it must be handed back while the popup
    // dies and not later.
    for (tb::TBWindow* window : all<tb::TBWindow>()) window->Die();
    EXPECT_EQ(tb::TBWidget::focused_widget, second);
}

TEST_F(FullScreenWindowTest, WithoutARememberedWidgetTheFirstFocusableOneTakesTheFocus) {
    second->Die();
    // The button is deleted during this frame, after which the screen must hold no pointer to it.
    frame();
    EXPECT_EQ(screen->getRememberedFocus(), nullptr);
    InformationPopup::createInfo("over the screen");
    frames(2);
    tb::TBWidget::focused_widget = nullptr;
    for (tb::TBWindow* window : all<tb::TBWindow>()) window->Die();
    EXPECT_EQ(tb::TBWidget::focused_widget, first);
}

TEST_F(FullScreenWindowTest, BecomingTheTopScreenMovesTheFocusOnlyWhenSomethingElseHasIt) {
    tb::TBWidget::focused_widget = nullptr;
    // With nothing focused the call leaves it that way; the second half shows it taking the focus
    // from a widget outside the screen.
    screen->onShow();
    EXPECT_EQ(tb::TBWidget::focused_widget, nullptr);

    auto* outside = new tb::TBButton();
    root()->AddChild(outside);
    ASSERT_TRUE(outside->SetFocus(tb::WIDGET_FOCUS_REASON_NAVIGATION));
    screen->onShow();
    EXPECT_EQ(tb::TBWidget::focused_widget, second);
}

} // namespace
} // namespace zorva::test

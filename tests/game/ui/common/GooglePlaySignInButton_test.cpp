/*
 * Follows the button's pulse by its rectangle, which grows past its resting place and shrinks back
 * until a press stops it, and checks that a layout can create the button by class name.
 */
#include "game/ui/common/GooglePlaySignInButton.h"

#include "tb/TBWidgetsAnimationManager.h"
#include "tests/game/ui/common/UiFixture.h"

namespace zorva::test {
namespace {

using GooglePlaySignInButtonTest = UiTest;

TEST_F(GooglePlaySignInButtonTest, ItPulsesUntilPressedAndAPressMidGrowPutsItBackAtRest) {
    auto* button = new GooglePlaySignInButton;
    const tb::TBRect rest(100, 80, 80, 24);
    button->SetRect(rest);
    root()->AddChild(button);
    EXPECT_EQ(button->GetSkinBg(), tb::TBID("BtnGooglePlaySignIn"));
    frames(1);
    EXPECT_FALSE(tb::TBWidgetsAnimationManager::HasAnimationsRunning(button)) << "it waits a frame";
    frames(6);  // part of the 500 ms grow
    const int d = ui::dp(7);
    // Seven frames in, the left edge lies between 100 and 100 - d: the button has begun to grow
    // but is not yet at full size.
    EXPECT_LT(button->GetRect().x, rest.x);
    EXPECT_GT(button->GetRect().x, rest.x - d);
    frames(6);  // grown, then shrinking
    EXPECT_TRUE(tb::TBWidgetsAnimationManager::HasAnimationsRunning(button));
    frames(16);  // shrunk, growing again
    EXPECT_LT(button->GetRect().x, rest.x);

    // The tap comes while the button is larger than at rest, so stopping the animation is not
    // enough; the rectangle must be put back too.
    tapOn(button);
    EXPECT_TRUE(button->isClicked());
    EXPECT_EQ(button->GetRect(), rest);
    // Thirty frames are 1.5 seconds, three times the length of a grow, so a pulse still going
    // would show.
    frames(30);
    EXPECT_EQ(button->GetRect(), rest) << "no more pulsing";
    EXPECT_FALSE(tb::TBWidgetsAnimationManager::HasAnimationsRunning(button));
}

TEST_F(GooglePlaySignInButtonTest, LayoutsMakeItByItsClassName) {
    auto* holder = new tb::TBWidget;
    root()->AddChild(holder);
    const char layout[] = "GooglePlaySignInButton: id: btn_sign_in, text: \"Sign in\"\n";
    ASSERT_TRUE(tb::g_widgets_reader->LoadData(holder, layout));
    // The lookup also checks the type, so a plain button with this ID would give null.
    auto* button = holder->GetWidgetByIDAndType<GooglePlaySignInButton>(tb::TBID("btn_sign_in"));
    ASSERT_NE(button, nullptr);
    EXPECT_EQ(textOf(button), "Sign in");
}

} // namespace
} // namespace zorva::test

/*
 * Builds real popups in the UI fixture and reads a WindowsStack's count() after each change to
 * them. No popup is handed to a tracker: whether one is counted depends on which was made first,
 * so the order of the declarations in each test matters. Hiding a popup or moving it to another
 * parent leaves the count as it was; deleting it lowers the count.
 */
#include "game/ui/common/WindowsStack.h"

#include "game/ui/common/InformationPopup.h"
#include "tests/game/ui/common/UiFixture.h"

namespace zorva::test {
namespace {

using WindowsStackTest = UiTest;

TEST_F(WindowsStackTest, APopupCountsUntilTheToolkitDeletesIt) {
    WindowsStack windows;
    EXPECT_EQ(windows.count(), 0u);
    InformationPopup* popup = InformationPopup::createInfoWithKey(tb::TBID("GAME_SAVED"));
    EXPECT_EQ(windows.count(), 1u);
    frames(8);
    popup->Close();
    // The empty list shows that the popup is really gone before the count is compared.
    frames(30);
    EXPECT_TRUE(all<InformationPopup>().empty());
    EXPECT_EQ(windows.count(), 0u);
}

TEST_F(WindowsStackTest, AHiddenWindowStillCountsAndAFullScreenPanelNever) {
    WindowsStack windows;
    auto* panel = new tb::TBWidget;
    panel->SetRect(tb::TBRect(0, 0, kWidth, kHeight));
    root()->AddChild(panel);
    EXPECT_EQ(windows.count(), 0u) << "a full-screen screen is a plain widget";
    InformationPopup* popup = InformationPopup::createInfoWithKey(tb::TBID("GAME_SAVED"));
    popup->SetVisibility(tb::WIDGET_VISIBILITY_INVISIBLE);
    frames(2);
    EXPECT_EQ(windows.count(), 1u);
    // Moved to another parent: still one window.
    root()->RemoveChild(popup);
    panel->AddChild(popup);
    EXPECT_EQ(windows.count(), 1u);
    // A widget deletes its children, so the popup now inside the panel goes with it and must not
    // be deleted again.
    delete panel;
    EXPECT_EQ(windows.count(), 0u);
}

TEST_F(WindowsStackTest, TwoTrackersCountTheSameWindowsAndOnlyThoseMadeAfterThem) {
    // Has to come before both trackers, as it stands for the older window; it stays alive while
    // they count.
    InformationPopup::createInfoWithKey(tb::TBID("GAME_SAVED"));
    WindowsStack first;
    WindowsStack second;
    EXPECT_EQ(first.count(), 0u) << "a window older than the tracker is not seen";
    InformationPopup* popup = InformationPopup::createInfoWithKey(tb::TBID("GAME_SAVED"));
    EXPECT_EQ(first.count(), 1u);
    EXPECT_EQ(second.count(), 1u);
    delete popup;
    EXPECT_EQ(first.count(), 0u);
    EXPECT_EQ(second.count(), 0u);
}

} // namespace
} // namespace zorva::test

#include "game/ui/common/WindowWithTabs.h"

#include "tb/TBTabContainer.h"
#include "tests/game/ui/common/UiFixture.h"

namespace zorva::test {
namespace {

using WindowWithTabsTest = UiTest;

TEST_F(WindowWithTabsTest, TheCloseButtonMovesToTheEndOfTheTabBar) {
    auto* window = new WindowWithTabs("data/gui/sample_tabs.tb.txt");
    window->show();
    EXPECT_EQ(window->GetWidgetByID(tb::TBID("main_top_layout"))->GetVisibility(), tb::WIDGET_VISIBILITY_GONE);
    tb::TBButton* close = window->getTabsCloseButton();
    ASSERT_NE(close, nullptr);
    auto* spacer = tb::TBSafeCast<tb::TBLayout>(close->GetPrev());
    ASSERT_NE(spacer, nullptr);
    EXPECT_EQ(spacer->GetLayoutParams()->pref_w, ui::dp(280));
    auto* tabs = window->GetWidgetByIDAndType<tb::TBTabContainer>(tb::TBID("tabcontainer"));
    EXPECT_EQ(tabs->GetTabLayout()->GetNumTabs(), 2);
    frames(8);
    tapOn(close);
    frames(1);
    EXPECT_TRUE(all<WindowWithTabs>().empty());
}

TEST_F(WindowWithTabsTest, WithoutTabsItClosesOnlyAsADefaultWindow) {
    auto* window = new WindowWithTabs("data/gui/info_popup.tb.txt");
    window->show();
    EXPECT_EQ(window->getTabsCloseButton(), nullptr);
    frames(8);
    keyUp(tb::TB_KEY_ESC);
    frames(1);
    EXPECT_TRUE(all<WindowWithTabs>().empty());
}

} // namespace
} // namespace zorva::test

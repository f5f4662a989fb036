#include "game/ui/common/WindowWithTabs.h"

#include "tb/TBCore.h"
#include "tb/TBSkin.h"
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

// The open tab is drawn in the skin's look for a selected tab, the others
// in the plain one, and the look follows the tab the player opens.
TEST_F(WindowWithTabsTest, TheOpenTabLooksOpen) {
    auto* window = new WindowWithTabs("data/gui/sample_tabs.tb.txt");
    window->show();
    frames(8);
    tb::TBTabLayout* bar = window->GetWidgetByIDAndType<tb::TBTabContainer>(tb::TBID("tabcontainer"))->GetTabLayout();
    const auto lookOf = [bar](int tab) {
        tb::TBWidget* button = bar->GetTab(tab);
        return tb::g_tb_skin->GetSkinElementStrongOverride(button->GetSkinBg(), button->GetAutoState())->name;
    };
    EXPECT_EQ(lookOf(0), "TBTabContainer.tab.selected");
    EXPECT_EQ(lookOf(1), "TBTabContainer.tab");
    tapOn(bar->GetTab(1));
    frames(1);
    EXPECT_EQ(lookOf(0), "TBTabContainer.tab");
    EXPECT_EQ(lookOf(1), "TBTabContainer.tab.selected");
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

#include "game/ui/common/WindowWithTabs.h"

#include "tb/TBCore.h"
#include "tb/TBSkin.h"
#include "tb/TBTabContainer.h"
#include "tests/game/ui/common/UiFixture.h"

namespace zorva::test {
namespace {

using WindowWithTabsTest = UiTest;

// However short the tabs' words, the first tab starts where the pages do
// and the close button ends the bar.
TEST_F(WindowWithTabsTest, TheTabsStartAtThePagesEdgeAndTheCloseButtonEndsTheBar) {
    auto* window = new WindowWithTabs("data/gui/sample_tabs.tb.txt");
    window->show();
    EXPECT_EQ(window->GetWidgetByID(tb::TBID("main_top_layout"))->GetVisibility(), tb::WIDGET_VISIBILITY_GONE);
    tb::TBButton* close = window->getTabsCloseButton();
    ASSERT_NE(close, nullptr);
    auto* tabs = window->GetWidgetByIDAndType<tb::TBTabContainer>(tb::TBID("tabcontainer"));
    tb::TBTabLayout* bar = tabs->GetTabLayout();
    EXPECT_EQ(bar->GetNumTabs(), 2);
    frames(8);
    const auto left = [](tb::TBWidget* widget) {
        int x = 0, y = 0;
        widget->ConvertToRoot(x, y);
        return x;
    };
    tb::TBWidget* firstTab = bar->GetTab(0);
    ASSERT_NE(firstTab, nullptr);
    ASSERT_NE(tabs->GetCurrentPageWidget(), nullptr);
    EXPECT_EQ(left(firstTab), left(tabs->GetCurrentPageWidget()));
    EXPECT_EQ(left(close) + close->GetRect().w, left(bar) + bar->GetRect().w);
    EXPECT_LT(left(bar->GetTab(1)) + bar->GetTab(1)->GetRect().w, left(close) - close->GetRect().w)
        << "the room between the tabs and the close button is the spacer's";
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

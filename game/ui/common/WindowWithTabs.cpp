#include "game/ui/common/WindowWithTabs.h"

#include "game/ui/common/UiServices.h"
#include "tb/TBTabContainer.h"

namespace zorva {

WindowWithTabs::WindowWithTabs(const std::string& layoutPath) {
    loadLayout(layoutPath.c_str());
    if (tb::TBWidget* topLayout = GetWidgetByID(tb::TBID("main_top_layout"))) {
        topLayout->SetVisibility(tb::WIDGET_VISIBILITY_GONE);
        // Without that row the content would start under the title: the
        // tabs begin below the title strip instead.
        if (tb::TBWidget* main = topLayout->GetParent()) {
            auto* strip = new tb::TBWidget;
            strip->SetIgnoreInput(true);
            strip->SetLayoutParams(tb::LayoutParams(0, titleStripHeight()));
            main->AddChildRelative(strip, tb::WIDGET_Z_REL_AFTER, topLayout);
        }
    }
    auto* tabs = GetWidgetByIDAndType<tb::TBTabContainer>(tb::TBID("tabcontainer"));
    tb::TBTabLayout* bar = tabs != nullptr ? tabs->GetTabLayout() : nullptr;
    tb::TBButton* close = bar != nullptr ? bar->GetCloseButton() : nullptr;
    if (close != nullptr) {
        // The spacer takes what the tabs leave, so the tabs start at the
        // content's left edge and the close button ends the bar whatever
        // the words of the language (short ones would leave the group
        // centred, the first tab set in from the pages under it).
        // It asks for no room of its own: where the bar is short of room,
        // the tabs keep theirs.
        auto* spacer = new tb::TBLayout(tb::AXIS_X);
        spacer->SetGravity(tb::WIDGET_GRAVITY_LEFT_RIGHT);
        bar->AddChildRelative(spacer, tb::WIDGET_Z_REL_BEFORE, close);
        bar->SetLayoutDistribution(tb::LAYOUT_DISTRIBUTION_GRAVITY);
        bar->SetLayoutDistributionPosition(tb::LAYOUT_DISTRIBUTION_POSITION_LEFT_TOP);
        m_tabsCloseButton.Set(close);
    }
}

tb::TBButton* WindowWithTabs::getTabsCloseButton() const {
    return static_cast<tb::TBButton*>(m_tabsCloseButton.Get());
}

bool WindowWithTabs::OnEvent(const tb::TBWidgetEvent& ev) {
    if (ev.type == tb::EVENT_TYPE_CLICK && ev.target != nullptr && ev.target == m_tabsCloseButton.Get()) {
        Close();
        return true;
    }
    return DefaultWindow::OnEvent(ev);
}

} // namespace zorva

#pragma once

#include <string>

#include "game/ui/common/DefaultWindow.h"

namespace zorva {

// The base of windows whose layout is a tab container ("tabcontainer"): the
// default window's own close row goes, and the close button sits at the end
// of the tab bar (a button skinned "TBWindow.close" there), pushed right by
// a spacer. The derived window calls show().
class WindowWithTabs : public DefaultWindow {
public:
    TBOBJECT_SUBCLASS(WindowWithTabs, DefaultWindow);

    explicit WindowWithTabs(const std::string& layoutPath);

    bool OnEvent(const tb::TBWidgetEvent& ev) override;

    // Null when the layout's tab bar has no close button.
    tb::TBButton* getTabsCloseButton() const;

private:
    tb::TBWidgetSafePointer m_tabsCloseButton;
};

} // namespace zorva

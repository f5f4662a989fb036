#pragma once
#include "tb/TBLayout.h"

namespace tb {

class TBButton;

// The tab bar: every button added to it becomes a tab (skin
// "TBTabContainer.tab", id "tab"), except one skinned "TBWindow.close",
// which becomes the bar's close button.
class TBTabLayout : public TBLayout {
public:
    TBOBJECT_SUBCLASS(TBTabLayout, TBLayout);
    TBTabLayout() : TBLayout(AXIS_X) {}
    void OnChildAdded(TBWidget* child) override;
    void OnChildRemove(TBWidget* child) override;
    TBButton* GetCloseButton() const;
    int GetNumTabs() const;
    TBWidget* GetTab(int index) const;
    int GetTabIndex(TBWidget* tab) const;

private:
    TBWidgetSafePointer close_button_;
};

// Pages with a tab bar on top; its value is the shown page.
class TBTabContainer : public TBWidget {
public:
    TBOBJECT_SUBCLASS(TBTabContainer, TBWidget);
    TBTabContainer();

    void SetValue(int index) override;
    int GetValue() override { return current_; }
    int GetNumPages();
    TBWidget* GetCurrentPageWidget();
    TBTabLayout* GetTabLayout() { return tab_layout_; }
    TBWidget* GetContentRoot() override { return content_root_; }

    PreferredSize OnCalculatePreferredSize(const SizeConstraints& constraints) override;
    void OnResized(int old_w, int old_h) override;
    void ValidateLayout() override;
    void InvalidateLayout(INVALIDATE_LAYOUT il = INVALIDATE_LAYOUT_RECURSIVE) override;
    bool OnEvent(const TBWidgetEvent& ev) override;
    void OnInflate(const INFLATE_INFO& info) override;
    void OnProcess() override;

private:
    void LayoutParts();
    void ApplyPages();
    int requested_ = -1;
    // Children of this widget, deleted with it.
    TBTabLayout* tab_layout_;
    TBWidget* content_root_;
    int current_ = -1;
    bool dirty_ = true;
};

}  // namespace tb

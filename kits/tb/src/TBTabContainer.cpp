/*
 * Shows one page at a time below a bar of tab buttons, pairing the tab and page at the same
 * position. Clicks in the bar are turned into an index for SetValue, which switches the page and
 * sends a changed event. Layout work is put off through dirty_: InvalidateLayout sets it, and
 * ValidateLayout, called from OnProcess, does the work. An index set before its page exists waits
 * in requested_.
 */
#include "tb/TBTabContainer.h"

#include <algorithm>

#include "tb/TBButton.h"
#include "tb/TBCore.h"
#include "tb/TBNode.h"
#include "tb/TBWidgetsReader.h"

namespace tb {

namespace {
const TBID kTabSkin("TBTabContainer.tab");
const TBID kCloseSkin("TBWindow.close");
const TBID kTabId("tab");
}  // namespace

void TBTabLayout::OnChildAdded(TBWidget* child) {
    if (!child->IsOfType<TBButton>()) return;
    // The skin tells the close button from tabs, so it must be set before the button is added. The
    // first such button is remembered and kept out of the tab count.
    if (child->GetSkinBg() == kCloseSkin) {
        if (!close_button_.Get()) close_button_.Set(child);
        return;
    }
    child->SetSkinBg(kTabSkin);
    child->SetID(kTabId);
}

void TBTabLayout::OnChildRemove(TBWidget* child) {
    // Forgets the button as it leaves, so later lookups do not treat it as part of the bar.
    if (close_button_.Get() == child) close_button_.Set(nullptr);
}

TBButton* TBTabLayout::GetCloseButton() const { return TBSafeCast<TBButton>(close_button_.Get()); }

int TBTabLayout::GetNumTabs() const {
    int n = 0;
    for (TBWidget* c = GetFirstChild(); c; c = c->GetNext())
        if (c->IsOfType<TBButton>() && c != close_button_.Get()) ++n;
    return n;
}

TBWidget* TBTabLayout::GetTab(int index) const {
    int n = 0;
    for (TBWidget* c = GetFirstChild(); c; c = c->GetNext())
        if (c->IsOfType<TBButton>() && c != close_button_.Get() && n++ == index) return c;
    return nullptr;
}

int TBTabLayout::GetTabIndex(TBWidget* tab) const {
    int n = 0;
    for (TBWidget* c = GetFirstChild(); c; c = c->GetNext()) {
        if (!c->IsOfType<TBButton>() || c == close_button_.Get()) continue;
        // The ancestor test lets a click on something inside a tab button count as a click on that
        // tab.
        if (c == tab || c->IsAncestorOf(tab)) return n;
        ++n;
    }
    return -1;
}

TBTabContainer::TBTabContainer() : tab_layout_(new TBTabLayout()), content_root_(new TBWidget()) {
    AddChild(tab_layout_, WIDGET_Z_TOP, WIDGET_INVOKE_INFO_NO_CALLBACKS);
    AddChild(content_root_, WIDGET_Z_TOP, WIDGET_INVOKE_INFO_NO_CALLBACKS);
    SetSkinBg(TBID("TBTabContainer"), WIDGET_INVOKE_INFO_NO_CALLBACKS);
}

int TBTabContainer::GetNumPages() { return content_root_->GetNumChildren(); }

TBWidget* TBTabContainer::GetCurrentPageWidget() { return content_root_->GetChildFromIndex(current_); }

void TBTabContainer::SetValue(int index) {
    int pages = GetNumPages();
    if (index < 0) return;
    if (index >= pages) {
        // Layouts set the value before the pages exist: keep it for later.
        requested_ = index;
        return;
    }
    // An accepted index drops an older waiting one, which would otherwise be applied at the next
    // layout.
    requested_ = -1;
    if (index == current_) return;
    current_ = index;
    ApplyPages();
    dirty_ = true;
    TBWidgetEvent ev(EVENT_TYPE_CHANGED);
    InvokeEvent(ev);
}

PreferredSize TBTabContainer::OnCalculatePreferredSize(const SizeConstraints& sc) {
    PreferredSize bar = tab_layout_->GetPreferredSize(sc);
    PreferredSize ps;
    ps.pref_w = bar.pref_w;
    ps.min_w = bar.min_w;
    ps.pref_h = bar.pref_h;
    ps.min_h = bar.min_h;
    // Every page, shown or not, so that changing tabs never changes the
    // container's size; none is made narrower than it can be laid out in
    // (a scrolling page's grid with its scroll bar beside it).
    int page_w = 0, page_h = 0, page_min_w = 0;
    for (TBWidget* p = content_root_->GetFirstChild(); p; p = p->GetNext()) {
        PreferredSize pps = p->GetPreferredSize(sc);
        page_w = std::max(page_w, pps.pref_w);
        page_h = std::max(page_h, pps.pref_h);
        page_min_w = std::max(page_min_w, pps.min_w);
    }
    ps.pref_w = std::max(ps.pref_w, page_w);
    ps.min_w = std::max(ps.min_w, page_min_w);
    // The height is the bar plus the tallest page: a bar of 30 with pages of 200 and 300 asks for
    // 330. The minimum remains that of the bar, so pages can be squeezed.
    ps.pref_h += page_h;
    ps.min_h = bar.min_h;
    return ps;
}

// Brings page visibility and the tabs' selected state in line with current_. While current_ is
// negative, no page is shown and no tab is selected.
void TBTabContainer::ApplyPages() {
    int i = 0;
    for (TBWidget* p = content_root_->GetFirstChild(); p; p = p->GetNext(), ++i)
        p->SetVisibility(i == current_ ? WIDGET_VISIBILITY_VISIBLE : WIDGET_VISIBILITY_GONE);
    for (int t = 0; t < tab_layout_->GetNumTabs(); ++t) tab_layout_->GetTab(t)->SetState(WIDGET_STATE_SELECTED, t == current_);
}

void TBTabContainer::LayoutParts() {
    ApplyPages();
    // Cleared after ApplyPages, so an invalidation raised there does not cause another round,
    // while one raised by the layout below still does.
    dirty_ = false;
    TBRect pad = GetPaddingRect();
    // The bar gets no more than the available height, which keeps the page height from going
    // negative.
    int bar_h = std::min(pad.h, tab_layout_->GetPreferredSize(SizeConstraints(pad.w, pad.h)).pref_h);
    tab_layout_->SetRect(TBRect(pad.x, pad.y, pad.w, bar_h));
    tab_layout_->ValidateLayout();
    content_root_->SetRect(TBRect(pad.x, pad.y + bar_h, pad.w, pad.h - bar_h));
    for (TBWidget* p = content_root_->GetFirstChild(); p; p = p->GetNext()) {
        // Pages are placed relative to the content root, hence 0, 0. Hidden ones are laid out too,
        // so switching finds them sized.
        p->SetRect(TBRect(0, 0, pad.w, pad.h - bar_h));
        p->ValidateLayout();
    }
}

void TBTabContainer::OnResized(int, int) { LayoutParts(); }

void TBTabContainer::ValidateLayout() {
    // The waiting index is tried before the fallback to page 0, because SetValue(0) would clear
    // it.
    if (requested_ >= 0 && requested_ < GetNumPages()) SetValue(requested_);
    if (current_ < 0 && GetNumPages() > 0) SetValue(0);
    if (dirty_) LayoutParts();
}

void TBTabContainer::InvalidateLayout(INVALIDATE_LAYOUT il) {
    dirty_ = true;
    TBWidget::InvalidateLayout(il);
}

void TBTabContainer::OnProcess() { ValidateLayout(); }

bool TBTabContainer::OnEvent(const TBWidgetEvent& ev) {
    if (ev.type == EVENT_TYPE_CLICK && ev.target && tab_layout_->IsAncestorOf(ev.target)) {
        int index = tab_layout_->GetTabIndex(ev.target);
        // The close button has no tab index, so its click is left unhandled here for others to act
        // on.
        if (index >= 0) {
            SetValue(index);
            return true;
        }
    }
    return false;
}

void TBTabContainer::OnInflate(const INFLATE_INFO& info) {
    // Children of the "tabs" node are loaded into the bar, where OnChildAdded gives the buttons
    // their tab skin.
    if (TBNode* tabs = info.node->GetNode("tabs")) info.reader->LoadNodeTree(tab_layout_, tabs);
    TBWidget::OnInflate(info);
}

}  // namespace tb

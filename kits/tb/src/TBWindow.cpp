/*
 * Implements windows that hold on to focus, size themselves to their content and can close on
 * Escape, and a dimmer that covers its parent and consumes pointer, click and wheel events.
 * EnsureFocus tries the current focus, then the remembered widget, then a recursive search.
 * OnRemove uses it on the next window down, so focus moves on when a window goes away.
 */
#include "tb/TBWindow.h"

#include <algorithm>

namespace tb {

TBWindow::TBWindow() { SetSkinBg(TBID("TBWindow"), WIDGET_INVOKE_INFO_NO_CALLBACKS); }
TBWindow::~TBWindow() = default;

bool TBWindow::EnsureFocus() {
    if (focused_widget && IsAncestorOf(focused_widget)) return true;
    TBWidget* last = last_focus_.Get();
    if (last && IsAncestorOf(last) && last->SetFocus(WIDGET_FOCUS_REASON_UNKNOWN)) return true;
    return SetFocusRecursive(WIDGET_FOCUS_REASON_UNKNOWN);
}

TBRect TBWindow::GetResizeToFitContentRect(RESIZE_FIT fit) {
    PreferredSize ps = GetPreferredSize();
    int w = fit == RESIZE_FIT_MINIMAL ? ps.min_w : ps.pref_w;
    int h = fit == RESIZE_FIT_MINIMAL ? ps.min_h : ps.pref_h;
    // Grows but never shrinks: a width of 300 stays with a minimum of 200 and becomes 400 with a
    // minimum of 400. The parent's size caps the result afterwards, even below that minimum.
    if (fit == RESIZE_FIT_CURRENT_OR_NEEDED) {
        w = std::max(rect_.w, ps.min_w);
        h = std::max(rect_.h, ps.min_h);
    }
    if (TBWidget* p = GetParent()) {
        w = std::min(w, p->GetRect().w);
        h = std::min(h, p->GetRect().h);
    }
    return TBRect(rect_.x, rect_.y, w, h);
}

bool TBWindow::OnEvent(const TBWidgetEvent& ev) {
    if (ev.type == EVENT_TYPE_KEY_UP && ev.special_key == TB_KEY_ESC && close_on_escape_) {
        Close();
        return true;
    }
    return false;
}

void TBWindow::OnRemove() {
    // Focus goes back to the window now on top, to the widget it last had.
    if (!GetParent() || (focused_widget && !IsAncestorOf(focused_widget))) return;
    // The last child is on top, so walking backwards finds the topmost window that is visible and
    // not dying.
    for (TBWidget* w = GetParent()->GetLastChild(); w; w = w->GetPrev()) {
        if (w == this) continue;
        if (TBWindow* win = TBSafeCast<TBWindow>(w)) {
            if (!win->GetIsDying() && win->GetVisibility() == WIDGET_VISIBILITY_VISIBLE) {
                win->EnsureFocus();
                break;
            }
        }
    }
}

TBDimmer::TBDimmer() {
    SetSkinBg(TBID("TBDimmer"), WIDGET_INVOKE_INFO_NO_CALLBACKS);
    SetGravity(WIDGET_GRAVITY_ALL);
}

void TBDimmer::OnAdded() {
    if (TBWidget* p = GetParent()) SetRect(TBRect(0, 0, p->GetRect().w, p->GetRect().h));
}

bool TBDimmer::OnEvent(const TBWidgetEvent& ev) {
    return ev.type == EVENT_TYPE_CLICK || ev.IsPointerEvent() || ev.type == EVENT_TYPE_WHEEL;
}

}  // namespace tb

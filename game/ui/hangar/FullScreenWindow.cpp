/*
 * Remembers the last focused widget inside the screen through the global listener and returns the
 * focus to it when a window dies or the screen is shown while the focus lies elsewhere.
 */
#include "game/ui/hangar/FullScreenWindow.h"

#include "tb/TBWindow.h"

namespace zorva {

FullScreenWindow::FullScreenWindow() { tb::TBWidgetListener::AddGlobalListener(this); }

FullScreenWindow::~FullScreenWindow() {
    tb::TBWidgetListener::RemoveGlobalListener(this);
    rememberedFocus.Set(nullptr);
}

void FullScreenWindow::OnWidgetFocusChanged(tb::TBWidget* widget, bool focused) {
    if (focused && (widget == this || IsAncestorOf(widget))) rememberedFocus.Set(widget);
}

void FullScreenWindow::restoreFocus() {
    tb::TBWidget* remembered = rememberedFocus.Get();
    // The remembered widget may be gone or refuse the focus; then the first descendant that
    // accepts it is used.
    if (remembered != nullptr && remembered->SetFocus(tb::WIDGET_FOCUS_REASON_UNKNOWN)) return;
    SetFocusRecursive(tb::WIDGET_FOCUS_REASON_UNKNOWN);
}

bool FullScreenWindow::OnWidgetDying(tb::TBWidget* widget) {
    if (tb::TBSafeCast<tb::TBWindow>(widget) == nullptr) return false;
    const tb::TBWidget* focused = tb::TBWidget::focused_widget;
    // Focus already inside the screen is left alone.
    if (focused != nullptr && (focused == this || IsAncestorOf(focused))) return false;
    restoreFocus();
    return false;
}

void FullScreenWindow::onShow() {
    const tb::TBWidget* focused = tb::TBWidget::focused_widget;
    if (focused == nullptr || focused == this || IsAncestorOf(focused)) return;
    restoreFocus();
}

} // namespace zorva

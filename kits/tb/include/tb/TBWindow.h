#pragma once
#include "tb/TBWidget.h"

namespace tb {

// A top-level widget with its own focus memory. It closes (dies) on an
// Escape key-up unless that is switched off.
class TBWindow : public TBWidget {
public:
    TBOBJECT_SUBCLASS(TBWindow, TBWidget);

    enum RESIZE_FIT { RESIZE_FIT_PREFERRED, RESIZE_FIT_MINIMAL, RESIZE_FIT_CURRENT_OR_NEEDED };

    TBWindow();
    ~TBWindow() override;

    void Close() { Die(); }
    bool IsClosing() const { return GetIsDying(); }
    void SetCloseOnEscape(bool close) { close_on_escape_ = close; }
    bool GetCloseOnEscape() const { return close_on_escape_; }

    // Focuses the last focused widget inside, else the first focusable one.
    bool EnsureFocus();
    void SetLastFocus(TBWidget* widget) { last_focus_.Set(widget); }
    TBWidget* GetLastFocus() const { return last_focus_.Get(); }

    // The current position with the preferred (or minimal) size, limited to
    // the parent's size.
    TBRect GetResizeToFitContentRect(RESIZE_FIT fit = RESIZE_FIT_PREFERRED);
    void ResizeToFitContent(RESIZE_FIT fit = RESIZE_FIT_PREFERRED) { SetRect(GetResizeToFitContentRect(fit)); }

    bool OnEvent(const TBWidgetEvent& ev) override;
    void OnRemove() override;

private:
    bool close_on_escape_ = true;
    TBWidgetSafePointer last_focus_;
};

// A shade over the whole parent, put under a modal window.
class TBDimmer : public TBWidget {
public:
    TBOBJECT_SUBCLASS(TBDimmer, TBWidget);
    TBDimmer();
    void OnAdded() override;
    // Swallows pointer input so that nothing under the shade gets it.
    bool OnEvent(const TBWidgetEvent& ev) override;
};

}  // namespace tb

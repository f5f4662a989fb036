/*
 * Wraps a raw widget pointer together with links to other handles. Construction from a widget or
 * another handle, assignment and destruction go through Set(), so the target never changes behind
 * its back.
 */
#pragma once

namespace tb {

class TBWidget;

// Points at a widget until the widget is deleted, then at null.
class TBWidgetSafePointer {
public:
    TBWidgetSafePointer() = default;
    explicit TBWidgetSafePointer(TBWidget* widget) { Set(widget); }
    // Only the target is passed on: next_ and prev_ belong to the one handle that holds them.
    TBWidgetSafePointer(const TBWidgetSafePointer& o) { Set(o.widget_); }
    TBWidgetSafePointer& operator=(const TBWidgetSafePointer& o) { Set(o.widget_); return *this; }
    ~TBWidgetSafePointer() { Set(nullptr); }

    void Set(TBWidget* widget);
    TBWidget* Get() const { return widget_; }
    operator TBWidget*() const { return widget_; }
    TBWidget* operator->() const { return widget_; }

private:
    friend class TBWidget;
    TBWidget* widget_ = nullptr;
    TBWidgetSafePointer* next_ = nullptr;
    TBWidgetSafePointer* prev_ = nullptr;
};

}  // namespace tb

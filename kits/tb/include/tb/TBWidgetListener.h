#pragma once
#include <cstddef>
#include <exception>
#include <vector>

namespace tb {

class TBWidget;
class TBWidgetEvent;

// Hears about every widget of the process once added with
// AddGlobalListener. Listeners may add or remove listeners (themselves
// included) from inside a callback.
class TBWidgetListener {
public:
    virtual ~TBWidgetListener();

    // The widget is being deleted; it is already out of its parent.
    virtual void OnWidgetDelete(TBWidget* widget) { (void)widget; }
    // The widget is about to die. Returning true keeps it in the tree: the
    // listener then owns its removal (for instance after a fade-out).
    virtual bool OnWidgetDying(TBWidget* widget) { (void)widget; return false; }
    virtual void OnWidgetAdded(TBWidget* parent, TBWidget* child) { (void)parent; (void)child; }
    virtual void OnWidgetRemove(TBWidget* parent, TBWidget* child) { (void)parent; (void)child; }
    virtual void OnWidgetFocusChanged(TBWidget* widget, bool focused) { (void)widget; (void)focused; }
    // Sees every invoked event before its target; true consumes it.
    virtual bool OnWidgetInvokeEvent(TBWidget* widget, const TBWidgetEvent& ev) { (void)widget; (void)ev; return false; }

    static void AddGlobalListener(TBWidgetListener* listener);
    static void RemoveGlobalListener(TBWidgetListener* listener);

    // Used by the widget core. Every listener hears of a deletion or a
    // removal even when one before it fails; a removal then passes the
    // first failure on, a deletion (from a destructor) answers it.
    static std::exception_ptr InvokeWidgetDelete(TBWidget* widget);
    static bool InvokeWidgetDying(TBWidget* widget);
    static void InvokeWidgetAdded(TBWidget* parent, TBWidget* child);
    static void InvokeWidgetRemove(TBWidget* parent, TBWidget* child);
    static void InvokeWidgetFocusChanged(TBWidget* widget, bool focused);
    static bool InvokeWidgetInvokeEvent(TBWidget* widget, const TBWidgetEvent& ev);
};

}  // namespace tb

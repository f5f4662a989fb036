#include "tb/TBWidgetListener.h"

#include <algorithm>
#include <exception>

namespace tb {

namespace {

// Removal during iteration leaves a null slot, compacted once no iteration
// is running, so callbacks may add and remove listeners freely.
std::vector<TBWidgetListener*> g_listeners;
int g_iterating = 0;

struct IterationScope {
    IterationScope() { ++g_iterating; }
    ~IterationScope() {
        if (--g_iterating == 0)
            g_listeners.erase(std::remove(g_listeners.begin(), g_listeners.end(), nullptr), g_listeners.end());
    }
};

template <class F>
bool each(F f) {
    IterationScope scope;
    for (size_t i = 0; i < g_listeners.size(); ++i) {
        TBWidgetListener* l = g_listeners[i];
        if (l && f(l)) return true;
    }
    return false;
}

}  // namespace

TBWidgetListener::~TBWidgetListener() { RemoveGlobalListener(this); }

void TBWidgetListener::AddGlobalListener(TBWidgetListener* listener) {
    if (!listener || std::find(g_listeners.begin(), g_listeners.end(), listener) != g_listeners.end()) return;
    g_listeners.push_back(listener);
}

void TBWidgetListener::RemoveGlobalListener(TBWidgetListener* listener) {
    auto it = std::find(g_listeners.begin(), g_listeners.end(), listener);
    if (it == g_listeners.end()) return;
    if (g_iterating) *it = nullptr;
    else g_listeners.erase(it);
}

namespace {

// Every listener hears, even after one of them failed (out of memory): the
// others would keep pointing at a widget that is gone. The first failure is
// kept for the caller.
template <class F>
std::exception_ptr eachHears(F f) {
    std::exception_ptr failure;
    each([&](TBWidgetListener* l) {
        try {
            f(l);
        } catch (...) {
            if (!failure) failure = std::current_exception();
        }
        return false;
    });
    return failure;
}

}  // namespace

std::exception_ptr TBWidgetListener::InvokeWidgetDelete(TBWidget* w) {
    return eachHears([&](TBWidgetListener* l) { l->OnWidgetDelete(w); });
}

bool TBWidgetListener::InvokeWidgetDying(TBWidget* w) {
    bool handled = false;
    each([&](TBWidgetListener* l) { handled |= l->OnWidgetDying(w); return false; });
    return handled;
}

void TBWidgetListener::InvokeWidgetAdded(TBWidget* p, TBWidget* c) {
    each([&](TBWidgetListener* l) { l->OnWidgetAdded(p, c); return false; });
}

void TBWidgetListener::InvokeWidgetRemove(TBWidget* p, TBWidget* c) {
    if (std::exception_ptr failure = eachHears([&](TBWidgetListener* l) { l->OnWidgetRemove(p, c); }))
        std::rethrow_exception(failure);
}

void TBWidgetListener::InvokeWidgetFocusChanged(TBWidget* w, bool focused) {
    each([&](TBWidgetListener* l) { l->OnWidgetFocusChanged(w, focused); return false; });
}

bool TBWidgetListener::InvokeWidgetInvokeEvent(TBWidget* w, const TBWidgetEvent& ev) {
    return each([&](TBWidgetListener* l) { return l->OnWidgetInvokeEvent(w, ev); });
}

}  // namespace tb

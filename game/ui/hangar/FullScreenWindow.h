#pragma once

#include <functional>

#include "tb/TBWidget.h"
#include "tb/TBWidgetListener.h"
#include "tb/TBWidgetSafePointer.h"

namespace zorva {

// The base of every large screen the hangar and galaxy-map HUDs stack
// (HangarTopHudCommon). A plain widget, not a toolkit window: it remembers
// which of its own widgets had the focus last, so that game-pad and keyboard
// focus comes back to that control when a popup over it closes or when it
// becomes the top screen again. It listens to every widget of the GUI for
// its whole life. A subclass loads its layout into itself and fills it; its
// creator pushes it.
class FullScreenWindow : public tb::TBWidget, public tb::TBWidgetListener {
public:
    TBOBJECT_SUBCLASS(FullScreenWindow, tb::TBWidget);

    FullScreenWindow();
    ~FullScreenWindow() override;

    void OnWidgetFocusChanged(tb::TBWidget* widget, bool focused) override;
    // Any toolkit window dying while the focus is not inside this screen
    // gives the focus back here. Never keeps the dying widget.
    bool OnWidgetDying(tb::TBWidget* widget) override;
    // The stack made this the top screen: when something outside it holds
    // the focus, the focus comes back here; when nothing does, it stays so.
    virtual void onShow();
    // Just before the stack pops it.
    virtual void onHide() {}

    tb::TBWidget* getRememberedFocus() const { return rememberedFocus.Get(); }

    // What "buy coins" runs in a window this screen opens: the currency
    // store of the HUD that stacked it (set when it is pushed); empty
    // before.
    std::function<void()> openCurrencyStore;

private:
    void restoreFocus();

    tb::TBWidgetSafePointer rememberedFocus;
};

} // namespace zorva

#pragma once

#include "tb/TBWindow.h"

namespace zorva {

// The shade under a modal window: it covers the whole parent, swallows every
// click so nothing under it is reached, and closes its window on a click
// unless the window cleared close-on-click. The window owns it; one left
// without its window goes at the GUI's next update.
class Dimmer : public tb::TBDimmer {
public:
    TBOBJECT_SUBCLASS(Dimmer, tb::TBDimmer);

    explicit Dimmer(tb::TBWindow* owner);

    bool OnEvent(const tb::TBWidgetEvent& ev) override;
    void OnProcess() override;

    tb::TBWindow* getOwner() const { return static_cast<tb::TBWindow*>(m_owner.Get()); }

    bool closeOnClick = true;

private:
    tb::TBWidgetSafePointer m_owner;
};

} // namespace zorva

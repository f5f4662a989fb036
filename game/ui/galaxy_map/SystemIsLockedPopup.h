#pragma once

#include "engine/core/Id.h"
#include "tb/TBWindow.h"

namespace zorva {

// A full-screen notice over a locked solar system: its preview and which
// system's completion opens it ("LOCATION_LOCKED_DESCR" naming the first
// such system of the galaxy map's settings), or "COMING_SOON" when no
// system opens it. Any click closes it.
class SystemIsLockedPopup : public tb::TBWindow {
public:
    TBOBJECT_SUBCLASS(SystemIsLockedPopup, tb::TBWindow);

    // Adds itself to the GUI root over the whole screen and takes the focus.
    explicit SystemIsLockedPopup(grelt::Id system);

    // The first system of the galaxy map's settings whose unlocks list the
    // system; the empty Id when none does.
    static grelt::Id findUnlocker(grelt::Id system);

    bool OnEvent(const tb::TBWidgetEvent& ev) override;
};

} // namespace zorva

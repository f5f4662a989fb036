#pragma once

#include "engine/core/Id.h"
#include "game/ui/common/DefaultWindow.h"

namespace zorva {

class GalaxyMapHost;

// Asks whether to travel to an unlocked solar system, with its preview:
// "btn_travel" makes it the system the player is in, saves the game and
// starts the change into its view; "btn_cancel" (or the close button,
// Escape) changes nothing. Opens at once.
class TravelToSolarSystemWindow : public DefaultWindow {
public:
    TBOBJECT_SUBCLASS(TravelToSolarSystemWindow, DefaultWindow);

    TravelToSolarSystemWindow(GalaxyMapHost* scene, grelt::Id system);

    bool OnEvent(const tb::TBWidgetEvent& ev) override;

    grelt::Id getSystem() const { return m_systemId; }

private:
    GalaxyMapHost* m_scene;
    grelt::Id m_systemId;
};

} // namespace zorva

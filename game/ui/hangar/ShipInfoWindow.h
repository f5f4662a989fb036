#pragma once

#include <string>

#include "engine/core/Id.h"
#include "game/ui/common/DefaultWindow.h"

namespace zorva {

class PlayerShipDescription;

// A ship's parameters from its first to its last upgrade level, one row
// each, with its missile launcher and weapon slots. A ship missing from the
// catalog shows the bare window.
class ShipInfoWindow : public DefaultWindow {
public:
    TBOBJECT_SUBCLASS(ShipInfoWindow, DefaultWindow);

    // Opens at once over the GUI root; the toolkit deletes it.
    explicit ShipInfoWindow(grelt::Id ship);
    bool OnEvent(const tb::TBWidgetEvent& ev) override;

private:
    void fillParameters(grelt::Id ship, const PlayerShipDescription& description);
    static void addParameterRow(tb::TBWidget* list, const std::string& label, const std::string& value);
};

} // namespace zorva

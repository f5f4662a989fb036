#pragma once

#include "engine/core/Id.h"

namespace zorva {

// What the ships view asks of the hangar around it (the hangar's HUD, which
// stacks the view, implements it and hands itself over).
class ShipsViewHost {
public:
    virtual ~ShipsViewHost() = default;
    // The ship `step` places on in the browse order (-1: the previous one).
    virtual void browseShips(int step) = 0;
    // Only the ship stays visible.
    virtual void showShipPreview() = 0;
    // Back out of the preview, else close the view.
    virtual void closeShipsView() = 0;
    // The screens over the current ship.
    virtual void openShipUpgrade() = 0;
    virtual void openShipUniforms() = 0;
    // The crafting screen of a ship not owned.
    virtual void openShipCraft(grelt::Id ship) = 0;
};

} // namespace zorva

#pragma once

#include "engine/core/Id.h"
#include "game/ui/hangar/FullScreenWindow.h"

namespace zorva {

class PlayerShipDescription;

// The screen of a ship that is crafted rather than bought: its name, text
// and picture, a line per resource of its recipe with what the player
// holds, "btn_craft" (enabled only when everything is held) and, in the
// free-to-play edition, "btn_get_ship_now", which offers the ship for real
// money (ShipSpecialOfferPopup, PurchaseUniqueShipPopup). Crafting pays the
// recipe and gives the ship; the HUD pops the window on PlayerCraftedShip.
class CraftShipWindow : public FullScreenWindow {
public:
    TBOBJECT_SUBCLASS(CraftShipWindow, FullScreenWindow);

    explicit CraftShipWindow(grelt::Id ship);

    void refresh(const PlayerShipDescription* description);
    bool canCraft() const;
    // Crafts the ship from its recipe (Purchase::craftedShip).
    void craft();
    void buyShip();
    void onShow() override;
    bool OnEvent(const tb::TBWidgetEvent& ev) override;

    grelt::Id getShipId() const { return shipId; }

private:
    void openOffer(bool productsListed);

    grelt::Id shipId;
    bool m_reportedPicture = false;
};

} // namespace zorva

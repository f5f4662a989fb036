#pragma once

#include "engine/core/Id.h"
#include "game/ui/hangar/FullScreenWindow.h"

namespace zorva {

class GameState;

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
    // Crafts the ship from its recipe as one purchase (Purchase::recipe).
    void craft();
    void grantShip(bool bought);
    // Gives the ship to the player: owned, current, equipment refitted,
    // saved, its achievement, the new-ship marks, PlayerCraftedShip. The
    // real-money offers call it also when this window has gone meanwhile.
    static void grantShipTo(grelt::Id ship, bool bought);
    void buyShip();
    void onShow() override;
    bool OnEvent(const tb::TBWidgetEvent& ev) override;

    grelt::Id getShipId() const { return shipId; }

private:
    // The ship owned, current, refitted, with the new-ship marks.
    static void giveShip(GameState& state, grelt::Id ship, bool bought);
    static void unlockCraftAchievement(grelt::Id ship);
    void openOffer(bool productsListed);

    grelt::Id shipId;
    bool m_reportedPicture = false;
};

} // namespace zorva

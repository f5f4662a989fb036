#pragma once

#include "engine/core/Id.h"
#include "game/online/IAPHelpers.h"
#include "game/state/Reward.h"
#include "tb/TBWidgetSafePointer.h"
#include "tb/TBWindow.h"

namespace zorva {

class CraftShipWindow;

// What the two real-money ship offers share: a full-screen window of its
// own layout for a store product, "btn_later" to close it and "btn_buy" to
// buy. The spinner shows only for a purchase that will answer (the product
// is listed and the store is idle); otherwise the store error popup says so.
// A game that could not be saved with what the offer gives is told so
// ("GAME_SAVE_FAILED") before the store is asked for any money. A failure
// shows "INAPP_PURCHASE_ERROR" and keeps the offer open for another try; a
// cancel shows nothing. A success grants the derived offer's gift as one
// transaction (Reward::paidShipOffer), even when the offer or the crafting
// window went meanwhile, and closes the offer.
class ShipOfferPopup : public tb::TBWindow {
public:
    TBOBJECT_SUBCLASS(ShipOfferPopup, tb::TBWindow);

    // The ship's picture in the offers; empty for a ship without one.
    static const char* artworkFor(grelt::Id ship);

    const IAPHelpers::ProductInfo& getProduct() const { return product; }

protected:
    ShipOfferPopup(const IAPHelpers::ProductInfo& offered, grelt::Id ship, CraftShipWindow* craftWindow,
                   const char* layout);
    // A click on "btn_later" or "btn_buy"; false for anything else.
    bool handleClick(const tb::TBWidgetEvent& ev);

    grelt::Id shipId;
    tb::TBWidgetSafePointer craftWindow;
    IAPHelpers::ProductInfo product;

private:
    void buy();
    // What the offer gives for the ship.
    virtual ShipOfferGift gift() const = 0;
};

} // namespace zorva

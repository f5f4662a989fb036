#pragma once

#include "game/ui/hangar/ShipOfferPopup.h"

namespace zorva {

// Every real-money ship after the first ("blueprint_02"): the ship with
// 10,000 soft currency.
class PurchaseUniqueShipPopup : public ShipOfferPopup {
public:
    TBOBJECT_SUBCLASS(PurchaseUniqueShipPopup, ShipOfferPopup);
    static constexpr std::int64_t kSoftBonus = 10000;

    // Shows at once, over the GUI root; the toolkit deletes it.
    PurchaseUniqueShipPopup(const IAPHelpers::ProductInfo& product, grelt::Id ship, CraftShipWindow* craftWindow);
    bool OnEvent(const tb::TBWidgetEvent& ev) override;

private:
    ShipOfferGift gift() const override { return {shipId, kSoftBonus, grelt::Id(), false}; }
};

} // namespace zorva

#pragma once

#include "game/ui/hangar/ShipOfferPopup.h"

namespace zorva {

// The first real-money ship ("blueprint_01"): the ship with 10,000 soft
// currency and a "missile_launcher_swarm_1". Buying it marks the player as
// having bought an exclusive ship, so later offers are the unique-ship one.
class ShipSpecialOfferPopup : public ShipOfferPopup {
public:
    TBOBJECT_SUBCLASS(ShipSpecialOfferPopup, ShipOfferPopup);
    static constexpr std::int64_t kSoftBonus = 10000;
    static constexpr const char* kItemBonus = "missile_launcher_swarm_1";

    // Shows at once, over the GUI root; the toolkit deletes it.
    ShipSpecialOfferPopup(const IAPHelpers::ProductInfo& product, grelt::Id ship, CraftShipWindow* craftWindow);
    bool OnEvent(const tb::TBWidgetEvent& ev) override;

private:
    ShipOfferGift gift() const override { return {shipId, kSoftBonus, grelt::Id(kItemBonus), true}; }
};

} // namespace zorva

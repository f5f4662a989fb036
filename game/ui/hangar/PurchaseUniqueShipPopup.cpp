/*
 * Puts the ship's artwork, the product's price and the soft currency bonus into the offer layout,
 * and hands every event to the inherited click handling.
 */
#include "game/ui/hangar/PurchaseUniqueShipPopup.h"

#include "game/database/LanguageText.h"
#include "game/ui/common/UiServices.h"
#include "tb/TBImageWidget.h"

namespace zorva {

PurchaseUniqueShipPopup::PurchaseUniqueShipPopup(const IAPHelpers::ProductInfo& offered, grelt::Id ship,
                                                 CraftShipWindow* window)
    : ShipOfferPopup(offered, ship, window, "data/gui/hangar/purchase_unique_ship.tb.txt") {
    if (auto* image = GetWidgetByIDAndType<tb::TBImageWidget>(tb::TBID("img_ship"))) image->SetImage(artworkFor(ship));
    // The price comes from the inherited product, already formatted as text; a layout without one
    // of these widgets simply goes without it.
    if (tb::TBWidget* buy = GetWidgetByID(tb::TBID("btn_buy"))) buy->SetText(product.price.c_str());
    if (tb::TBWidget* bonus = GetWidgetByID(tb::TBID("txt_bonus"))) bonus->SetText(formatThousands(kSoftBonus).c_str());
}

bool PurchaseUniqueShipPopup::OnEvent(const tb::TBWidgetEvent& ev) { return handleClick(ev); }

} // namespace zorva

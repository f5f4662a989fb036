/*
 * Fills the special offer's layout with the store's price, the ship's picture and name, the soft
 * currency bonus and the bonus item. The base class has already loaded the layout and copied the
 * product when this constructor's body runs, so widgets can be looked up at once. Clicks go to the
 * base's handleClick, which buys or closes.
 */
#include "game/ui/hangar/ShipSpecialOfferPopup.h"

#include "game/database/GameDatabase.h"
#include "game/database/GoodsCatalog.h"
#include "game/database/LanguageText.h"
#include "game/ui/common/UiHelpers.h"
#include "game/ui/common/UiServices.h"
#include "tb/TBImageWidget.h"

namespace zorva {

namespace {
// Null when the database, the catalog or the item itself is missing; the constructor then leaves
// the item's picture and name as the layout has them.
const ShopItemInfo* bonusItem() {
    const GameDatabase* database = ui::database();
    const GoodsCatalog* goods = database != nullptr ? database->getGoodsCatalog() : nullptr;
    return goods != nullptr ? goods->find(grelt::Id(ShipSpecialOfferPopup::kItemBonus)) : nullptr;
}
} // namespace

ShipSpecialOfferPopup::ShipSpecialOfferPopup(const IAPHelpers::ProductInfo& offered, grelt::Id ship,
                                             CraftShipWindow* window)
    : ShipOfferPopup(offered, ship, window, "data/gui/hangar/special_offer_ship.tb.txt") {
    if (tb::TBWidget* buy = GetWidgetByID(tb::TBID("btn_buy"))) buy->SetText(product.price.c_str());
    // For a ship without artwork this passes an empty path.
    if (auto* image = GetWidgetByIDAndType<tb::TBImageWidget>(tb::TBID("img_ship"))) image->SetImage(artworkFor(ship));
    if (tb::TBWidget* soft = GetWidgetByID(tb::TBID("txt_soft_bonus"))) {
        soft->SetText(utils::creditsText(kSoftBonus).c_str());
    }
    if (const ShopItemInfo* item = bonusItem()) {
        if (auto* image = GetWidgetByIDAndType<tb::TBImageWidget>(tb::TBID("img_item_bonus"))) {
            image->SetImage(item->getIconTexturePath().c_str());
        }
        if (tb::TBWidget* name = GetWidgetByID(tb::TBID("txt_item_bonus"))) name->SetText(item->getName().c_str());
    }
    if (tb::TBWidget* name = GetWidgetByID(tb::TBID("txt_ship_id"))) name->SetText(translate(ship.getId()).c_str());
}

bool ShipSpecialOfferPopup::OnEvent(const tb::TBWidgetEvent& ev) {
    return handleClick(ev) || tb::TBWindow::OnEvent(ev);
}

} // namespace zorva

/*
 * Shows one weapon with its icon, name and selling price, and sells it through Sale::weapon. The
 * popup works on its own copy of the weapon, so display and sale do not depend on the inventory's
 * object staying alive. A completed sale refreshes the inventory screen.
 */
#include "game/ui/hangar/SellUniqueItemPopup.h"

#include "game/database/GoodsCatalog.h"
#include "game/state/GameState.h"
#include "game/state/Sale.h"
#include "game/ui/common/CurrencyDisplay.h"
#include "game/ui/common/UiHelpers.h"
#include "game/ui/common/UiServices.h"
#include "game/ui/hangar/InventoryScreen.h"
#include "tb/TBImageWidget.h"

namespace zorva {

SellUniqueItemPopup::SellUniqueItemPopup(const UniquePlayerItem& weapon, InventoryScreen* owner)
    : item(weapon), screen(owner) {
    loadLayout("data/gui/hangar/sell_item_dialog_unique.tb.txt");
    const ShopItemInfo* goods = item.getGoods();
    if (auto* image = GetWidgetByIDAndType<tb::TBImageWidget>(tb::TBID("img_preview"))) {
        // Goods that are not found leave the picture and name empty, but the price is still shown.
        image->SetImage(goods != nullptr ? goods->getIconTexturePath().c_str() : "");
    }
    if (tb::TBWidget* name = GetWidgetByID(tb::TBID("txt_item_name"))) {
        name->SetText(goods != nullptr ? goods->getName().c_str() : "");
    }
    showCurrencyAmount(GetWidgetByID(tb::TBID("txt_price")), GetWidgetByID(tb::TBID("icon_price")), item.getSellPrice());
    show();
}

void SellUniqueItemPopup::sell() {
    GameState* state = ui::gameState();
    const TransactionOutcome outcome = state != nullptr ? Sale::weapon(*state, item) : TransactionOutcome::NotOffered;
    utils::tellIfNotSaved(outcome);
    if (outcome != TransactionOutcome::Done) return;
    // The safe pointer gives null if the screen has gone since the popup opened.
    if (auto* owner = tb::TBSafeCast<InventoryScreen>(screen.Get())) owner->refreshAll();
}

bool SellUniqueItemPopup::OnEvent(const tb::TBWidgetEvent& ev) {
    // A dying popup takes no more clicks, so the sale is not tried again.
    if (ev.type == tb::EVENT_TYPE_CLICK && ev.target != nullptr && !GetIsDying()) {
        const tb::TBID id = ev.target->GetID();
        if (id == tb::TBID("btn_sell")) {
            sell();
            Close();
        } else if (id == tb::TBID("btn_cancel")) {
            Close();
        }
    }
    return DefaultWindow::OnEvent(ev);
}

} // namespace zorva

#include "game/ui/hangar/SellUniqueItemPopup.h"

#include <algorithm>

#include "game/app/GameFlow.h"
#include "game/app/GameServices.h"
#include "game/database/GoodsCatalog.h"
#include "game/state/GameState.h"
#include "game/state/PlayerInventory.h"
#include "game/ui/common/CurrencyDisplay.h"
#include "game/ui/common/UiServices.h"
#include "game/ui/hangar/InventoryScreen.h"
#include "tb/TBImageWidget.h"

namespace zorva {

SellUniqueItemPopup::SellUniqueItemPopup(const UniquePlayerItem& weapon, InventoryScreen* owner)
    : item(weapon), screen(owner) {
    loadLayout("data/gui/hangar/sell_item_dialog_unique.tb.txt");
    const ShopItemInfo* goods = item.getGoods();
    if (auto* image = GetWidgetByIDAndType<tb::TBImageWidget>(tb::TBID("img_preview"))) {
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
    PlayerInventory* owned = state != nullptr ? state->m_playerInventory.get() : nullptr;
    if (owned == nullptr) return;
    auto& items = owned->m_uniqueItems;
    const auto held = [this](const UniquePlayerItem& i) { return i.m_id == item.m_id; };
    if (std::none_of(items.begin(), items.end(), held)) return;
    // The owned entry is what is sold (its level may differ from the copy).
    const UniquePlayerItem sold = *std::find_if(items.begin(), items.end(), held);
    owned->removeUniqueItem(sold);
    state->addCurrency(sold.getSellPrice());
    if (GameFlow* flow = services().flow) flow->saveGame();
    if (auto* owner = tb::TBSafeCast<InventoryScreen>(screen.Get())) owner->refreshAll();
}

bool SellUniqueItemPopup::OnEvent(const tb::TBWidgetEvent& ev) {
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

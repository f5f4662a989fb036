/*
 * Lets the player choose how many units of a stack to sell and sells them through Sale::goods. The
 * slider holds the choice: the buttons only move it, and its change event leads to updateTexts,
 * which derives the count and the price. sell uses that same count, so the amount sold is the
 * amount last shown.
 */
#include "game/ui/hangar/SellMiscItemPopup.h"

#include <algorithm>
#include <string>

#include "game/database/LanguageText.h"
#include "game/state/GameState.h"
#include "game/state/ItemPrices.h"
#include "game/state/Sale.h"
#include "game/ui/common/CurrencyDisplay.h"
#include "game/ui/common/UiHelpers.h"
#include "game/ui/common/UiServices.h"
#include "game/ui/hangar/InventoryScreen.h"
#include "tb/TBSlider.h"

namespace zorva {

// Fewer than one unit is treated as one, which keeps the slider's range valid. With a single unit
// there is nothing to choose: the count gives up its place, while the hidden slider keeps its own.
SellMiscItemPopup::SellMiscItemPopup(grelt::Id goods, int units, InventoryScreen* owner)
    : maxCount(std::max(units, 1)), screen(owner), goodsId(goods) {
    loadLayout("data/gui/hangar/sell_item_dialog.tb.txt");
    slider = GetWidgetByIDAndType<tb::TBSlider>(tb::TBID("slider"));
    minusButton = GetWidgetByID(tb::TBID("btn_minus"));
    plusButton = GetWidgetByID(tb::TBID("btn_plus"));
    priceText = GetWidgetByID(tb::TBID("txt_price"));
    priceIcon = GetWidgetByID(tb::TBID("icon_price"));
    countText = GetWidgetByID(tb::TBID("txt_selling_descr"));
    headerText = GetWidgetByID(tb::TBID("txt_header"));
    if (slider != nullptr) {
        slider->SetLimits(1, maxCount);
        slider->SetValue(maxCount);
    }
    if (maxCount == 1) {
        if (countText != nullptr) countText->SetVisibility(tb::WIDGET_VISIBILITY_GONE);
        if (tb::TBWidget* container = GetWidgetByID(tb::TBID("slider_container"))) {
            container->SetVisibility(tb::WIDGET_VISIBILITY_INVISIBLE);
        }
    }
    updateTexts();
    show();
}

void SellMiscItemPopup::updateTexts() {
    // Without a slider all units are sold.
    count = slider != nullptr ? std::clamp(slider->GetValue(), 1, maxCount) : maxCount;
    if (headerText != nullptr) {
        const std::string header =
            formatText(translate(tb::TBID("SELL_ITEM")), {"<color #d5a060>" + translate(goodsId.getId()) + "</color>"});
        headerText->SetText(header.c_str());
    }
    if (countText != nullptr) countText->SetText(formatThousands(count).c_str());
    showCurrencyAmount(priceText, priceIcon, getStackItemSellPrice(goodsId, count));
}

void SellMiscItemPopup::sell() {
    GameState* state = ui::gameState();
    const TransactionOutcome outcome = state != nullptr ? Sale::goods(*state, goodsId, count) : TransactionOutcome::NotOffered;
    utils::tellIfNotSaved(outcome);
    if (outcome != TransactionOutcome::Done) return;
    // The inventory may have closed in the meantime; the safe pointer then gives null and the
    // refresh is skipped.
    if (auto* owner = tb::TBSafeCast<InventoryScreen>(screen.Get())) owner->refreshAll();
}

bool SellMiscItemPopup::OnEvent(const tb::TBWidgetEvent& ev) {
    // A closed popup can still receive events while it is dying; a second click must not sell
    // again.
    if (GetIsDying()) return DefaultWindow::OnEvent(ev);
    if (ev.type == tb::EVENT_TYPE_CLICK && ev.target != nullptr) {
        const tb::TBID id = ev.target->GetID();
        if (id == tb::TBID("btn_sell")) {
            sell();
            Close();
            return true;
        }
        if ((ev.target == minusButton || ev.target == plusButton) && ev.target != nullptr && slider != nullptr) {
            // The slider keeps to its limits: at 1, another minus leaves 1.
            slider->SetValue(slider->GetValue() + (ev.target == minusButton ? -1 : 1));
            return true;
        }
    }
    if (ev.type == tb::EVENT_TYPE_CHANGED && ev.target == slider && slider != nullptr) {
        updateTexts();
        return true;
    }
    return DefaultWindow::OnEvent(ev);
}

} // namespace zorva

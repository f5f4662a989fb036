/*
 * Builds the not-enough-money window from a price and handles clicks on its two buttons. Outside
 * free-to-play the constructor replaces the "txt_need" text and takes the cancel button out of the
 * layout, so "btn_buy_coins" is left as a plain close button.
 */
#include "game/ui/common/NotEnoughMoneyWindow.h"

#include <utility>

#include "game/database/LanguageText.h"
#include "game/online/PlatformServices.h"
#include "game/ui/common/CurrencyDisplay.h"
#include "game/ui/common/UiServices.h"

namespace zorva {

NotEnoughMoneyWindow::NotEnoughMoneyWindow(const GameCurrency& price, std::function<void()> buyCoins)
    : m_price(price), m_buyCoins(std::move(buyCoins)) {
    loadLayout("data/gui/hangar/not_enough_money.tb.txt");
    showMissingCurrency(GetWidgetByID(tb::TBID("txt_price")), GetWidgetByID(tb::TBID("icon_price")), m_price);
    if (!platform::isF2P()) {
        if (tb::TBWidget* need = GetWidgetByID(tb::TBID("txt_need"))) {
            need->SetText(translate(tb::TBID("YOU_STILL_NEED")).c_str());
        }
        if (tb::TBWidget* cancel = GetWidgetByID(tb::TBID("btn_cancel"))) {
            cancel->SetVisibility(tb::WIDGET_VISIBILITY_GONE);
        }
    }
    show();
}

bool NotEnoughMoneyWindow::OnEvent(const tb::TBWidgetEvent& ev) {
    if (ev.type == tb::EVENT_TYPE_CLICK && ev.target != nullptr && !GetIsDying()) {
        if (ev.target->GetID() == tb::TBID("btn_cancel")) {
            Close();
            return true;
        }
        if (ev.target->GetID() == tb::TBID("btn_buy_coins")) {
            // An empty callback is skipped and the window closes either way. The callback runs
            // before Close(), while the window is still open.
            if (platform::isF2P() && m_buyCoins) m_buyCoins();
            Close();
            return true;
        }
    }
    return DefaultWindow::OnEvent(ev);
}

} // namespace zorva

/*
 * Shows a ship's worth and, on confirmation, sells the ship through Sale::ship. The price on
 * display is computed once on opening; the sale is given only the ship's Id, not that price. After
 * a completed sale the event is logged and onSold tells the opener, and the dialog closes whatever
 * the outcome.
 */
#include "game/ui/hangar/SellShipDialog.h"

#include "game/database/GameDatabase.h"
#include "game/database/PlayerShipDescription.h"
#include "game/online/ServerAccessor.h"
#include "game/state/GameState.h"
#include "game/state/Sale.h"
#include "game/ui/common/CurrencyDisplay.h"
#include "game/ui/common/UiHelpers.h"
#include "game/ui/common/UiServices.h"

namespace zorva {

// Without a game state the worth is 0 in soft currency.
GameCurrency SellShipDialog::computeSalePrice(grelt::Id ship) {
    const GameState* state = ui::gameState();
    return state != nullptr ? Sale::shipWorth(*state, ship) : MakeCurrency(0, CurrencyKind::SOFT);
}

SellShipDialog::SellShipDialog(grelt::Id ship) : shipId(ship) {
    loadLayout("data/gui/hangar/sell_ship.tb.txt");
    salePrice = computeSalePrice(ship);
    showCurrencyAmount(GetWidgetByID(tb::TBID("txt_price")), GetWidgetByID(tb::TBID("icon_price")), salePrice);
    show();
}

void SellShipDialog::sell() {
    GameState* state = ui::gameState();
    const TransactionOutcome outcome = state != nullptr ? Sale::ship(*state, shipId) : TransactionOutcome::NotOffered;
    utils::tellIfNotSaved(outcome);
    if (outcome != TransactionOutcome::Done) return;
    const GameDatabase* database = ui::database();
    const PlayerShipDescription* description = database != nullptr ? database->getPlayerShip(shipId) : nullptr;
    logAnalyticsEvent("sell_ship", {{"id", description != nullptr ? description->m_idText : std::string()}});
    // onSold is optional, and calling an empty std::function throws.
    if (onSold) onSold();
}

bool SellShipDialog::OnEvent(const tb::TBWidgetEvent& ev) {
    // Ignores clicks while the dialog is dying, so that a double click does not sell twice.
    if (ev.type == tb::EVENT_TYPE_CLICK && ev.target != nullptr && !GetIsDying()) {
        const tb::TBID id = ev.target->GetID();
        if (id == tb::TBID("btn_sell")) {
            sell();
            Close();
            return true;
        }
        if (id == tb::TBID("btn_cancel")) {
            Close();
            return true;
        }
    }
    return DefaultWindow::OnEvent(ev);
}

} // namespace zorva

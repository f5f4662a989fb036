/*
 * Shows a ship's price and, on confirmation, hands the purchase to Purchase::ship and turns its
 * outcome into what the player sees. The dialog keeps just the ship's id and looks the record up
 * again when confirming, so no pointer into the database is held between opening and the click.
 */
#include "game/ui/hangar/BuyShipDialog.h"

#include "game/app/Events.h"
#include "game/app/GameFlow.h"
#include "game/database/GameDatabase.h"
#include "game/database/PlayerShipDescription.h"
#include "game/online/ServerAccessor.h"
#include "game/state/GameState.h"
#include "game/state/PlayerInventory.h"
#include "game/state/Purchase.h"
#include "game/ui/common/UiHelpers.h"
#include "game/ui/common/CurrencyDisplay.h"
#include "game/ui/common/NotEnoughMoneyWindow.h"
#include "game/ui/common/UiServices.h"

namespace zorva {

BuyShipDialog::BuyShipDialog(grelt::Id ship) : shipId(ship) {
    loadLayout("data/gui/hangar/buy_ship_confirm.tb.txt");
    const GameDatabase* database = ui::database();
    if (const PlayerShipDescription* description = database != nullptr ? database->getPlayerShip(ship) : nullptr) {
        showCurrencyAmount(GetWidgetByID(tb::TBID("txt_price")), GetWidgetByID(tb::TBID("icon_price")),
                           description->m_price);
    }
    show();
}

// Does nothing without a game state or a record for the ship. onBuyCoins is read here, so the
// opener has to set it before the player confirms.
void BuyShipDialog::confirm() {
    GameState* state = ui::gameState();
    const GameDatabase* database = ui::database();
    const PlayerShipDescription* description = database != nullptr ? database->getPlayerShip(shipId) : nullptr;
    if (state == nullptr || description == nullptr) return;
    switch (Purchase::ship(*state, shipId)) {
    case TransactionOutcome::Done:
        // Logged for a completed purchase alone, so refused or unsaved attempts do not count as
        // sales.
        logAnalyticsEvent("buy_ship", {{"id", description->m_idText}});
        break;
    case TransactionOutcome::NotAffordable:
        new NotEnoughMoneyWindow(description->m_price, onBuyCoins);
        break;
    case TransactionOutcome::NotSaved:
        utils::tellIfNotSaved(TransactionOutcome::NotSaved);
        break;
    // Nothing is reported for a ship that is not on offer; the dialog just closes.
    case TransactionOutcome::NotOffered:
        break;
    }
}

bool BuyShipDialog::OnEvent(const tb::TBWidgetEvent& ev) {
    if (ev.type == tb::EVENT_TYPE_CLICK && ev.target != nullptr && !GetIsDying()) {
        const tb::TBID id = ev.target->GetID();
        if (id == tb::TBID("btn_buy_confirm")) {
            confirm();
            // Closes whatever the outcome, so trying again after a shortfall means opening the
            // dialog anew.
            Close();
            return true;
        }
        if (id == tb::TBID("btn_cancel") || id == tb::TBID("btn_ok")) {
            Close();
            return true;
        }
    }
    return DefaultWindow::OnEvent(ev);
}

} // namespace zorva

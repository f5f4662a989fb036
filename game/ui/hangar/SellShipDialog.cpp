#include "game/ui/hangar/SellShipDialog.h"

#include <algorithm>

#include "game/app/GameFlow.h"
#include "game/database/GameDatabase.h"
#include "game/database/PlayerShipDescription.h"
#include "game/online/ServerAccessor.h"
#include "game/state/GameState.h"
#include "game/state/ItemPrices.h"
#include "game/state/SerializationUtils.h"
#include "game/state/ShipUpgradeState.h"
#include "game/ui/common/CurrencyDisplay.h"
#include "game/ui/common/UiServices.h"

namespace zorva {

GameCurrency SellShipDialog::computeSalePrice(grelt::Id ship) {
    const GameDatabase* database = ui::database();
    const GameState* state = ui::gameState();
    const PlayerShipDescription* description = database != nullptr ? database->getPlayerShip(ship) : nullptr;
    std::int64_t worth = description != nullptr ? sellShare(description->m_price, 0.5f) : 0;
    const ShipUpgradeState* upgrades = state != nullptr ? state->getShipUpgradeState(ship) : nullptr;
    if (upgrades != nullptr) {
        for (int kind = 0; kind < ShipUpgradeState::kKindCount; ++kind) {
            const auto upgrade = static_cast<ShipUpgrade>(kind);
            // Only the steps the ship's table has are priced, as a weapon's
            // sale counts only its levels: a level beyond them was never paid.
            const std::int32_t level = std::min(upgrades->getUpgradeLevel(upgrade), upgrades->getMaxLevel(upgrade));
            for (std::int32_t step = 2; step <= level; ++step) {
                worth = utils::addSaturated(worth, sellShare(GetShipUpgradePrice(*upgrades, upgrade, step), 0.5f));
            }
        }
    }
    if (state != nullptr && state->getShipSkin(ship) != 0) worth += kUniformWorth;
    return MakeCurrency(worth, CurrencyKind::SOFT);
}

SellShipDialog::SellShipDialog(grelt::Id ship) : shipId(ship) {
    loadLayout("data/gui/hangar/sell_ship.tb.txt");
    salePrice = computeSalePrice(ship);
    showCurrencyAmount(GetWidgetByID(tb::TBID("txt_price")), GetWidgetByID(tb::TBID("icon_price")), salePrice);
    show();
}

void SellShipDialog::sell() {
    GameState* state = ui::gameState();
    const GameDatabase* database = ui::database();
    const PlayerShipDescription* description = database != nullptr ? database->getPlayerShip(shipId) : nullptr;
    // A ship the player could not buy again is never sold, whoever opened
    // the dialog.
    if (state == nullptr || description == nullptr || !description->isSellable() || !state->hasShip(shipId) ||
        state->getPlayerShip() == shipId) {
        return;
    }
    state->removeShip(shipId);
    if (state->hasShip(shipId)) return;
    logAnalyticsEvent("sell_ship", {{"id", description->m_idText}});
    state->addCurrency(salePrice);
    if (GameFlow* flow = services().flow) flow->saveGame();
    if (onSold) onSold();
}

bool SellShipDialog::OnEvent(const tb::TBWidgetEvent& ev) {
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

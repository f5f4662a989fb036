/*
 * Sells a ship's uniform for a recipe of goods. The constructor copies the recipe and bonuses out
 * of the ship's description, so the window does not go back to the database for them; refresh then
 * redraws the lines, the purchase button and the bonus rows from those copies and the player's
 * current holdings. It runs again in onShow, because holdings may have changed while another
 * screen was on top. A click on the button leads to purchase, which leaves the payment to
 * Purchase::uniform.
 */
#include "game/ui/hangar/ShipUniformsWindow.h"

#include <string>

#include "game/app/Events.h"
#include "game/app/GameFlow.h"
#include "game/database/GameDatabase.h"
#include "game/database/LanguageText.h"
#include "game/database/PlayerShipDescription.h"
#include "game/state/GameState.h"
#include "game/state/Purchase.h"
#include "game/ui/common/UiHelpers.h"
#include "game/ui/common/UiServices.h"
#include "game/ui/hangar/ShipRecipe.h"

namespace zorva {

ShipUniformsWindow::ShipUniformsWindow(grelt::Id ship, int skin) : shipId(ship), skinNumber(skin) {
    ui::loadLayout(this, "data/gui/hangar/choose_uniform_window.tb.txt");
    const GameDatabase* database = ui::database();
    if (const PlayerShipDescription* description = database != nullptr ? database->getPlayerShip(ship) : nullptr) {
        recipe = description->getSkinRecipe(skin);
        shieldsBonus = description->m_pirateBuffShields;
        accelerationBonus = description->m_pirateBuffAccelerationThrust;
        cargoBonus = description->m_pirateBuffCargo;
    }
    // Done here and not in refresh, so that one window reports a faulty recipe once and not at
    // each redraw.
    ShipRecipe(recipe).reportUnknownGoods("ShipUniformsWindow");
    refresh();
}

void ShipUniformsWindow::refresh() {
    const ShipRecipe lines(recipe);
    lines.fillLines(GetWidgetByID(tb::TBID("layout_1")));
    if (tb::TBWidget* button = GetWidgetByID(tb::TBID("btn_purchase"))) {
        button->SetState(tb::WIDGET_STATE_DISABLED, !lines.isCovered());
    }
    const struct {
        int value;
        const char* layout;
        const char* text;
    } bonuses[] = {
        {shieldsBonus, "layout_buff_shields", "txt_buff_shields"},
        {accelerationBonus, "layout_buff_accel", "txt_buff_accel"},
        {cargoBonus, "layout_buff_cargo", "txt_buff_cargo"},
    };
    // A bonus of 0 or less takes its row out of the layout, and its text is left alone; a bonus of
    // 1 or more shows the row with the amount after a plus sign.
    for (const auto& bonus : bonuses) {
        tb::TBWidget* layout = GetWidgetByID(tb::TBID(bonus.layout));
        if (layout != nullptr) {
            layout->SetVisibility(bonus.value > 0 ? tb::WIDGET_VISIBILITY_VISIBLE : tb::WIDGET_VISIBILITY_GONE);
        }
        if (tb::TBWidget* line = GetWidgetByID(tb::TBID(bonus.text)); line != nullptr && bonus.value > 0) {
            line->SetText(("+ " + formatThousands(bonus.value)).c_str());
        }
    }
}

// Counts the holdings afresh, so the answer can differ from the button's state, which dates from
// the last refresh.
bool ShipUniformsWindow::canPurchase() const { return ShipRecipe(recipe).isCovered(); }

void ShipUniformsWindow::purchase() {
    GameState* state = ui::gameState();
    if (state == nullptr) return;
    // onPurchased may close this window: what it needs is copied.
    const std::function<void()> purchased = onPurchased;
    const TransactionOutcome outcome = Purchase::uniform(*state, shipId, skinNumber);
    utils::tellIfNotSaved(outcome);
    // No member is touched from here on, since the callback may have deleted the window. Any
    // outcome but Done leaves the window open and the callback unrun.
    if (outcome == TransactionOutcome::Done && purchased) purchased();
}

void ShipUniformsWindow::focusPurchaseButton() {
    tb::TBWidget* button = GetWidgetByID(tb::TBID("btn_purchase"));
    // A disabled button is passed over, so the focus stays where it was when the recipe is not
    // covered.
    if (button == nullptr || button->GetState(tb::WIDGET_STATE_DISABLED)) return;
    if (button->SetFocus(tb::WIDGET_FOCUS_REASON_UNKNOWN)) tb::TBWidget::SetAutoFocusState(true);
}

void ShipUniformsWindow::onShow() {
    // Redrawn before the base class shows the window, so old amounts are not seen.
    refresh();
    FullScreenWindow::onShow();
}

bool ShipUniformsWindow::OnEvent(const tb::TBWidgetEvent& ev) {
    if (ev.type == tb::EVENT_TYPE_CLICK && ev.target != nullptr && ev.target->GetID() == tb::TBID("btn_purchase")) {
        purchase();
        return true;
    }
    return false;
}

} // namespace zorva

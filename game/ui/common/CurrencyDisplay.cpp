/*
 * Shows soft-currency amounts and prices: the other two functions draw through showCurrencyAmount
 * and read the player's balance from ui::gameState() at the moment of the call, so a label keeps
 * its old value until it is set again.
 */
#include "game/ui/common/CurrencyDisplay.h"

#include <algorithm>
#include <cstdint>

#include "game/state/GameState.h"
#include "game/database/LanguageText.h"
#include "game/ui/common/UiServices.h"
#include "tb/TBWidget.h"

namespace zorva {

void showCurrencyAmount(tb::TBWidget* text, tb::TBWidget* icon, const GameCurrency& amount) {
    if (text == nullptr || icon == nullptr || amount.kind != CurrencyKind::SOFT) {
        return;
    }
    text->SetText(formatThousands(amount.amount).c_str());
    icon->SetSkinBg(tb::TBID("IconSoftCurr"));
}

void showMissingCurrency(tb::TBWidget* text, tb::TBWidget* icon, const GameCurrency& price) {
    const GameState* state = ui::gameState();
    // Without a game state, or with a negative balance, the whole price is missing; a price of 500
    // against 120 shows 380.
    const std::int64_t balance = state != nullptr ? std::max<std::int64_t>(0, state->getCurrency(price.kind).amount) : 0;
    // Both sides are at least 0 where it subtracts, so no price overflows.
    showCurrencyAmount(text, icon, MakeCurrency(price.amount > balance ? price.amount - balance : 0, price.kind));
}

void utils::setPriceLabelAffordable(tb::TBWidget* text, tb::TBWidget* icon, const GameCurrency& price) {
    showCurrencyAmount(text, icon, price);
    const GameState* state = ui::gameState();
    const bool affordable = state != nullptr && state->canAfford(price);
    text->SetSkinBg(tb::TBID(affordable ? "HighlightedText" : "RedText"));
}

} // namespace zorva

#pragma once

#include "game/database/GameCurrency.h"

namespace tb {
class TBWidget;
}

namespace zorva {

// An amount of soft currency in a text and an icon: "12,345" and the skin
// "IconSoftCurr". Nothing for another kind, or when a widget is missing.
void showCurrencyAmount(tb::TBWidget* text, tb::TBWidget* icon, const GameCurrency& amount);
// What the player still lacks of the price (never below 0), shown as above.
void showMissingCurrency(tb::TBWidget* text, tb::TBWidget* icon, const GameCurrency& price);

} // namespace zorva

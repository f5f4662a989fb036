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

namespace utils {
// A price shown as above, its text in "HighlightedText" when the player can
// afford it and "RedText" otherwise; a price of 0 is never affordable. The
// text's skin is set even for a price of another kind. The text widget must
// not be null.
void setPriceLabelAffordable(tb::TBWidget* text, tb::TBWidget* icon, const GameCurrency& price);
} // namespace utils

} // namespace zorva

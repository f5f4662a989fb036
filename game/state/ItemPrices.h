#pragma once

#include <cstdint>

#include "engine/core/Id.h"
#include "game/database/GameCurrency.h"

namespace zorva {

// What one upgrade step of a weapon costs: money and a number of loot boxes.
struct WeaponUpgradeResources {
    GameCurrency price;
    grelt::Id resource;
    std::int32_t resourceCount = 0;
};

// Asks the script's "GetWeaponUpgradeResources" (goods Id, level). A table
// answer gives its "price" (amount 0 of kind value 1 when that is not a
// GameCurrency) and its "loot_box_1" count; any other answer, or no such
// function, gives that zero price, the empty Id and count 0.
WeaponUpgradeResources GetWeaponUpgradeResources(grelt::Id weapon, std::int32_t level);

// The share of a price the player gets back: 0 for a price of 0 or less or
// of another kind than SOFT; otherwise the amount times factor in single
// precision, truncated, and at least 1.
std::int64_t sellShare(const GameCurrency& price, float factor);

// What count units of a stacked item sell for: ore at its full price,
// "loot_box_1" at 15 % and anything else at half (see sellShare), per unit.
// An item missing from the goods catalog sells for 0.
GameCurrency getStackItemSellPrice(grelt::Id item, std::int32_t count);

// A SOFT price scaled like a sell share; any other kind with a positive
// amount gives amount 0 of kind value 1.
GameCurrency scaleCurrency(const GameCurrency& price, float factor);

} // namespace zorva

#pragma once

#include <cstdint>
#include <functional>

#include "engine/core/Id.h"
#include "game/state/ShipUpgradeState.h"
#include "game/state/Transaction.h"
#include "game/state/UniquePlayerItem.h"

namespace zorva {

class GameState;
class Inventory;

// The player's purchases with soft currency and goods, each one transaction
// of the game state (Transaction): it checks that the offer stands, that the
// player can pay it and that the game can be saved with it; then it spends,
// adds, announces the purchase on the event bus and saves. A purchase that
// fails a check changes nothing at all.
//
//   switch (Purchase::ship(state, ship)) { case TransactionOutcome::Done: ... }
class Purchase {
public:
    // `count` units of the goods at the catalog's price (an equippable one
    // marks the equip reminder); a weapon comes as `count` new weapons.
    static TransactionOutcome goods(GameState& state, grelt::Id goods, std::int32_t count);
    // A ship at its price (giveShip).
    static TransactionOutcome ship(GameState& state, grelt::Id ship);
    // What every way of getting a ship gives (bought, crafted, paid for in
    // the store): it is owned, flown and fitted with what it can carry, and
    // the hangar shows it as new. Only a step of a transaction.
    static void giveShip(GameState& state, grelt::Id ship);
    // The next level of a fitted weapon at the script's price and goods;
    // `upgraded` receives the weapon as it then is.
    static TransactionOutcome weaponUpgrade(GameState& state, const UniquePlayerItem& weapon,
                                         UniquePlayerItem* upgraded = nullptr);
    // The next level of one upgrade kind of an owned ship.
    static TransactionOutcome shipUpgrade(GameState& state, grelt::Id ship, ShipUpgrade kind);

    // A craftable ship for its recipe (the ship's craft data): the ship as
    // giveShip gives it, marked crafted for the hangar, announced as crafted,
    // and its craft's achievement unlocked. A ship the data does not know,
    // one without a recipe and one owned are not offered.
    static TransactionOutcome craftedShip(GameState& state, grelt::Id ship);
    // The achievement of a crafted ship, for every way of getting one
    // (crafted, or its offer paid for in the store); none for other ships.
    static void unlockCraftAchievement(grelt::Id ship);
    // A uniform (skin 1 on) of an owned ship for its recipe: the ship wears
    // it at once, announced as bought. A skin without a recipe, or of a ship
    // not owned, is not offered.
    static TransactionOutcome uniform(GameState& state, grelt::Id ship, std::int32_t skin);

    // A recipe's goods: soft currency under kCurrencyItem, else stacked
    // goods.
    static constexpr grelt::Id kCurrencyItem{"currency"};

private:
    // Pays every line of the recipe, then `give` adds what it buys; it
    // runs only once the lines are paid.
    static TransactionOutcome recipe(GameState& state, const Inventory& lines,
                                     const std::function<void(GameState&)>& give);
};

} // namespace zorva

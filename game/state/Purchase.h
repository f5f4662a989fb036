#pragma once

#include <cstdint>
#include <functional>
#include <utility>
#include <vector>

#include "engine/core/Id.h"
#include "game/state/ShipUpgradeState.h"
#include "game/state/UniquePlayerItem.h"

namespace zorva {

class GameState;

// What became of a purchase.
enum class PurchaseOutcome {
    // Paid, given, announced and saved.
    Bought,
    // Nothing to buy: goods or a ship the data does not know, a ship
    // already owned, a level at its top, a weapon no longer fitted.
    NotOffered,
    // The currency or the goods it costs are short.
    NotAffordable,
    // The game as it stands could not be saved with it (a record at the
    // saved game's size limit, a value the record cannot hold): bought now,
    // it would be lost at the next start.
    NotSaved,
};

// The player's purchases with soft currency and goods, each one transaction
// of the game state: it checks that the offer stands, that the player can
// pay it and that the game can be saved with it; then it spends, adds,
// announces the purchase on the event bus (so that what the quests and the
// statistics make of it is saved with it) and saves through the game's
// flow. A purchase that fails a check changes nothing at all. The windows
// only ask for one and show the outcome.
//
//   switch (Purchase::ship(state, ship)) { case PurchaseOutcome::Bought: ... }
class Purchase {
public:
    // `count` units of the goods at the catalog's price (an equippable one
    // marks the equip reminder); a weapon comes as `count` new weapons.
    static PurchaseOutcome goods(GameState& state, grelt::Id goods, std::int32_t count);
    // A ship at its price: owned, flown, and fitted with what it can carry.
    static PurchaseOutcome ship(GameState& state, grelt::Id ship);
    // The next level of a fitted weapon at the script's price and goods;
    // `upgraded` receives the weapon as it then is.
    static PurchaseOutcome weaponUpgrade(GameState& state, const UniquePlayerItem& weapon,
                                         UniquePlayerItem* upgraded = nullptr);
    // The next level of one upgrade kind of an owned ship.
    static PurchaseOutcome shipUpgrade(GameState& state, grelt::Id ship, ShipUpgrade kind);

    // A recipe's lines: soft currency under kCurrencyItem, else stacked goods.
    using RecipeLines = std::vector<std::pair<grelt::Id, std::int32_t>>;
    static constexpr grelt::Id kCurrencyItem{"currency"};
    // Pays every line, then `give` adds what it buys and `announce`
    // publishes it; both run only once the lines are paid.
    static PurchaseOutcome recipe(GameState& state, const RecipeLines& lines, const std::function<void(GameState&)>& give,
                                  const std::function<void()>& announce);

    // The room a purchase needs in the saved game, in bytes of its
    // document: far beyond what one adds.
    static constexpr std::size_t kSaveRoom = 64 * 1024;
};

} // namespace zorva

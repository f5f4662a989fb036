#pragma once

#include <cstdint>

#include "engine/core/Id.h"
#include "game/database/GameCurrency.h"
#include "game/state/Transaction.h"

namespace zorva {

class GameState;
class UniquePlayerItem;

// The player's sales, each one transaction of the game state (Transaction):
// it checks that the player holds what is sold and that the game can be
// saved with the sale; then it takes the goods, pays their worth (the
// currency's gain is announced as every gain is) and saves. A sale that
// fails a check changes nothing. Worths are what the state holds when the
// sale is made, not what a window showed earlier.
class Sale {
public:
    // What a uniform adds to a ship's worth.
    static constexpr std::int64_t kUniformWorth = 10000;

    // What an owned ship sells for: half its price, half of every upgrade
    // level bought (only the steps its table has: a level beyond them was
    // never paid) and kUniformWorth for a uniform; 0 for a ship the data
    // does not know.
    static GameCurrency shipWorth(const GameState& state, grelt::Id ship);
    // An owned ship at its worth (`paid`, when given, receives it). The
    // ship flown, one not owned and one the player could not buy back
    // (crafted or free, PlayerShipDescription::isSellable) are not offered.
    static TransactionOutcome ship(GameState& state, grelt::Id ship, GameCurrency* paid = nullptr);
    // Up to `count` units of stacked goods, as many as are held, for what
    // those units fetch (getStackItemSellPrice); none held is not offered.
    static TransactionOutcome goods(GameState& state, grelt::Id goods, std::int32_t count);
    // A weapon the player holds (found by its m_id), at its sale price as
    // the player's copy stands (its level may differ from `weapon`'s). The
    // last primary weapon is not offered (isWeaponSellable).
    static TransactionOutcome weapon(GameState& state, const UniquePlayerItem& weapon);
    // Whether selling the weapon leaves the player a primary weapon to fly
    // with: a secondary one always does, a primary one while another is
    // fitted or held; once kLastWeaponMission is won, every weapon sells.
    // False for what is no weapon the goods catalog knows.
    static bool isWeaponSellable(const GameState& state, const UniquePlayerItem& weapon);
    // The mission after which the last primary weapon may be sold.
    static constexpr const char* kLastWeaponMission = "ss_flamy_battle_3";
};

} // namespace zorva

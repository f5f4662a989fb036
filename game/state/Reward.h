#pragma once

#include <cstdint>
#include <string>

#include "engine/core/Id.h"
#include "game/database/GameCurrency.h"
#include "game/state/Transaction.h"

namespace zorva {

class GameState;
struct DailyBonusResult;
struct QuestReward;

// What a real-money ship offer gives once the store has taken the payment.
struct ShipOfferGift {
    grelt::Id ship;
    std::int64_t soft = 0;
    // One unit, marked new; the empty Id gives none.
    grelt::Id item;
    // The player then counts as having bought an exclusive ship: later
    // offers are the unique-ship one.
    bool exclusive = false;
};

// The rewards the player is given outside a mission, each one transaction
// of the game state (Transaction): it checks that the reward is due and
// that the game can be saved with it; then it marks it taken, gives it
// (the currency's gain and the goods announced as every gain is) and
// saves. A reward refused by a check is neither given nor marked taken, and
// can be asked for again.
class Reward {
public:
    // The daily gift: claimed (its day stamped) and its loot boxes and
    // soft currency given. Unless the game could not be saved, `result`
    // receives the claim's answer, which says why a gift that is not due is
    // not (no server time, not yet).
    static TransactionOutcome dailyGift(GameState& state, DailyBonusResult& result);
    // The reward of a complete quest, which `reward` receives; the story's
    // next quests open. A quest that is not there to claim is not offered.
    static TransactionOutcome quest(GameState& state, const std::string& id, QuestReward& reward);
    // The review prompt's reward: the player chose to rate the game, and
    // is never asked again.
    static TransactionOutcome ratedTheGame(GameState& state, const GameCurrency& reward);
    // A currency pack paid for in the store: its credits. An amount of
    // nothing (a product that is no pack) is not offered. Like every
    // transaction, credits whose record cannot be written are not given.
    static TransactionOutcome currencyPack(GameState& state, const GameCurrency& credits);
    // A ship offer paid for in the store: its bonus, then the ship (owned,
    // flown, fitted), announced as crafted, and the bonus item announced as
    // bought. Paid for, it is never refused (Transaction::grant): a window
    // asks Transaction::canSave before it asks the store for the money.
    static void paidShipOffer(GameState& state, const ShipOfferGift& gift);
};

} // namespace zorva

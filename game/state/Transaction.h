#pragma once

#include <cstddef>
#include <functional>

namespace zorva {

class GameState;

// What became of a transaction of the player's state: a purchase, a sale or
// a reward.
enum class TransactionOutcome {
    // Made: paid or given, announced and saved.
    Done,
    // Nothing to buy, sell or take: goods, a ship or a quest the data does
    // not know or the player does not hold, a ship already owned or the one
    // flown, a level at its top, a gift not due yet.
    NotOffered,
    // The currency or the goods it costs are short.
    NotAffordable,
    // The game as it stands could not be saved with it (a record at the
    // saved game's size limit, a value the record cannot hold): made now,
    // it would be lost at the next start.
    NotSaved,
};

// The steps every change of the player's goods shares: the check that the
// game can still be saved with what the change adds, the change itself
// (which spends, adds and announces on the event bus, so that what the
// quests and the statistics make of it is saved with it) and the save
// through the game's flow. A transaction refused by any check changes
// nothing at all. The windows only ask for one and show the outcome.
//
//   return Transaction::commit(state, [&] { state.addCurrency(price); return TransactionOutcome::Done; });
class Transaction {
public:
    // The room a transaction needs in the saved game, in bytes of its
    // document: far beyond what one adds.
    static constexpr std::size_t kSaveRoom = 64 * 1024;

    // Whether the game can be saved with kSaveRoom to spare (one line on
    // standard error says why not): a transaction's last check before it
    // changes anything, and a window's before it asks the store for money.
    static bool canSave(GameState& state);

    // Runs `change` once the game is known to save with it (NotSaved, and
    // nothing runs, otherwise) and saves the game when the change reports
    // Done. The change may still refuse (its outcome) only before it has
    // changed anything.
    static TransactionOutcome commit(GameState& state, const std::function<TransactionOutcome()>& change);

    // What is the player's already (a mission won, a ship paid for in the
    // store) is never refused: `change` runs and the game is saved; a save
    // that fails is told as every failed save is.
    static void grant(const std::function<void()>& change);
};

} // namespace zorva

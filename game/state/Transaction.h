#pragma once

#include <cstddef>
#include <functional>

namespace zorva {

class GameState;

// What became of a transaction of the player's state: a purchase, a sale, a
// reward, equipping, choosing a ship, what a mission uses up.
enum class TransactionOutcome {
    // Made: changed, written and announced.
    Done,
    // Nothing to buy, sell or take: goods, a ship or a quest the data does
    // not know or the player does not hold, a ship already owned or the one
    // flown, a level at its top, a gift not due yet, the last primary
    // weapon.
    NotOffered,
    // The currency or the goods it costs are short.
    NotAffordable,
    // Its record could not be written (a disk full or read-only, a state
    // the record cannot hold): made, it would be lost at the next start, so
    // it was taken back whole.
    NotSaved,
};

// The steps every change of the player's goods shares: the change itself,
// with what it announces on the event bus held back; the record written;
// then the announcements, and the record written again with what the
// quests and the statistics made of them. A change that does not end done
// (refused, even after it has changed something; its record not written;
// cut short by an exception) is taken back whole (the state exactly as it
// was, the flags never saved among them) and announces nothing; the
// refusal is the caller's to show at once (utils::tellIfNotSaved). Once
// its record is written it is made, whatever comes after. The windows only
// ask for one and show the outcome.
//
// What taking it back needs is made before the change starts (a
// StateSnapshot): memory running out then refuses the change before it
// begins (std::bad_alloc, nothing changed), and taking back, which only
// swaps, never fails.
//
//   return Transaction::commit(state, [&] { state.addCurrency(price); return TransactionOutcome::Done; });
class Transaction {
public:
    // The room a transaction needs in the saved game, in bytes of its
    // document: far beyond what one adds.
    static constexpr std::size_t kSaveRoom = 64 * 1024;

    // Whether the game can be encoded with kSaveRoom to spare (one line on
    // standard error says why not): a window's check before it asks the
    // store for money, which no later refusal gives back.
    static bool canSave(GameState& state);

    // Runs `change` on the installed game's state and writes the record
    // when it reports Done; takes the change back when it reports anything
    // else or the record could not be written (NotSaved). Not for nesting.
    static TransactionOutcome commit(GameState& state, const std::function<TransactionOutcome()>& change);

    // What is the player's already (a mission won, a ship paid for in the
    // store) is never taken back: `change` runs on the state, announcing as
    // it goes, and the game is saved; a save that fails is told as every
    // failed save is, and the change goes with every later save. A change
    // cut short (memory running out) leaves nothing of itself. False when
    // the record was not written.
    static bool grant(GameState& state, const std::function<void()>& change);
};

} // namespace zorva

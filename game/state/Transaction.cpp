#include "game/state/Transaction.h"

#include "game/app/GameFlow.h"
#include "game/app/GameServices.h"
#include "game/state/SaveGameCodec.h"

namespace zorva {

namespace {

void save() {
    if (GameFlow* flow = services().flow) flow->saveGame();
}

} // namespace

bool Transaction::canSave(GameState& state) { return canSaveGameState(state, kSaveRoom); }

TransactionOutcome Transaction::commit(GameState& state, const std::function<TransactionOutcome()>& change) {
    // The last check before anything changes: what the transaction adds
    // must still be saved, or the player would pay for (or be given) what
    // the next start lost.
    if (!canSave(state)) return TransactionOutcome::NotSaved;
    const TransactionOutcome outcome = change();
    if (outcome == TransactionOutcome::Done) save();
    return outcome;
}

void Transaction::grant(const std::function<void()>& change) {
    change();
    save();
}

} // namespace zorva

/*
 * Takes a scanning probe out of the inventory inside a transaction. With no inventory or no probe
 * it returns before one starts, so nothing is saved.
 */
#include "game/state/Supplies.h"

#include "game/state/GameState.h"
#include "game/state/PlayerInventory.h"

namespace zorva {

TransactionOutcome Supplies::useScanningProbe(GameState& state) {
    PlayerInventory* owned = state.m_playerInventory.get();
    if (owned == nullptr || owned->m_otherItems.getItemCount(kScanningProbe) < 1) return TransactionOutcome::NotOffered;
    return Transaction::commit(state, [&] {
        owned->removeOtherItem(kScanningProbe, 1);
        return TransactionOutcome::Done;
    });
}

} // namespace zorva

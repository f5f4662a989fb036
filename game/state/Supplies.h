#pragma once

#include "engine/core/Id.h"
#include "game/state/Transaction.h"

namespace zorva {

class GameState;

// What a mission uses up of the player's goods, each one transaction of the
// game state (Transaction): taken and the record written before it is used,
// so that nothing is used that the record still holds, and nothing taken
// that the player did not use.
class Supplies {
public:
    // The goods an exploration's scanning probe is.
    static constexpr grelt::Id kScanningProbe{"scanning_probe"};

    // One scanning probe, taken for the caller to launch once Done (the
    // caller has checked that it can). None held is not offered.
    static TransactionOutcome useScanningProbe(GameState& state);
};

} // namespace zorva

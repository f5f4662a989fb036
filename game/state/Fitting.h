#pragma once

#include "engine/core/Id.h"
#include "game/state/Transaction.h"

namespace zorva {

class GameState;
class UniquePlayerItem;

// What the player fits and flies, each one transaction of the game state
// (Transaction): the change and its record written together, or, when the
// record cannot be written, nothing at all. The inventory and the ships
// windows only ask for them and show the outcome.
class Fitting {
public:
    // A weapon the player holds (found by its m_id) onto the ship flown;
    // one not held, or that the ship has no place for, is not offered.
    static TransactionOutcome equip(GameState& state, const UniquePlayerItem& weapon);
    // A fitted weapon back among those held; one not fitted is not offered.
    static TransactionOutcome unequip(GameState& state, const UniquePlayerItem& weapon);
    // An owned ship becomes the one flown, its weapons offered to it (those
    // it has no place for go back among those held); a ship not owned, or
    // the one flown, is not offered.
    static TransactionOutcome flyShip(GameState& state, grelt::Id ship);
};

} // namespace zorva

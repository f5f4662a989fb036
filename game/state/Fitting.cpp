#include "game/state/Fitting.h"

#include <algorithm>
#include <vector>

#include "game/state/GameState.h"
#include "game/state/PlayerInventory.h"
#include "game/state/UniquePlayerItem.h"

namespace zorva {

namespace {

bool holds(const std::vector<UniquePlayerItem>& items, const UniquePlayerItem& weapon) {
    return std::any_of(items.begin(), items.end(), [&](const UniquePlayerItem& i) { return i.m_id == weapon.m_id; });
}

} // namespace

TransactionOutcome Fitting::equip(GameState& state, const UniquePlayerItem& weapon) {
    PlayerInventory* owned = state.m_playerInventory.get();
    // Asked first: fitting takes the weapon out of the held list (and off
    // the new ones) before the ship has its say.
    if (owned == nullptr || !holds(owned->m_uniqueItems, weapon) || !owned->getEquipment().accepts(weapon)) {
        return TransactionOutcome::NotOffered;
    }
    // A copy: the caller may pass the held entry itself, which fitting moves.
    const UniquePlayerItem chosen = weapon;
    return Transaction::commit(state, [&] {
        owned->equipUniqueItem(chosen);
        return TransactionOutcome::Done;
    });
}

TransactionOutcome Fitting::unequip(GameState& state, const UniquePlayerItem& weapon) {
    PlayerInventory* owned = state.m_playerInventory.get();
    if (owned == nullptr) return TransactionOutcome::NotOffered;
    const std::vector<UniquePlayerItem>& items = owned->getEquipment().getItems();
    const auto found =
        std::find_if(items.begin(), items.end(), [&](const UniquePlayerItem& i) { return i.m_id == weapon.m_id; });
    if (found == items.end()) return TransactionOutcome::NotOffered;
    // The fitted entry as the player holds it, not as a window last saw it.
    const UniquePlayerItem fitted = *found;
    return Transaction::commit(state, [&] {
        owned->unequipItem(fitted);
        return TransactionOutcome::Done;
    });
}

TransactionOutcome Fitting::flyShip(GameState& state, grelt::Id ship) {
    if (!state.hasShip(ship) || state.getPlayerShip() == ship) return TransactionOutcome::NotOffered;
    return Transaction::commit(state, [&] {
        state.setPlayerShip(ship);
        if (state.m_playerInventory != nullptr) state.m_playerInventory->revalidateEquipment();
        return TransactionOutcome::Done;
    });
}

} // namespace zorva

/*
 * Prices and carries out the player's sales of ships, stacked goods and weapons. Each sale first
 * checks, without changing anything, that the thing is owned and may go. It then removes it and
 * pays for it inside one Transaction::commit. What the player may sell is limited by rules that
 * keep them equipped: the ship being flown stays, and so can the last primary weapon.
 */
#include "game/state/Sale.h"

#include <algorithm>

#include "game/app/GameServices.h"
#include "game/database/GameDatabase.h"
#include "game/database/GoodsCatalog.h"
#include "game/database/PlayerShipDescription.h"
#include "game/state/GameState.h"
#include "game/state/ItemPrices.h"
#include "game/state/PlayerInventory.h"
#include "game/state/SerializationUtils.h"
#include "game/state/ShipUpgradeState.h"
#include "game/state/UniquePlayerItem.h"

namespace zorva {

namespace {

// Null when there is no database, or when it gives no description for the id.
const PlayerShipDescription* shipOf(grelt::Id ship) {
    const GameDatabase* database = services().database;
    return database != nullptr ? database->getPlayerShip(ship) : nullptr;
}

} // namespace

// Adds up half the ship's price, half of each upgrade step bought, and a fixed sum for a skin
// other than 0. Sums saturate instead of overflowing. A ship without a description starts from 0.
GameCurrency Sale::shipWorth(const GameState& state, grelt::Id ship) {
    const PlayerShipDescription* description = shipOf(ship);
    std::int64_t worth = description != nullptr ? sellShare(description->m_price, 0.5f) : 0;
    if (const ShipUpgradeState* upgrades = state.getShipUpgradeState(ship)) {
        for (int kind = 0; kind < ShipUpgradeState::kKindCount; ++kind) {
            const auto upgrade = static_cast<ShipUpgrade>(kind);
            const std::int32_t level = std::min(upgrades->getUpgradeLevel(upgrade), upgrades->getMaxLevel(upgrade));
            // Level 1 is the starting level and adds nothing. An upgrade at level 3 adds half the
            // price of step 2 and half that of step 3; a level above the maximum counts only up to
            // the maximum.
            for (std::int32_t step = 2; step <= level; ++step) {
                worth = utils::addSaturated(worth, sellShare(GetShipUpgradePrice(*upgrades, upgrade, step), 0.5f));
            }
        }
    }
    if (state.getShipSkin(ship) != 0) worth = utils::addSaturated(worth, kUniformWorth);
    return MakeCurrency(worth, CurrencyKind::SOFT);
}

TransactionOutcome Sale::ship(GameState& state, grelt::Id ship, GameCurrency* paid) {
    const PlayerShipDescription* description = shipOf(ship);
    // A ship the player could not buy again is never sold.
    if (description == nullptr || !description->isSellable() || !state.hasShip(ship) || state.getPlayerShip() == ship) {
        return TransactionOutcome::NotOffered;
    }
    return Transaction::commit(state, [&] {
        // Worth first: the ship's upgrades go with it.
        const GameCurrency worth = shipWorth(state, ship);
        state.removeShip(ship);
        // Paid only once the ship is really gone; if removeShip left it in place, no currency is
        // added and `paid` is not written.
        if (state.hasShip(ship)) return TransactionOutcome::NotOffered;
        state.addCurrency(worth);
        if (paid != nullptr) *paid = worth;
        return TransactionOutcome::Done;
    });
}

TransactionOutcome Sale::goods(GameState& state, grelt::Id goods, std::int32_t count) {
    PlayerInventory* owned = state.m_playerInventory.get();
    const std::int32_t held = owned != nullptr ? owned->m_otherItems.getItemCount(goods) : 0;
    // Never sells more than is held: asked for 10 with 4 held, it sells 4. A count of 0 or less,
    // or a missing inventory, ends in NotOffered, so `owned` is not null inside the lambda.
    const std::int32_t sold = std::min(count, held);
    if (sold <= 0) return TransactionOutcome::NotOffered;
    return Transaction::commit(state, [&] {
        state.addCurrency(getStackItemSellPrice(goods, sold));
        owned->removeOtherItem(goods, sold);
        return TransactionOutcome::Done;
    });
}

TransactionOutcome Sale::weapon(GameState& state, const UniquePlayerItem& weapon) {
    PlayerInventory* owned = state.m_playerInventory.get();
    if (owned == nullptr) return TransactionOutcome::NotOffered;
    const auto& items = owned->m_uniqueItems;
    const auto found =
        std::find_if(items.begin(), items.end(), [&](const UniquePlayerItem& i) { return i.m_id == weapon.m_id; });
    if (found == items.end() || !isWeaponSellable(state, *found)) return TransactionOutcome::NotOffered;
    // The owned entry is what is sold.
    const UniquePlayerItem sold = *found;
    return Transaction::commit(state, [&] {
        state.addCurrency(sold.getSellPrice());
        owned->removeUniqueItem(sold);
        return TransactionOutcome::Done;
    });
}

bool Sale::isWeaponSellable(const GameState& state, const UniquePlayerItem& weapon) {
    const PlayerInventory* owned = state.m_playerInventory.get();
    if (owned == nullptr) return false;
    // From this mission on, the rules below no longer apply.
    if (state.isMissionComplete(grelt::Id(kLastWeaponMission))) return true;
    const ShopItemInfo* goods = weapon.getGoods();
    if (goods == nullptr) return false;
    if (goods->type == ItemType::SECONDARY_WEAPON) return true;
    if (goods->type != ItemType::PRIMARY_WEAPON) return false;
    if (owned->hasEquippedOfType(ItemType::PRIMARY_WEAPON)) return true;
    // With nothing equipped, a primary weapon can go only if another one with a different id
    // remains. Of two spare primaries either can be sold, but then the one left cannot.
    return std::any_of(owned->m_uniqueItems.begin(), owned->m_uniqueItems.end(), [&](const UniquePlayerItem& other) {
        const ShopItemInfo* otherGoods = other.getGoods();
        return other.m_id != weapon.m_id && otherGoods != nullptr && otherGoods->type == ItemType::PRIMARY_WEAPON;
    });
}

} // namespace zorva

/*
 * Sells goods, ships, upgrades, crafted ships and uniforms to the player. A purchase first looks
 * up what is on sale and answers NotOffered or NotAffordable without changing the state, then pays
 * and delivers inside the callback given to Transaction::commit. In that callback payment comes
 * first, delivery second and the event last, so listeners find the new item in place. Crafted
 * ships and uniforms share recipe() and differ in the delivery function they pass to it.
 */
#include "game/state/Purchase.h"

#include <algorithm>
#include <memory>

#include "game/app/EventBus.h"
#include "game/app/Events.h"
#include "game/app/GameServices.h"
#include "game/database/GameDatabase.h"
#include "game/database/GoodsCatalog.h"
#include "game/database/Inventory.h"
#include "game/database/PlayerShipDescription.h"
#include "game/state/GameState.h"
#include "game/state/ItemPrices.h"
#include "game/state/PlayerInventory.h"
#include "game/state/ProgressServices.h"
#include "game/state/ShipUpgradeState.h"

namespace zorva {
namespace {

// The achievement a crafted ship unlocks.
struct CraftAchievement {
    grelt::Id ship;
    grelt::Id achievement;
};
// A crafted ship that is not listed here unlocks nothing.
constexpr CraftAchievement kCraftAchievements[] = {
    {grelt::Id("exclusive_1"), grelt::Id("ACHIEVEMENT_CRAFT_VERTEX")},
    {grelt::Id("tornado_x"), grelt::Id("ACHIEVEMENT_CRAFT_TORNADOX")},
    {grelt::Id("nova_arcadia_x"), grelt::Id("ACHIEVEMENT_CRAFT_SUPERNOVAX")},
    {grelt::Id("avalon"), grelt::Id("ACHIEVEMENT_CRAFT_AVALON")},
};

// Null stands for a missing database, a missing catalog and an unknown item alike, so the buyer
// answers NotOffered in these cases.
const ShopItemInfo* purchasableGoods(grelt::Id goods) {
    const GameDatabase* database = services().database;
    const GoodsCatalog* catalog = database != nullptr ? database->getGoodsCatalog() : nullptr;
    return catalog != nullptr ? catalog->find(goods) : nullptr;
}

const PlayerShipDescription* purchasableShip(grelt::Id ship) {
    const GameDatabase* database = services().database;
    return database != nullptr ? database->getPlayerShip(ship) : nullptr;
}

} // namespace

TransactionOutcome Purchase::goods(GameState& state, grelt::Id goods, std::int32_t count) {
    const ShopItemInfo* item = purchasableGoods(goods);
    // A count below 1 is refused here because it would make the total price zero or negative.
    if (item == nullptr || count < 1 || state.m_playerInventory == nullptr) return TransactionOutcome::NotOffered;
    std::int64_t total = 0;
    // The builtin returns true when the product does not fit in 64 bits. Such a total counts as
    // unaffordable instead of wrapping round to a small or negative price; a normal one, such as
    // 250 times 3, goes on as 750.
    if (__builtin_mul_overflow(item->price.amount, std::int64_t{count}, &total)) return TransactionOutcome::NotAffordable;
    const GameCurrency price = MakeCurrency(total, item->price.kind);
    if (!state.canAfford(price)) return TransactionOutcome::NotAffordable;
    // The callback captures the local price and item by reference, so it has to run before this
    // function returns.
    return Transaction::commit(state, [&] {
        if (!state.spendCurrency(price)) return TransactionOutcome::NotAffordable;
        state.m_playerInventory->addItem(goods, count, true);
        // The flags are a bit set, so the equippable bit is tested on its own; goods that cannot
        // be fitted leave the reminder flag as it was.
        if ((item->flags & static_cast<std::int32_t>(ItemFlag::EQUIPPABLE)) != 0) state.m_itemBoughtSinceReminder = true;
        publish(events::ItemBought{goods});
        return TransactionOutcome::Done;
    });
}

TransactionOutcome Purchase::ship(GameState& state, grelt::Id ship) {
    const PlayerShipDescription* description = purchasableShip(ship);
    // A ship the player has already is not on sale, so it cannot be paid for twice.
    if (description == nullptr || state.hasShip(ship)) return TransactionOutcome::NotOffered;
    if (!state.canAfford(description->m_price)) return TransactionOutcome::NotAffordable;
    return Transaction::commit(state, [&] {
        if (!state.spendCurrency(description->m_price)) return TransactionOutcome::NotAffordable;
        giveShip(state, ship);
        publish(events::PlayerBoughtShip{ship});
        return TransactionOutcome::Done;
    });
}

// The delivery shared by bought and crafted ships; payment and the event are left to the caller.
// The ship is added before it is made the current one, and the equipment is checked after the
// switch, when the new ship is already in use.
void Purchase::giveShip(GameState& state, grelt::Id ship) {
    state.addShip(ship);
    state.setPlayerShip(ship);
    if (state.m_playerInventory != nullptr) state.m_playerInventory->revalidateEquipment();
    state.m_newShipObtained = true;
}

// The passed weapon serves just to find the fitted one by m_id; its level and next price are read
// from the equipment. The result is written to upgraded after a completed upgrade, so a refusal
// leaves the caller's item untouched.
TransactionOutcome Purchase::weaponUpgrade(GameState& state, const UniquePlayerItem& weapon, UniquePlayerItem* upgraded) {
    PlayerInventory* owned = state.m_playerInventory.get();
    if (owned == nullptr) return TransactionOutcome::NotOffered;
    const auto& fitted = owned->getEquipment().getItems();
    const auto found =
        std::find_if(fitted.begin(), fitted.end(), [&](const UniquePlayerItem& i) { return i.m_id == weapon.m_id; });
    // The weapon as the player holds it now, not as a window last saw it.
    if (found == fitted.end() || found->m_upgradeLevel >= UniquePlayerItem::kMaxUpgradeLevel) {
        return TransactionOutcome::NotOffered;
    }
    const WeaponUpgradeResources next = found->getNextUpgradeResources();
    // A resource count of 0 or less means the upgrade costs currency alone. The goods are checked
    // before the commit because their removal inside it has no refusal path.
    const bool goodsHeld = next.resourceCount <= 0 || owned->m_otherItems.getItemCount(next.resource) >= next.resourceCount;
    if (!state.canAfford(next.price) || !goodsHeld) return TransactionOutcome::NotAffordable;
    return Transaction::commit(state, [&] {
        if (!state.spendCurrency(next.price)) return TransactionOutcome::NotAffordable;
        if (next.resourceCount > 0) owned->removeOtherItem(next.resource, next.resourceCount);
        // The upgraded weapon is kept as a value, and found is not read after this call, which
        // changes the equipment it points into.
        const UniquePlayerItem now = owned->upgradeEquippedItem(*found);
        if (upgraded != nullptr) *upgraded = now;
        publish(events::SimpleEvent{events::simple_event::WEAPON_UPGRADED});
        // The event shares its own copy of the weapon, so a listener may hold on to it after this
        // function has returned.
        publish(events::WeaponUpgraded{std::make_shared<const UniquePlayerItem>(now)});
        return TransactionOutcome::Done;
    });
}

TransactionOutcome Purchase::shipUpgrade(GameState& state, grelt::Id ship, ShipUpgrade kind) {
    const auto kindValue = static_cast<std::int32_t>(kind);
    ShipUpgradeState* upgrades = state.getShipUpgradeState(ship);
    // The order matters: the upgrade state is tested for null and the kind for its range before
    // isMaxLevel is asked about that kind.
    if (upgrades == nullptr || purchasableShip(ship) == nullptr || kindValue < 0 || kindValue >= ShipUpgradeState::kKindCount ||
        upgrades->isMaxLevel(kind)) {
        return TransactionOutcome::NotOffered;
    }
    // Read once before the upgrade, so the check and the payment use the same price; upgrade()
    // then moves this kind on to its next level.
    const GameCurrency price = upgrades->getNextUpgradePrice(kind);
    if (!state.canAfford(price)) return TransactionOutcome::NotAffordable;
    return Transaction::commit(state, [&] {
        if (!state.spendCurrency(price)) return TransactionOutcome::NotAffordable;
        upgrades->upgrade(kind);
        publish(events::ShipUpgraded{ship, kindValue});
        return TransactionOutcome::Done;
    });
}

TransactionOutcome Purchase::craftedShip(GameState& state, grelt::Id ship) {
    const PlayerShipDescription* description = purchasableShip(ship);
    const ShipCraftData* craft = description != nullptr ? description->getCraftData() : nullptr;
    // A ship without craft data has no recipe and cannot be crafted, even if it can be bought.
    if (craft == nullptr || state.hasShip(ship)) return TransactionOutcome::NotOffered;
    const TransactionOutcome outcome = recipe(state, *craft, [ship](GameState& crafted) {
        giveShip(crafted, ship);
        crafted.m_newShipCrafted = true;
        publish(events::PlayerCraftedShip{ship});
    });
    // Unlocked after the commit has returned Done, so a refused craft reports no achievement.
    if (outcome == TransactionOutcome::Done) unlockCraftAchievement(ship);
    return outcome;
}

void Purchase::unlockCraftAchievement(grelt::Id ship) {
    for (const CraftAchievement& craft : kCraftAchievements) {
        if (craft.ship == ship) progressServices().unlockAchievement(craft.achievement);
    }
}

TransactionOutcome Purchase::uniform(GameState& state, grelt::Id ship, std::int32_t skin) {
    const PlayerShipDescription* description = purchasableShip(ship);
    if (description == nullptr || !state.hasShip(ship) || skin < 1) return TransactionOutcome::NotOffered;
    // A uniform the ship has already is not paid for again.
    const ShipUpgradeState* upgrades = state.getShipUpgradeState(ship);
    if (upgrades != nullptr && upgrades->m_skins.count(skin) != 0) return TransactionOutcome::NotOffered;
    const Inventory lines = description->getSkinRecipe(skin);
    // An empty recipe would pass the checks in recipe() and hand out the uniform for nothing, so
    // it is treated as not on sale.
    if (lines.getItems().empty()) return TransactionOutcome::NotOffered;
    return recipe(state, lines, [ship, skin](GameState& worn) {
        worn.setShipSkin(ship, skin);
        publish(events::PirateSkinPurchased{ship});
    });
}

// Pays for the lines of a recipe and then calls give to deliver. The first pass just compares
// holdings with needs: for 500 currency and 3 units of a resource, a player with 600 and 2 is
// turned away before the commit and loses nothing. Lines with a need of 0 or less are skipped in
// both passes.
TransactionOutcome Purchase::recipe(GameState& state, const Inventory& lines, const std::function<void(GameState&)>& give) {
    PlayerInventory* owned = state.m_playerInventory.get();
    for (const auto& [item, needed] : lines.getItems()) {
        if (needed <= 0) continue;
        // The currency line is compared with the soft currency, the others with the stored goods.
        // With no inventory the goods held count as 0.
        const std::int64_t held = item == kCurrencyItem ? state.getCurrency(CurrencyKind::SOFT).getAmount()
                                  : owned != nullptr    ? owned->m_otherItems.getItemCount(item)
                                                        : 0;
        if (held < needed) return TransactionOutcome::NotAffordable;
    }
    return Transaction::commit(state, [&] {
        // The currency first: the one step that may still refuse, before
        // any goods are taken.
        std::int64_t currency = 0;
        for (const auto& [item, needed] : lines.getItems()) {
            if (item == kCurrencyItem && needed > 0) currency += needed;
        }
        // A recipe without a currency line skips this payment and goes straight to the goods.
        if (currency > 0 && !state.spendCurrency(MakeCurrency(currency, CurrencyKind::SOFT))) {
            return TransactionOutcome::NotAffordable;
        }
        for (const auto& [item, needed] : lines.getItems()) {
            // Needs no null check on owned: without an inventory, a goods line with a positive
            // need was already refused in the first pass.
            if (item != kCurrencyItem && needed > 0) owned->removeOtherItem(item, needed);
        }
        // An empty std::function throws when called, so a recipe without a delivery step just
        // takes the payment.
        if (give) give(state);
        return TransactionOutcome::Done;
    });
}

} // namespace zorva

/*
 * Works out what an owned weapon is worth, whether it can take its next upgrade, and how it is
 * written to and read from the saved game. Prices depend on the installed goods catalog and on the
 * weapon's name and level, so nothing is cached and each call reads the current data. The level
 * comes back from a save unclamped, which is why the upgrade and price code bounds it where it is
 * used.
 */
#include "game/state/UniquePlayerItem.h"

#include <algorithm>
#include <limits>

#include "game/app/GameServices.h"
#include "game/database/GameDatabase.h"
#include "game/database/GoodsCatalog.h"
#include "game/state/GameState.h"
#include "game/state/PlayerInventory.h"
#include "game/state/SerializationUtils.h"

namespace zorva {

const ShopItemInfo* UniquePlayerItem::getGoods() const {
    const GameDatabase* database = services().database;
    const GoodsCatalog* goods = database ? database->getGoodsCatalog() : nullptr;
    return goods ? goods->find(m_name) : nullptr;
}

WeaponUpgradeResources UniquePlayerItem::getNextUpgradeResources() const {
    // Saturating keeps a level already at the largest int32 from overflowing; the sum then stays
    // at that maximum.
    return GetWeaponUpgradeResources(m_name, utils::addSaturated(m_upgradeLevel, 1));
}

bool UniquePlayerItem::canUpgrade() const {
    // Checked first, so a weapon at level 5 or above never asks for the cost of a step past the
    // top.
    if (m_upgradeLevel >= kMaxUpgradeLevel) return false;
    const GameState* state = services().gameState;
    if (state == nullptr || state->m_playerInventory == nullptr) return false;
    const WeaponUpgradeResources next = getNextUpgradeResources();
    if (!state->canAfford(next.price)) return false;
    return state->m_playerInventory->m_otherItems.getItemCount(next.resource) >= next.resourceCount;
}

GameCurrency UniquePlayerItem::getSellPrice() const {
    const ShopItemInfo* goods = getGoods();
    std::int64_t total = goods ? sellShare(goods->price, 0.5f) : 0;
    // A level read from an edited save may be far above the highest one;
    // only the steps that exist are priced.
    const std::int32_t topLevel = std::min(m_upgradeLevel, kMaxUpgradeLevel);
    // Step 1 is the purchase itself, so upgrades count from 2: a level 3 weapon adds half the
    // price of steps 2 and 3, a level 1 weapon adds nothing. A name missing from the catalog only
    // drops the goods part.
    for (std::int32_t level = 2; level <= topLevel; ++level) {
        const std::int64_t part = sellShare(GetWeaponUpgradeResources(m_name, level).price, 0.5f);
        total = utils::addSaturated(total, part);
    }
    return GameCurrency{total, CurrencyKind::SOFT};
}

Json::Value UniquePlayerItem::toJson() const {
    Json::Value value(Json::objectValue);
    value["m_id"] = static_cast<Json::Int64>(m_id);
    utils::writeId(value, "m_name", m_name);
    value["m_upgradeLevel"] = m_upgradeLevel;
    return value;
}

void UniquePlayerItem::fromJson(const Json::Value& value) {
    utils::expectObject(value, "unique item");
    utils::readInRange(value, "m_id", m_id, std::numeric_limits<std::int64_t>::min(),
                       std::numeric_limits<std::int64_t>::max(), "m_playerInventory weapon m_id");
    utils::readField(value, "m_name", m_name);
    utils::readField(value, "m_upgradeLevel", m_upgradeLevel);
}

} // namespace zorva

/*
 * Holds the equipped weapons and judges each new one against the current ship. equip appends what
 * accepts lets through, and accepts looks up the ship through the owner, or the installed game
 * state without one, then counts the equipped items of the same type. Loading appends the saved
 * items without asking accepts, so it needs neither ship nor catalog.
 */
#include "game/state/PlayerEquipment.h"

#include <algorithm>
#include <iterator>

#include "game/app/GameServices.h"
#include "game/database/GameDatabase.h"
#include "game/database/PlayerShipDescription.h"
#include "game/state/GameState.h"

namespace zorva {

namespace {

// An item without a goods record matches no type, so it takes up no slot in the counts.
bool hasType(const UniquePlayerItem& item, ItemType type) {
    const ShopItemInfo* goods = item.getGoods();
    return goods != nullptr && goods->type == type;
}

} // namespace

const GameState* PlayerEquipment::owner() const {
    return m_owner ? m_owner : services().gameState;
}

bool PlayerEquipment::equip(const UniquePlayerItem& item) {
    if (!accepts(item)) return false;
    m_items.push_back(item);
    return true;
}

bool PlayerEquipment::accepts(const UniquePlayerItem& item) const {
    const GameState* state = owner();
    const GameDatabase* database = services().database;
    const ShopItemInfo* goods = item.getGoods();
    if (state == nullptr || database == nullptr || goods == nullptr) return false;
    const PlayerShipDescription* ship = database->getPlayerShip(state->getPlayerShip());
    if (ship == nullptr) return false;

    const auto count = [this](ItemType type) {
        return std::count_if(m_items.begin(), m_items.end(), [type](const auto& i) { return hasType(i, type); });
    };
    if (goods->type == ItemType::SECONDARY_WEAPON) {
        return ship->m_missiles && count(ItemType::SECONDARY_WEAPON) == 0;
    }
    if (goods->type == ItemType::PRIMARY_WEAPON) {
        // The new weapon is counted in: with 2 slots and 1 primary equipped, 1 + 1 fits; with 2
        // equipped, 3 is refused.
        return count(ItemType::PRIMARY_WEAPON) + 1 <= ship->m_weaponSlots;
    }
    return false;
}

std::vector<UniquePlayerItem> PlayerEquipment::getItemsOfType(ItemType type) const {
    std::vector<UniquePlayerItem> items;
    std::copy_if(m_items.begin(), m_items.end(), std::back_inserter(items),
                 [type](const auto& i) { return hasType(i, type); });
    return items;
}

Json::Value PlayerEquipment::toJson() const {
    Json::Value items(Json::arrayValue);
    for (const UniquePlayerItem& item : m_items) items.append(item.toJson());
    Json::Value value(Json::objectValue);
    value["m_equipment"] = std::move(items);
    return value;
}

void PlayerEquipment::fromJson(const Json::Value& value) {
    utils::expectObject(value, "m_equipment");
    // Cleared before the key is looked for, so a record without the list means nothing equipped.
    m_items.clear();
    if (!value.isMember("m_equipment")) return;
    for (const Json::Value& element : utils::expectArray(value["m_equipment"], "m_equipment")) {
        UniquePlayerItem item;
        item.fromJson(element);
        m_items.push_back(item);
    }
}

} // namespace zorva

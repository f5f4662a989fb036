#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

#include "engine/core/Id.h"
#include "game/database/GameCurrency.h"

namespace zorva {

class ScriptValue;

// Script enumeration "ItemType". The two weapon types are owned one by one
// as unique items; the others stack.
enum class ItemType : std::int32_t {
    PRIMARY_WEAPON = 0,
    SECONDARY_WEAPON = 1,
    ORE = 2,
    NPC_LOOT = 3,
    EQUIPMENT = 4,
};

// Script enumeration "ItemFlag": bits of ShopItemInfo::flags.
enum class ItemFlag : std::int32_t {
    USELESS = 1,
    EQUIPPABLE = 2,
    CAN_BUY_IN_SHOP = 4,
    CANT_SELL = 8,
};

// One kind of item the player can own, buy, sell, equip or mine.
struct ShopItemInfo {
    grelt::Id id;
    std::string idText;
    std::string iconPath;
    GameCurrency price;
    // Position of the entry in "g_goods", from 0: the shop's order.
    std::int32_t catalogOrder = 0;
    ItemType type = ItemType::PRIMARY_WEAPON;
    std::int32_t flags = 0;

    // The GUI language table's text keyed by the id text; "<TRANSLATE!>"
    // when the table lacks it (or no GUI is up).
    std::string getName() const;
    // The text of the key "<id text>_descr".
    std::string getDescription() const;
    // Icons always use the low-quality variant: the icon path up to its
    // first '.' (even a '.' inside a folder name), then "_lq.texture".
    // Empty for an empty icon path.
    std::string getIconTexturePath() const;
};

// Every item of the script table "g_goods", looked up by goods Id. Records
// keep their address until the catalog is destroyed.
class GoodsCatalog {
public:
    GoodsCatalog() = default;
    // Entries whose table lacks a key or whose "price" is no GameCurrency
    // instance are reported through warn and left out; their position still
    // counts. A later entry with the same id replaces the earlier one.
    explicit GoodsCatalog(const ScriptValue& goods, const std::function<void(const std::string&)>& warn = {});

    const ShopItemInfo* find(grelt::Id id) const;
    // The buyable items in catalog order.
    std::vector<const ShopItemInfo*> getShopItems() const;
    std::size_t size() const { return m_items.size(); }
    // Every record in catalog order (for listings).
    std::vector<const ShopItemInfo*> getAllItems() const;

private:
    std::unordered_map<grelt::Id, std::unique_ptr<ShopItemInfo>> m_items;
};

} // namespace zorva

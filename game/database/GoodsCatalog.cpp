/*
 * Reads the script's goods table once, in the constructor, into one heap record per distinct id,
 * and answers queries from that map afterwards. The catalog owns the records, so the plain
 * pointers it hands out must not outlive it. Both lists share one sort, because the hash map does
 * not keep the table's order. Names and descriptions are looked up at each call, not stored.
 */
#include "game/database/GoodsCatalog.h"

#include <algorithm>

#include "game/database/LanguageText.h"
#include "game/database/ScriptValue.h"

namespace zorva {

std::string ShopItemInfo::getName() const {
    // A language key and an Id made from one text are the same hash.
    return translate(id.getId());
}

std::string ShopItemInfo::getDescription() const { return translate(grelt::Id(idText + "_descr").getId()); }

std::string ShopItemInfo::getIconTexturePath() const {
    if (iconPath.empty()) return std::string();
    // Without a '.', find gives npos and the whole path is kept: "ore.png" and "ore" both give
    // "ore_lq.texture".
    return iconPath.substr(0, iconPath.find('.')) + "_lq.texture";
}

GoodsCatalog::GoodsCatalog(const ScriptValue& goods, const std::function<void(const std::string&)>& warn) {
    std::int32_t order = 0;
    goods.forEach([&](const ScriptValue& key, const ScriptValue& entry) {
        // Taken before any check, so a skipped entry leaves a gap: if the second of three fails,
        // the others get 0 and 2.
        const std::int32_t position = order++;
        try {
            if (!entry.hasSlots()) throw ScriptDataError("not a table");
            auto item = std::make_unique<ShopItemInfo>();
            item->idText = entry.require("id").toText();
            item->id = grelt::Id(item->idText);
            item->iconPath = entry.require("icon_path").toText();
            item->type = static_cast<ItemType>(entry.require("type").toInt32());
            item->flags = entry.require("flags").toInt32();
            item->price = entry.require("price").instanceCopy<GameCurrency>("price", "GameCurrency");
            item->catalogOrder = position;
            // std::move is only a cast, so item->id can still be read as the key.
            m_items[item->id] = std::move(item);
        } catch (const ScriptDataError& error) {
            if (warn) warn("g_goods[" + key.toText() + "] skipped: " + error.what());
        }
    });
}

const ShopItemInfo* GoodsCatalog::find(grelt::Id id) const {
    auto it = m_items.find(id);
    return it == m_items.end() ? nullptr : it->second.get();
}

std::vector<const ShopItemInfo*> GoodsCatalog::getAllItems() const {
    std::vector<const ShopItemInfo*> items;
    items.reserve(m_items.size());
    for (const auto& [id, item] : m_items) items.push_back(item.get());
    std::sort(items.begin(), items.end(),
              [](const ShopItemInfo* a, const ShopItemInfo* b) { return a->catalogOrder < b->catalogOrder; });
    return items;
}

std::vector<const ShopItemInfo*> GoodsCatalog::getShopItems() const {
    std::vector<const ShopItemInfo*> items = getAllItems();
    // Flags of 6 (2 + 4) have the bit and stay; flags of 9 (1 + 8) do not.
    std::erase_if(items, [](const ShopItemInfo* item) { return (item->flags & static_cast<std::int32_t>(ItemFlag::CAN_BUY_IN_SHOP)) == 0; });
    return items;
}

} // namespace zorva

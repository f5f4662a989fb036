#pragma once

#include <cstdint>

#include "engine/core/Id.h"
#include "game/database/GameCurrency.h"
#include "game/database/ISerializable.h"
#include "game/state/ItemPrices.h"

namespace zorva {

struct ShopItemInfo;

// One owned weapon: its identity within the profile, its goods Id and its
// upgrade level (1 to 5).
class UniquePlayerItem : public ISerializable {
public:
    static constexpr std::int32_t kMaxUpgradeLevel = 5;

    UniquePlayerItem() = default;
    UniquePlayerItem(std::int64_t id, grelt::Id name, std::int32_t upgradeLevel = 1)
        : m_id(id), m_name(name), m_upgradeLevel(upgradeLevel) {}

    // The goods record of the weapon in the installed database, or null.
    const ShopItemInfo* getGoods() const;
    WeaponUpgradeResources getNextUpgradeResources() const;
    // Below the highest level, the next price affordable for the installed
    // game state, and enough of the resource in the player's stacked items.
    bool canUpgrade() const;
    // Half the goods price plus half the price of every upgrade step taken;
    // the loot boxes spent on upgrades are not refunded.
    GameCurrency getSellPrice() const;

    Json::Value toJson() const override;
    void fromJson(const Json::Value& value) override;

    friend bool operator==(const UniquePlayerItem& a, const UniquePlayerItem& b) {
        return a.m_id == b.m_id && a.m_name == b.m_name && a.m_upgradeLevel == b.m_upgradeLevel;
    }

    std::int64_t m_id = 0;
    grelt::Id m_name;
    std::int32_t m_upgradeLevel = 1;
};

} // namespace zorva

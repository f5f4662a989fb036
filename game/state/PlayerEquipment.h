#pragma once

#include <vector>

#include "game/database/GoodsCatalog.h"
#include "game/database/ISerializable.h"
#include "game/state/UniquePlayerItem.h"

namespace zorva {

class GameState;

// The weapons equipped on the current ship, in the order they were equipped.
//
// The current ship decides what fits: primary weapons up to its weapon slot
// count, one secondary weapon when it carries missiles, nothing else. A
// weapon or ship missing from the catalogs (an old save, edited data) is
// refused.
class PlayerEquipment : public ISerializable {
public:
    // The ship is the owner's current ship; without an owner, the installed
    // game state's.
    explicit PlayerEquipment(const GameState* owner = nullptr) : m_owner(owner) {}

    // Appends the item when the current ship accepts it.
    bool equip(const UniquePlayerItem& item);
    // Whether the current ship has a place for the item.
    bool accepts(const UniquePlayerItem& item) const;
    // Copies of the equipped items of that goods type, in list order.
    std::vector<UniquePlayerItem> getItemsOfType(ItemType type) const;

    const std::vector<UniquePlayerItem>& getItems() const { return m_items; }
    std::vector<UniquePlayerItem>& getItems() { return m_items; }
    void setOwner(const GameState* owner) { m_owner = owner; }

    // {"m_equipment": [item, ...]}.
    Json::Value toJson() const override;
    void fromJson(const Json::Value& value) override;

private:
    const GameState* owner() const;

    std::vector<UniquePlayerItem> m_items;
    const GameState* m_owner = nullptr;
};

} // namespace zorva

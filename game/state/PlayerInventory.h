#pragma once

#include <cstdint>
#include <unordered_set>
#include <vector>

#include "engine/core/Id.h"
#include "game/database/Inventory.h"
#include "game/database/ISerializable.h"
#include "game/state/PlayerEquipment.h"
#include "game/state/UniquePlayerItem.h"

namespace zorva {

class GameState;

// Everything the player owns as items: weapons one by one (each with its own
// identity and upgrade level), the weapons equipped on the current ship,
// stacked goods, and the "new" marks the hangar shows.
//
// Goods of a weapon type (PRIMARY_WEAPON, SECONDARY_WEAPON) become unique
// items; every other type stacks in m_otherItems. An item is either owned
// (m_uniqueItems) or equipped, never both. A goods Id missing from the
// catalog is not addable.
//
// New items take their identity from the owner's item counter. Events
// (SimpleEvent 32 after items were added with the new mark, 33 after a mark
// was cleared by a "seen" operation) go to the installed event bus.
class PlayerInventory : public ISerializable {
public:
    // The owner's item counter numbers new items and the owner's current
    // ship decides what can be equipped; without an owner, the installed
    // game state's.
    explicit PlayerInventory(GameState* owner = nullptr);

    void setOwner(GameState* owner);

    // Nothing for a count of 0 or less or an Id missing from the catalog.
    void addItem(grelt::Id item, std::int32_t count, bool markNew);
    // Nothing is added when any of the items has a weapon type.
    void addOtherItems(const Inventory& items);
    void removeOtherItem(grelt::Id item, std::int32_t count);
    // Removes the first owned (unequipped) item with that identity.
    void removeUniqueItem(const UniquePlayerItem& item);
    // Equips the first owned item with that goods Id.
    void equipItem(grelt::Id item);
    // Moves the owned item with that identity into the equipment; an item
    // the ship refuses goes back to the end of the owned list.
    void equipUniqueItem(const UniquePlayerItem& item);
    // Moves the equipped item with that identity back to the owned list.
    void unequipItem(const UniquePlayerItem& item);
    // After the current ship changed: offers the equipped items to the new
    // ship in their order; those it refuses go back to the owned list.
    void revalidateEquipment();
    // One level up (at most 5) for the equipped item with that identity;
    // returns the item as it now is, or the argument when none is equipped.
    UniquePlayerItem upgradeEquippedItem(const UniquePlayerItem& item);
    bool hasEquippedOfType(ItemType type) const;
    bool canUpgradeAnyEquipped() const;
    PlayerEquipment& getEquipment() { return m_equipment; }
    const PlayerEquipment& getEquipment() const { return m_equipment; }

    void markUniqueItemSeen(std::int64_t id);
    void markOtherItemSeen(grelt::Id item);
    void clearNewOtherItems() { m_newOtherItems.clear(); }
    void clearNewUniqueItems() { m_newUniqueItems.clear(); }

    Json::Value toJson() const override;
    // Each key is read only when present. With a goods catalog of any
    // goods installed, items whose goods it lacks (or whose type does not fit their list)
    // are left out, each named once on standard error. A stack count below
    // 0 drops the stack, one above kMaxStackCount is held to it, and a
    // weapon level outside 1 to 5 goes to the nearer end, each in one line.
    void fromJson(const Json::Value& value) override;

    // The most units of one goods a saved game keeps: far beyond what play
    // gathers, and far enough below the counts' 32-bit end that no gain
    // after loading reaches it.
    static constexpr std::int32_t kMaxStackCount = 1'000'000'000;

    // After a saved game is read: `counter` (the owner's item counter) is
    // raised to the highest identity held, and every weapon sharing its
    // identity with one before it (equipped ones first, then owned, in
    // order), or an identity below 1, gets a new one from the counter (once
    // the counter is at its end, the lowest identity nobody holds), each
    // named in one line. Marks
    // of new weapons that nobody holds are left out.
    void giveEveryWeaponItsOwnId(std::int64_t& counter);

    std::vector<UniquePlayerItem> m_uniqueItems;
    Inventory m_otherItems;
    PlayerEquipment m_equipment;
    std::unordered_set<grelt::Id> m_newOtherItems;
    std::unordered_set<std::int64_t> m_newUniqueItems;

private:
    // The identity of a new weapon: the counter's next one, or, once the
    // counter is at its end, the lowest one nobody holds.
    std::int64_t newWeaponId(std::int64_t& counter) const;
    GameState* owner() const;
    void dropUnknownGoods();
    // `savedCounts`: the goods' counts as the save wrote them, for the lines.
    void keepCountsAndLevelsInRange(const Json::Value& savedCounts);

    GameState* m_owner = nullptr;
};

} // namespace zorva

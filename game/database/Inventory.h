#pragma once

#include <cstdint>
#include <unordered_map>
#include <unordered_set>

#include "engine/core/Id.h"
#include "game/database/GoodsCatalog.h"
#include "game/database/ISerializable.h"

namespace zorva {

// Stackable goods: how many units of each goods Id are held, and a running
// total. Used for the player's stacked items, cargo, mined ore, mission
// loot and rewards, and ship recipes (the goods a craft or a skin costs).
//
// The total is not the sum of the counts: it rises with every addition and
// falls with every removal, by the count asked for, and never below 0, so
// removing more than is held (or an item that is absent) lowers it further
// than the counts fall. Callers that show "how much cargo is used" rely on
// that running figure as it is.
//
// Counts are 32-bit and stop at their ends rather than overflow or wrap.
// Main thread only.
class Inventory : public ISerializable {
public:
    Inventory();

    // Adds count units (the entry is made at 0 when absent, so a count of 0
    // leaves an entry holding 0) and raises the total by count; a negative
    // count lowers both.
    void addItem(grelt::Id item, std::int32_t count);
    // Lowers the entry and the total by count, each floored at 0; an entry
    // that reaches 0 is removed.
    void removeItem(grelt::Id item, std::int32_t count);
    // Removes the entry; the total falls by the units it held.
    void removeAllItems(grelt::Id item);
    // Removes one unit of an item chosen uniformly among the distinct items
    // held (not weighted by count) with the engine's random generator, and
    // returns its Id; the empty Id, with nothing changed, when the total is 0.
    grelt::Id takeRandomItem();
    // 0 for an item the inventory does not hold.
    std::int32_t getItemCount(grelt::Id item) const;
    // The sum of the counts of the items whose goods record has that type;
    // an item without a record in the installed database matches no type.
    std::int32_t countByType(ItemType type) const;
    // Adds every item of other, one at a time.
    void merge(const Inventory& other);
    void clear();

    std::int32_t getTotalCount() const { return m_total; }
    bool empty() const { return m_counts.empty(); }
    const std::unordered_map<grelt::Id, std::int32_t>& getItems() const { return m_counts; }
    const std::unordered_set<grelt::Id>& getPresentItems() const { return m_present; }

    // {"m_counts": {"<Id hash>": count, ...}}, entries holding 0 included.
    Json::Value toJson() const override;
    // Reads into a freshly built inventory: the counts as written, the
    // total their sum.
    void fromJson(const Json::Value& value) override;

    friend bool operator==(const Inventory& a, const Inventory& b) {
        return a.m_counts == b.m_counts && a.m_total == b.m_total;
    }

private:
    std::unordered_set<grelt::Id> m_present;
    std::unordered_map<grelt::Id, std::int32_t> m_counts;
    std::int32_t m_total = 0;
};

} // namespace zorva

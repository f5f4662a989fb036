#pragma once

#include <cstdint>
#include <unordered_map>

#include "engine/core/Id.h"

namespace zorva {

// Stackable item counts by goods Id, with their total. Ship recipes are
// inventories: the goods a craft or a skin costs.
class Inventory {
public:
    // Adds count units of the item (an entry is made when it is new) and
    // raises the total by the same count.
    void addItem(grelt::Id item, std::int32_t count);

    // 0 for an item the inventory does not hold.
    std::int32_t getItemCount(grelt::Id item) const;
    std::int64_t getTotalCount() const { return m_total; }
    bool empty() const { return m_items.empty(); }
    const std::unordered_map<grelt::Id, std::int32_t>& getItems() const { return m_items; }

    friend bool operator==(const Inventory&, const Inventory&) = default;

private:
    std::unordered_map<grelt::Id, std::int32_t> m_items;
    std::int64_t m_total = 0;
};

} // namespace zorva

#include "game/database/Inventory.h"

namespace zorva {

void Inventory::addItem(grelt::Id item, std::int32_t count) {
    // Counts come from script data; wrap like the 32-bit value they are
    // rather than overflow.
    std::int32_t& held = m_items[item];
    held = static_cast<std::int32_t>(static_cast<std::uint32_t>(held) + static_cast<std::uint32_t>(count));
    m_total += count;
}

std::int32_t Inventory::getItemCount(grelt::Id item) const {
    auto it = m_items.find(item);
    return it == m_items.end() ? 0 : it->second;
}

} // namespace zorva

/*
 * Keeps one record per entity in a store and looks it up at the start of each operation, so a
 * missing record ends in a no-op, a zero or a null. A new record has capacity 0, so the capacity
 * has to be set before cargo is added or all of it is dropped. The two cargo setters together keep
 * the amount between 0 and the capacity, and the free space and fill ratio rely on that.
 */
#include "game/gameplay/GoodsComponentProcessor.h"

#include <algorithm>

namespace zorva {

GoodsComponentProcessor::GoodsComponentProcessor() = default;

GoodsComponentProcessor::~GoodsComponentProcessor() = default;

void GoodsComponentProcessor::add(grelt::Entity entity) {
    if (!entity.isValid() || m_store.has(entity)) {
        return;
    }
    Data data;
    data.entity = entity;
    m_store.add(entity, std::move(data));
}

// Points into the stored record, so changes made through it change the hold itself. It must not be
// used once the entity's record is removed.
Inventory* GoodsComponentProcessor::getInventory(grelt::Entity entity) {
    Data* data = m_store.find(entity);
    return data != nullptr ? &data->inventory : nullptr;
}

void GoodsComponentProcessor::addInventory(grelt::Entity entity, const Inventory& other) {
    Data* data = m_store.find(entity);
    if (data == nullptr) {
        return;
    }
    // Only counts of items already present change while the walk runs (a
    // hold merged into itself doubles), so the walk stays valid.
    for (const auto& [item, count] : other.getItems()) {
        data->inventory.addItem(item, count);
    }
}

void GoodsComponentProcessor::addItem(grelt::Entity entity, grelt::Id item, std::int32_t count) {
    if (Data* data = m_store.find(entity)) {
        data->inventory.addItem(item, count);
    }
}

void GoodsComponentProcessor::setCargoCapacity(grelt::Entity entity, std::int32_t capacity) {
    Data* data = m_store.find(entity);
    if (data == nullptr || capacity < 0) {
        return;
    }
    data->cargoCapacity = capacity;
    // With 80 units held, a capacity cut from 100 to 50 leaves 50; raising the capacity leaves the
    // amount as it is.
    data->cargoAmount = std::min(data->cargoAmount, capacity);
}

void GoodsComponentProcessor::addCargo(grelt::Entity entity, std::int32_t units) {
    Data* data = m_store.find(entity);
    if (data == nullptr || units < 0) {
        return;
    }
    // Summed wide: a huge delivery must fill the hold, not wrap around.
    const std::int64_t sum = static_cast<std::int64_t>(data->cargoAmount) + units;
    // Capacity 100, amount 90 and 25 more units: the sum is 115 and 100 is stored. The result
    // never exceeds the capacity, so it fits back into 32 bits.
    data->cargoAmount = static_cast<std::int32_t>(std::min<std::int64_t>(data->cargoCapacity, sum));
}

std::int32_t GoodsComponentProcessor::getCargoCapacity(grelt::Entity entity) const {
    const Data* data = m_store.find(entity);
    return data != nullptr ? data->cargoCapacity : 0;
}

std::int32_t GoodsComponentProcessor::getCargoAmount(grelt::Entity entity) const {
    const Data* data = m_store.find(entity);
    return data != nullptr ? data->cargoAmount : 0;
}

std::int32_t GoodsComponentProcessor::getFreeCargoSpace(grelt::Entity entity) const {
    const Data* data = m_store.find(entity);
    return data != nullptr ? data->cargoCapacity - data->cargoAmount : 0;
}

float GoodsComponentProcessor::getCargoFillRatio(grelt::Entity entity) const {
    const Data* data = m_store.find(entity);
    // A capacity of 0 would make the division below 0 by 0, which gives NaN.
    if (data == nullptr || data->cargoCapacity == 0) {
        return 0.0f;
    }
    return static_cast<float>(data->cargoAmount) / static_cast<float>(data->cargoCapacity);
}

} // namespace zorva

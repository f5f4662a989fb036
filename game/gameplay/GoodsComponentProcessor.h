#pragma once

#include <cstdint>

#include "engine/core/Entity.h"
#include "engine/core/Id.h"
#include "engine/world/ComponentDataStore.h"
#include "engine/world/EntityComponentProcessor.h"
#include "game/database/Inventory.h"

namespace zorva {

// A hold of goods per entity: an Inventory of whatever items were added
// (power-up items, loot, ore) and, apart from it, a cargo counter of units
// against a capacity (mined ore). Neither touches the other: adding items
// does not fill the cargo and adding cargo adds no item.
//
// There is no loader: the level, the entity factory and the mining process
// add components in code. Operations on an entity without the component do
// nothing and answer 0 (the inventory: null). Main thread only.
class GoodsComponentProcessor final : public grelt::EntityComponentProcessor {
public:
    struct Data {
        grelt::Entity entity;
        Inventory inventory;
        std::int32_t cargoCapacity = 0;
        // Never above the capacity after a cargo operation.
        std::int32_t cargoAmount = 0;
    };

    GoodsComponentProcessor();
    ~GoodsComponentProcessor() override;

    void update(float) override {}
    void draw(grelt::RenderQueue&) override {}
    bool has(grelt::Entity entity) const override { return m_store.has(entity); }
    void remove(grelt::Entity entity) override { m_store.remove(entity); }

    // An empty hold of capacity 0; an entity that has one keeps it.
    void add(grelt::Entity entity);

    Inventory* getInventory(grelt::Entity entity);
    // Every item of `other`, one at a time, with its count.
    void addInventory(grelt::Entity entity, const Inventory& other);
    void addItem(grelt::Entity entity, grelt::Id item, std::int32_t count);

    // Ignored when negative; the amount held is cut to the new capacity.
    void setCargoCapacity(grelt::Entity entity, std::int32_t capacity);
    // Ignored when negative; what does not fit is dropped.
    void addCargo(grelt::Entity entity, std::int32_t units);
    std::int32_t getCargoCapacity(grelt::Entity entity) const;
    std::int32_t getCargoAmount(grelt::Entity entity) const;
    std::int32_t getFreeCargoSpace(grelt::Entity entity) const;
    // Amount over capacity; 0 for a hold of capacity 0.
    float getCargoFillRatio(grelt::Entity entity) const;

private:
    grelt::ComponentDataStore<Data> m_store;
};

} // namespace zorva

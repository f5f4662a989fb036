/*
 * Checks two stores kept per entity: a cargo counter with a capacity, and an inventory of named
 * items with counts. The counter is driven by a table of step lists whose end state is compared
 * with expected numbers; the inventory is driven by direct calls, which show that neither store
 * feeds the other. Entities are bare handles used as keys, so no world or services are set up.
 * After a hold is removed its getters fall back to null or zero.
 */
#include "game/gameplay/GoodsComponentProcessor.h"

#include <gtest/gtest.h>

namespace zorva {
namespace {

using grelt::Entity;

struct CargoStep {
    enum Op { SetCapacity, AddCargo } op;
    std::int32_t value;
};

// The last four fields are the state expected after the final step. Free space is capacity minus
// amount and fill is amount over capacity, so 25 of 100 gives 75 and 0.25; without capacity the
// fill is 0 instead of a division by zero.
struct CargoCase {
    const char* name;
    std::vector<CargoStep> steps;
    std::int32_t capacity;
    std::int32_t amount;
    std::int32_t free;
    float fill;
};

TEST(GoodsComponentProcessor, CargoCounter) {
    // Cutting a capacity of 100 to 50 with 80 aboard drops 30. In the last row 647 units of room
    // remain before a delivery of 2147483000, so a plain 32-bit sum would overflow.
    const CargoCase cases[] = {
        {"new hold", {}, 0, 0, 0, 0.0f},
        {"partly filled", {{CargoStep::SetCapacity, 100}, {CargoStep::AddCargo, 25}}, 100, 25, 75, 0.25f},
        {"capacity cut below the amount",
         {{CargoStep::SetCapacity, 100}, {CargoStep::AddCargo, 80}, {CargoStep::SetCapacity, 50}},
         50, 50, 0, 1.0f},
        {"overflow is dropped",
         {{CargoStep::SetCapacity, 100}, {CargoStep::AddCargo, 80}, {CargoStep::AddCargo, 30}},
         100, 100, 0, 1.0f},
        {"negative values change nothing",
         {{CargoStep::SetCapacity, 100}, {CargoStep::AddCargo, 40}, {CargoStep::AddCargo, -10},
          {CargoStep::SetCapacity, -5}},
         100, 40, 60, 0.4f},
        {"no cargo without capacity", {{CargoStep::AddCargo, 10}}, 0, 0, 0, 0.0f},
        {"a huge delivery fills the hold",
         {{CargoStep::SetCapacity, 2147483647}, {CargoStep::AddCargo, 2147483000}, {CargoStep::AddCargo, 2147483000}},
         2147483647, 2147483647, 0, 1.0f},
    };
    for (const CargoCase& c : cases) {
        SCOPED_TRACE(c.name);
        GoodsComponentProcessor goods;
        const Entity ship = Entity::make(1, 1);
        goods.add(ship);
        for (const CargoStep& step : c.steps) {
            if (step.op == CargoStep::SetCapacity) {
                goods.setCargoCapacity(ship, step.value);
            } else {
                goods.addCargo(ship, step.value);
            }
        }
        EXPECT_EQ(goods.getCargoCapacity(ship), c.capacity);
        EXPECT_EQ(goods.getCargoAmount(ship), c.amount);
        EXPECT_EQ(goods.getFreeCargoSpace(ship), c.free);
        EXPECT_FLOAT_EQ(goods.getCargoFillRatio(ship), c.fill);
        EXPECT_TRUE(goods.getInventory(ship)->empty()) << "cargo adds no item";
    }
}

TEST(GoodsComponentProcessor, ItemsAndCargoAreIndependent) {
    GoodsComponentProcessor goods;
    const Entity ship = Entity::make(1, 1);
    goods.add(ship);
    // Leaves the counter room, so items wrongly counted as cargo would show up in the amount.
    goods.setCargoCapacity(ship, 10);
    goods.addItem(ship, "goods_ore_crystal", 3);
    goods.addItem(ship, "goods_ore_crystal", -1);
    Inventory loot;
    loot.addItem("goods_ore_crystal", 4);
    loot.addItem("loot_box_1", 1);
    goods.addInventory(ship, loot);
    const Inventory& hold = *goods.getInventory(ship);
    // A negative count takes items away, unlike negative cargo: 3 - 1 + 4 gives 6.
    EXPECT_EQ(hold.getItemCount("goods_ore_crystal"), 6);
    EXPECT_EQ(hold.getItemCount("loot_box_1"), 1);
    EXPECT_EQ(hold.getTotalCount(), 7);
    EXPECT_EQ(goods.getCargoAmount(ship), 0) << "items fill no cargo";
}

TEST(GoodsComponentProcessor, RemovingAHoldLeavesTheOthersWhole) {
    GoodsComponentProcessor goods;
    const Entity first = Entity::make(1, 1);
    const Entity last = Entity::make(2, 1);
    goods.add(first);
    goods.add(last);
    goods.setCargoCapacity(last, 30);
    goods.addItem(last, "loot_box_1", 2);
    goods.remove(first);
    EXPECT_FALSE(goods.has(first));
    EXPECT_EQ(goods.getInventory(first), nullptr);
    EXPECT_EQ(goods.getCargoCapacity(first), 0);
    // The entity has no hold any more, so this must return without disturbing the remaining one.
    goods.addCargo(first, 5);
    EXPECT_EQ(goods.getCargoCapacity(last), 30);
    EXPECT_EQ(goods.getInventory(last)->getItemCount("loot_box_1"), 2);
}

} // namespace
} // namespace zorva

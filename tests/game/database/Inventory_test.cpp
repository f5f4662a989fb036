/*
 * Checks the bookkeeping of an inventory, which keeps a count for each item, a set of the items
 * present and a running total. The total is not the sum of the counts: a removal can make the two
 * differ, and random takes are gated by the total. Merging and loading work from the counts
 * instead, so a loaded inventory has a total that agrees with them again. The last test installs a
 * catalog as a game service, since counting by type needs to look items up.
 */
#include "game/database/Inventory.h"

#include <gtest/gtest.h>

#include <functional>
#include <limits>

#include "GameDataFixture.h"
#include "engine/core/JsonUtils.h"
#include "engine/core/Random.h"
#include "game/app/GameServices.h"

namespace zorva::testing {
namespace {

const grelt::Id A("goods_a");
const grelt::Id B("goods_b");

TEST(InventoryTest, TheTotalRunsApartFromTheCounts) {
    struct Case {
        const char* name;
        std::function<void(Inventory&)> steps;
        std::int32_t countA;
        std::int32_t countB;
        std::int32_t total;
    };
    // A removal lowers the item's count and the total separately, each stopping at 0, and the
    // total falls by the amount asked for, not the amount held. With 3 of A and 4 of B, removing
    // 10 of A takes the total from 7 to 0 while B still has 4. removeAllItems takes off only what
    // is held: 7 - 3 = 4.
    const Case cases[] = {
        {"remove more than held", [](Inventory& i) { i.addItem(A, 3); i.removeItem(A, 5); }, 0, 0, 0},
        {"the total falls by all that was asked",
         [](Inventory& i) { i.addItem(A, 3); i.addItem(B, 4); i.removeItem(A, 10); }, 0, 4, 0},
        {"remove an absent item", [](Inventory& i) { i.addItem(B, 6); i.removeItem(A, 2); }, 0, 6, 4},
        {"remove all of one", [](Inventory& i) { i.addItem(A, 3); i.addItem(B, 4); i.removeAllItems(A); }, 0, 4, 4},
        {"a negative addition", [](Inventory& i) { i.addItem(A, 5); i.addItem(A, -2); }, 3, 0, 3},
        {"a negative removal of an absent item adds it",
         [](Inventory& i) { i.addItem(B, 1); i.removeItem(A, -3); }, 3, 1, 4},
        {"stops at the top instead of wrapping",
         [](Inventory& i) { i.addItem(A, std::numeric_limits<std::int32_t>::max()); i.addItem(A, 1); },
         std::numeric_limits<std::int32_t>::max(), 0, std::numeric_limits<std::int32_t>::max()},
    };
    for (const Case& c : cases) {
        Inventory inventory;
        c.steps(inventory);
        EXPECT_EQ(inventory.getItemCount(A), c.countA) << c.name;
        EXPECT_EQ(inventory.getItemCount(B), c.countB) << c.name;
        EXPECT_EQ(inventory.getTotalCount(), c.total) << c.name;
        // Equal sizes, together with every counted item being found in the present set, prove that
        // both hold exactly the same items.
        EXPECT_EQ(inventory.getPresentItems().size(), inventory.getItems().size()) << c.name;
        for (const auto& [item, count] : inventory.getItems()) {
            EXPECT_EQ(inventory.getPresentItems().count(item), 1u) << c.name;
        }
    }
}

TEST(InventoryTest, AZeroEntryIsPresentUntilTaken) {
    Inventory inventory;
    inventory.addItem(A, 0);
    EXPECT_EQ(inventory.getPresentItems().count(A), 1u);
    EXPECT_EQ(inventory.takeRandomItem(), grelt::Id()); // the total is 0
    // The total goes 1, 0, 1, while A stays present with a count of 0.
    inventory.addItem(B, 1);
    inventory.removeItem(B, 1);
    inventory.addItem(B, 1);
    // Now the total is 1: either present item may be drawn.
    const grelt::Id taken = inventory.takeRandomItem();
    EXPECT_TRUE(taken == A || taken == B);
    // Neither item had more than one unit, so whichever is drawn must leave the present set.
    EXPECT_EQ(inventory.getPresentItems().count(taken), 0u);
}

TEST(InventoryTest, TakingTheLastUnitEmptiesTheInventory) {
    Inventory inventory;
    EXPECT_EQ(inventory.takeRandomItem(), grelt::Id());
    inventory.addItem(A, 1);
    // With one item present the draw has a single outcome, so no seed is needed.
    EXPECT_EQ(inventory.takeRandomItem(), A);
    EXPECT_TRUE(inventory.empty());
    EXPECT_EQ(inventory.getTotalCount(), 0);
}

TEST(InventoryTest, ARandomTakeIsUniformOverItemsNotUnits) {
    // A fixed seed makes the thousand draws below the same on every run.
    grelt::utils::srand(7);
    Inventory many;
    many.addItem(A, 1000);
    many.addItem(B, 1);
    int tookB = 0;
    for (int trial = 0; trial < 1000; ++trial) {
        // Each draw starts from a fresh copy; taking from one shared inventory would use up the
        // single B and leave only A to draw.
        Inventory copy = many;
        if (copy.takeRandomItem() == B) ++tookB;
    }
    // Weighted by units B would come up about once.
    EXPECT_GT(tookB, 400);
    EXPECT_LT(tookB, 600);
}

TEST(InventoryTest, MergeAddsEveryItemOfTheOther) {
    Inventory target;
    target.addItem(A, 2);
    target.removeItem(B, 1); // total back at 1
    Inventory other;
    other.addItem(A, 3);
    other.addItem(B, 4);
    other.removeItem(A, 10); // the other's total drifts; merge adds counts
    // The other holds 4 of B and none of A, with a total of 0. Adding its counts gives 1 + 4 = 5;
    // adding its total would have left 1.
    target.merge(other);
    EXPECT_EQ(target.getItemCount(A), 2);
    EXPECT_EQ(target.getItemCount(B), 4);
    EXPECT_EQ(target.getTotalCount(), 5);
    // Here merge reads the same counts it is changing; each must still double just once, B from 4
    // to 8.
    target.merge(target);
    EXPECT_EQ(target.getItemCount(B), 8);
}

TEST(InventoryTest, SavesCountsByIdTextAndReadsTheTotalAsTheirSum) {
    Inventory inventory;
    // An empty inventory still writes its m_counts record, with nothing in it.
    EXPECT_EQ(inventory.toJson(), grelt::JsonUtils::fromString(R"({"m_counts": {}})"));
    inventory.addItem(A, 3);
    inventory.addItem(B, 0);
    inventory.removeItem(grelt::Id("absent"), 2); // total 1, counts 3 and 0
    const Json::Value saved = inventory.toJson();
    EXPECT_EQ(saved["m_counts"][A.toString()].asInt(), 3);
    EXPECT_EQ(saved["m_counts"][B.toString()].asInt(), 0);

    Inventory back;
    back.fromJson(saved);
    EXPECT_EQ(back.getItems(), inventory.getItems());
    EXPECT_EQ(back.getPresentItems(), inventory.getPresentItems());
    // The saved inventory's total was 3 - 2 = 1, but loading sums the counts, 3 + 0, so the drift
    // does not survive a save.
    EXPECT_EQ(back.getTotalCount(), 3);

    Inventory none;
    // A record without m_counts is read as an empty inventory, not as an error.
    none.fromJson(Json::Value(Json::objectValue));
    EXPECT_TRUE(none.empty());
}

TEST(InventoryTest, ACountThatIsNoNumberCostsOnlyItsStack) {
    Inventory inventory;
    ::testing::internal::CaptureStderr();
    // Keys are id values as text. A string is refused even when it spells a number, as "3" does,
    // while 2.0 is a number and reads as 2.
    inventory.fromJson(grelt::JsonUtils::fromString(R"({"m_counts": {"1": "3", "2": 4, "3": {}, "4": 1e12, "5": 2.0}})"));
    EXPECT_EQ(::testing::internal::GetCapturedStderr(),
              "zorva: saved game: m_counts 1 is not a number; the stack is left out\n"
              "zorva: saved game: m_counts 3 is not a number; the stack is left out\n");
    EXPECT_EQ(inventory.getItemCount(grelt::Id::fromValue(1)), 0);
    EXPECT_EQ(inventory.getItemCount(grelt::Id::fromValue(2)), 4);
    // Beyond 32 bits a count is held to their end; its owner holds it to its range.
    EXPECT_EQ(inventory.getItemCount(grelt::Id::fromValue(4)), 2147483647);
    EXPECT_EQ(inventory.getItemCount(grelt::Id::fromValue(5)), 2);
}

// A record of the wrong type throws, and its owner reads it as new; counts
// of the wrong type cost only the counts, with one line.
TEST(InventoryTest, ARecordOfTheWrongTypeThrowsAndCountsOfTheWrongTypeReadAsNone) {
    Inventory inventory;
    EXPECT_THROW(inventory.fromJson(grelt::JsonUtils::fromString("[]")), std::exception);
    // Goods held beforehand show that loading replaces the contents: this stack must be gone
    // although the record brings nothing in its place.
    inventory.addItem(grelt::Id::fromValue(1), 3);
    ::testing::internal::CaptureStderr();
    inventory.fromJson(grelt::JsonUtils::fromString(R"({"m_counts": [3]})"));
    EXPECT_EQ(::testing::internal::GetCapturedStderr(),
              "zorva: saved game: m_counts is not a record of counts; the goods are read as none\n");
    EXPECT_EQ(inventory.getTotalCount(), 0);
    EXPECT_EQ(inventory.getItemCount(grelt::Id::fromValue(1)), 0);
}

class InventoryCatalogTest : public GameDataFixture {};

TEST_F(InventoryCatalogTest, CountsByTypeOnlyItemsTheCatalogKnows) {
    run(R"(g_goods <- [
        { id = "goods_a", icon_path = "", type = ItemType.ORE, flags = 0, price = zorva.MakeCurrency(1, 0) },
        { id = "goods_b", icon_path = "", type = ItemType.NPC_LOOT, flags = 0, price = zorva.MakeCurrency(1, 0) },
    ];)");
    // The goods must be defined in the VM before this load, which builds the catalog from them.
    database().load(data_->vm(), files_);
    GameServices installed;
    // Declared before the scope that installs it, so it is destroyed after that scope has ended.
    installed.database = &database();
    ScopedGameServices scope(installed);

    Inventory inventory;
    EXPECT_EQ(inventory.countByType(ItemType::ORE), 0);
    inventory.addItem(A, 3);
    inventory.addItem(B, 2);
    // An item the catalog lacks has no type, so its 7 units are in no result below; ORE gives A's
    // 3 units, not the number of items.
    inventory.addItem(grelt::Id("goods_unknown"), 7);
    EXPECT_EQ(inventory.countByType(ItemType::ORE), 3);
    EXPECT_EQ(inventory.countByType(ItemType::NPC_LOOT), 2);
    EXPECT_EQ(inventory.countByType(ItemType::EQUIPMENT), 0);
}

} // namespace
} // namespace zorva::testing

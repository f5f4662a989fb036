/*
 * Checks how a player's inventory files what it receives: weapons become numbered items, goods
 * become counts, and a separate equipment list takes weapons as far as the current ship allows.
 * The tests add items, move some between the owned list and the equipment, and compare lists of
 * ids, so the order of both lists is part of what they pin down. Ids come from a counter kept in
 * the game state, and the fixture makes a fresh state before each test, so the first item added
 * has id 1. The last two tests carry the result through JSON into a second inventory.
 */
#include "game/state/PlayerInventory.h"

#include <gtest/gtest.h>
#include <json/writer.h>

#include <vector>

#include "StateFixture.h"
#include "game/app/Events.h"

namespace zorva::testing {
namespace {

const grelt::Id kGun("gun");
const grelt::Id kMissile("missile");
const grelt::Id kOre("ore");

// Keeps the order of the given list, so comparing the result with a vector checks positions as
// well as membership.
std::vector<std::int64_t> ids(const std::vector<UniquePlayerItem>& items) {
    std::vector<std::int64_t> result;
    for (const auto& item : items) result.push_back(item.m_id);
    return result;
}

// Gives each test an empty inventory on the "three_slots" ship, which takes three guns and one
// missile, as the test of the smaller ship shows. The catalog has to be loaded before items are
// added, since goods it lacks are not accepted.
class PlayerInventoryTest : public StateFixture {
protected:
    void SetUp() override {
        StateFixture::SetUp();
        loadData();
        state_ = &freshState();
        state_->setPlayerShip(grelt::Id("three_slots"));
        inventory_ = state_->m_playerInventory.get();
    }

    // Reduces the recorded events to their ids in order of arrival, so one comparison checks the
    // number of events, their kind and their order.
    std::vector<std::int32_t> idsOf() const {
        std::vector<std::int32_t> result;
        for (const auto& e : simple_.events) result.push_back(e.id);
        return result;
    }

    // Both pointers only refer: the inventory belongs to the state, so it must not be used after
    // the state is replaced.
    GameState* state_ = nullptr;
    PlayerInventory* inventory_ = nullptr;
    EventLog<events::SimpleEvent> simple_{bus_};
};

TEST_F(PlayerInventoryTest, WeaponsBecomeNumberedItemsAndGoodsStack) {
    // One call makes three separate items with ids 1 to 3 but publishes a single event 32, as the
    // event list further down shows.
    inventory_->addItem(kGun, 3, true);
    EXPECT_EQ(ids(inventory_->m_uniqueItems), (std::vector<std::int64_t>{1, 2, 3}));
    EXPECT_EQ(inventory_->m_newUniqueItems, (std::unordered_set<std::int64_t>{1, 2, 3}));
    EXPECT_EQ(state_->m_itemIdsCounter, 3);

    inventory_->addItem(kOre, 4, true);
    EXPECT_EQ(inventory_->m_otherItems.getItemCount(kOre), 4);
    // Goods are announced with event 32 too, yet addItem puts no new mark on them, even with the
    // flag set.
    EXPECT_TRUE(inventory_->m_newOtherItems.empty());
    EXPECT_EQ(idsOf(), (std::vector<std::int32_t>{32, 32}));

    // With the flag false the ore still stacks, 4 + 2 = 6, but no third event is published.
    inventory_->addItem(kOre, 2, false);
    EXPECT_EQ(inventory_->m_otherItems.getItemCount(kOre), 6);
    EXPECT_EQ(idsOf().size(), 2u);
}

TEST_F(PlayerInventoryTest, NothingIsAddedForABadCountOrAnUnknownId) {
    inventory_->addItem(kGun, 0, true);
    inventory_->addItem(kOre, -3, true);
    inventory_->addItem(grelt::Id("no_such_goods"), 2, true);
    EXPECT_TRUE(inventory_->m_uniqueItems.empty());
    EXPECT_TRUE(inventory_->m_otherItems.empty());
    EXPECT_TRUE(simple_.events.empty());
    // The counter must not move for a refused gun, so a refusal uses up no id.
    EXPECT_EQ(state_->m_itemIdsCounter, 0);
}

TEST_F(PlayerInventoryTest, OtherItemsWithAWeaponAmongThemAreRefusedWhole) {
    Inventory loot;
    loot.addItem(kOre, 2);
    loot.addItem(grelt::Id("no_such_goods"), 1);
    inventory_->addOtherItems(loot);
    // An unknown id does not hold back the rest of the loot: the two ore arrive.
    EXPECT_EQ(inventory_->m_otherItems.getItemCount(kOre), 2);

    loot.addItem(kGun, 1);
    inventory_->addOtherItems(loot);
    // A weapon does block the whole transfer. The loot still holds two ore, so a partial transfer
    // would show 4 here instead of 2.
    EXPECT_EQ(inventory_->m_otherItems.getItemCount(kOre), 2);
    EXPECT_EQ(inventory_->m_otherItems.getItemCount(kGun), 0);
}

TEST_F(PlayerInventoryTest, EquippingFollowsTheShipsSlotsAndMissiles) {
    state_->setPlayerShip(grelt::Id("two_slots"));
    inventory_->addItem(kGun, 3, true);
    inventory_->addItem(kMissile, 1, false);
    // A copy, because equipUniqueItem removes items from m_uniqueItems and would disturb a loop
    // running over that list itself.
    const std::vector<UniquePlayerItem> owned = inventory_->m_uniqueItems;
    for (const UniquePlayerItem& item : owned) {
        inventory_->equipUniqueItem(item);
    }
    // Guns 1 and 2 fill the two slots. Gun 3 is refused, which turns the owned list from 3, 4 into
    // 4, 3; then missile 4 is refused as well and moves behind it, giving 3, 4 again.
    EXPECT_EQ(ids(inventory_->getEquipment().getItems()), (std::vector<std::int64_t>{1, 2}));
    // The refused ones go back to the end of the owned list, unmarked.
    EXPECT_EQ(ids(inventory_->m_uniqueItems), (std::vector<std::int64_t>{3, 4}));
    // All three guns were added as new, so trying to equip an item clears its mark even when the
    // ship refuses it.
    EXPECT_TRUE(inventory_->m_newUniqueItems.empty());
    EXPECT_TRUE(inventory_->hasEquippedOfType(ItemType::PRIMARY_WEAPON));
    EXPECT_FALSE(inventory_->hasEquippedOfType(ItemType::SECONDARY_WEAPON));

    state_->setPlayerShip(grelt::Id("three_slots"));
    // This ship accepts missile 4, so the next missile gets id 5 and is the one refused.
    inventory_->equipItem(kMissile);
    inventory_->addItem(kMissile, 1, false);
    inventory_->equipItem(kMissile); // only one secondary weapon
    EXPECT_EQ(inventory_->getEquipment().getItemsOfType(ItemType::SECONDARY_WEAPON).size(), 1u);
    EXPECT_EQ(ids(inventory_->m_uniqueItems), (std::vector<std::int64_t>{3, 5}));
}

TEST_F(PlayerInventoryTest, AnUnknownShipOrWeaponTakesNoEquipment) {
    inventory_->addItem(kGun, 1, false);
    // A ship id the data does not know offers no room at all, so the gun stays unequipped.
    state_->setPlayerShip(grelt::Id("sold_long_ago"));
    inventory_->equipItem(kGun);
    EXPECT_TRUE(inventory_->getEquipment().getItems().empty());

    state_->setPlayerShip(grelt::Id("three_slots"));
    // Calls the equipment directly, past the owned list, to show that it checks the kind of goods
    // itself: neither unknown goods nor ore fit, although the ship has free slots.
    EXPECT_FALSE(inventory_->getEquipment().equip(UniquePlayerItem{99, grelt::Id("no_such_goods")}));
    EXPECT_FALSE(inventory_->getEquipment().equip(UniquePlayerItem{98, kOre}));
}

TEST_F(PlayerInventoryTest, ASmallerShipKeepsTheFirstWeaponsInOrder) {
    inventory_->addItem(kGun, 3, false);
    inventory_->addItem(kMissile, 1, false);
    inventory_->equipItem(kMissile);
    inventory_->equipItem(kGun);
    inventory_->equipItem(kGun);
    inventory_->equipItem(kGun);
    // Equipment keeps the order of equipping, not of ids, and equipItem takes the first owned item
    // of the given name.
    EXPECT_EQ(ids(inventory_->getEquipment().getItems()), (std::vector<std::int64_t>{4, 1, 2, 3}));

    state_->setPlayerShip(grelt::Id("endurance"));
    // Surplus weapons are sorted out by this call. It walks the equipment in order: missile 4
    // comes first but finds no place on this ship, gun 1 takes the only slot, and guns 2 and 3
    // follow the missile to the owned list.
    inventory_->revalidateEquipment();
    EXPECT_EQ(ids(inventory_->getEquipment().getItems()), (std::vector<std::int64_t>{1}));
    EXPECT_EQ(ids(inventory_->m_uniqueItems), (std::vector<std::int64_t>{4, 2, 3}));
}

TEST_F(PlayerInventoryTest, UnequippingAndUpgradingAddressTheEquippedItem) {
    inventory_->addItem(kGun, 2, false);
    inventory_->equipItem(kGun);
    const UniquePlayerItem equipped = inventory_->getEquipment().getItems()[0];
    const UniquePlayerItem owned = inventory_->m_uniqueItems[0];

    // Items start at level 1, so the first upgrade gives 2. The returned item carries the new
    // level; `equipped` is a copy and keeps the old one.
    EXPECT_EQ(inventory_->upgradeEquippedItem(equipped).m_upgradeLevel, 2);
    UniquePlayerItem notEquipped = inventory_->upgradeEquippedItem(owned);
    EXPECT_EQ(notEquipped, owned);
    // The stale copy still finds the equipped item. Three of these six calls raise it from 2 to 5,
    // and the other three leave it at the top level.
    for (int i = 0; i < 6; ++i) inventory_->upgradeEquippedItem(equipped);
    EXPECT_EQ(inventory_->getEquipment().getItems()[0].m_upgradeLevel, 5);

    inventory_->unequipItem(owned); // not equipped: nothing
    EXPECT_EQ(inventory_->getEquipment().getItems().size(), 1u);
    inventory_->unequipItem(inventory_->getEquipment().getItems()[0]);
    EXPECT_TRUE(inventory_->getEquipment().getItems().empty());
    // The unequipped item goes to the end of the owned list and keeps its id and level.
    EXPECT_EQ(ids(inventory_->m_uniqueItems), (std::vector<std::int64_t>{2, 1}));
    EXPECT_EQ(inventory_->m_uniqueItems[1].m_upgradeLevel, 5);
}

TEST_F(PlayerInventoryTest, SeenMarksAreClearedWithAnEvent) {
    inventory_->addItem(kGun, 2, true);
    // Marked by hand, because addItem does not mark goods as new.
    inventory_->m_newOtherItems.insert(kOre);
    inventory_->addItem(kOre, 3, false);
    // Drops the event from adding the guns, so that only those of the two seen calls remain.
    simple_.events.clear();

    inventory_->markUniqueItemSeen(1);
    inventory_->markOtherItemSeen(kOre);
    EXPECT_EQ(inventory_->m_newUniqueItems, (std::unordered_set<std::int64_t>{2}));
    EXPECT_TRUE(inventory_->m_newOtherItems.empty());
    EXPECT_EQ(idsOf(), (std::vector<std::int32_t>{33, 33}));

    inventory_->m_newOtherItems.insert(kOre);
    inventory_->removeOtherItem(kOre, 1);
    // Removing one of the three ore clears the mark of the whole stack, though two are left.
    EXPECT_TRUE(inventory_->m_newOtherItems.empty());
    inventory_->removeUniqueItem(inventory_->m_uniqueItems[1]);
    EXPECT_TRUE(inventory_->m_newUniqueItems.empty());
    EXPECT_EQ(ids(inventory_->m_uniqueItems), (std::vector<std::int64_t>{1}));
}

TEST_F(PlayerInventoryTest, TheEquipmentIsSavedNestedTwiceAndReadBackEquipped) {
    inventory_->addItem(kGun, 2, true);
    inventory_->addItem(kOre, 7, false);
    inventory_->m_newOtherItems.insert(kOre);
    inventory_->equipItem(kGun);
    const Json::Value saved = inventory_->toJson();
    ASSERT_TRUE(saved["m_equipment"]["m_equipment"].isArray());
    // Gun 1 is saved among the equipment only, and gun 2 among the owned items only, so loading
    // must not merge the two lists.
    EXPECT_EQ(saved["m_equipment"]["m_equipment"][0]["m_id"].asInt64(), 1);
    EXPECT_EQ(saved["m_equipment"]["m_equipment"][0]["m_name"].asString(), kGun.toString());

    PlayerInventory back(state_);
    back.fromJson(saved);
    EXPECT_EQ(ids(back.getEquipment().getItems()), (std::vector<std::int64_t>{1}));
    EXPECT_EQ(ids(back.m_uniqueItems), (std::vector<std::int64_t>{2}));
    EXPECT_EQ(back.m_otherItems.getItemCount(kOre), 7);
    EXPECT_EQ(back.m_newOtherItems, inventory_->m_newOtherItems);
    EXPECT_EQ(back.m_newUniqueItems, inventory_->m_newUniqueItems);
    // Saving the loaded inventory again must give the same document, which also covers fields not
    // compared one by one above.
    EXPECT_EQ(back.toJson(), saved);
}

TEST_F(PlayerInventoryTest, GoodsTheCatalogLacksAreLeftOutOfALoadedSaveEachNamedOnce) {
    const grelt::Id gone("gone_goods");
    inventory_->addItem(kGun, 2, false);
    inventory_->addItem(kOre, 3, false);
    inventory_->equipItem(kGun);
    Json::Value saved = inventory_->toJson();
    // Stands in all three places a save can name goods: the owned items, the equipment and the
    // counts. Append stores a copy, so renaming it later leaves the earlier entries alone.
    Json::Value stranger(Json::objectValue);
    stranger["m_id"] = Json::Int64(9);
    stranger["m_name"] = gone.toString();
    stranger["m_upgradeLevel"] = 2;
    saved["m_uniqueItems"].append(stranger);
    saved["m_equipment"]["m_equipment"].append(stranger);
    saved["m_otherItems"]["m_counts"][gone.toString()] = 4;
    // An ore listed among the weapons does not fit there either.
    stranger["m_name"] = kOre.toString();
    saved["m_uniqueItems"].append(stranger);

    PlayerInventory back(state_);
    ::testing::internal::CaptureStderr();
    back.fromJson(saved);
    const std::string said = ::testing::internal::GetCapturedStderr();
    EXPECT_EQ(ids(back.getEquipment().getItems()), (std::vector<std::int64_t>{1}));
    EXPECT_EQ(ids(back.m_uniqueItems), (std::vector<std::int64_t>{2}));
    EXPECT_EQ(back.m_otherItems.getItemCount(kOre), 3);
    EXPECT_EQ(back.m_otherItems.getItemCount(gone), 0);
    // The total shows that the four missing goods are not counted under any other id either.
    EXPECT_EQ(back.m_otherItems.getTotalCount(), 3);
    const std::string line = "the inventory names goods the catalog lacks (" + gone.toString() + ")";
    EXPECT_NE(said.find(line), std::string::npos) << said;
    // The first and the last match are the same position, so the line appears once although the
    // save names these goods three times.
    EXPECT_EQ(said.find(line), said.rfind(line)) << said;
    EXPECT_NE(said.find("(" + kOre.toString() + ")"), std::string::npos) << said;
}

} // namespace
} // namespace zorva::testing

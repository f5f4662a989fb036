/*
 * Checks what an owned item sells for, when it may be upgraded and how it is saved and loaded. An
 * item is built from its id, name and level alone, yet the upgrade check answers from the current
 * game state, so the tests change money and boxes through state_ and ask the same item again. Two
 * tests replace the script's price function to see whether, and with which level, it is called.
 */
#include "game/state/UniquePlayerItem.h"

#include <gtest/gtest.h>
#include <json/writer.h>

#include "StateFixture.h"
#include "game/state/PlayerInventory.h"

namespace zorva::testing {
namespace {

class UniquePlayerItemTest : public StateFixture {
protected:
    void SetUp() override {
        StateFixture::SetUp();
        loadData();
        state_ = &freshState();
    }
    GameState* state_ = nullptr;
};

// Half of the odd 501 counts as 250, giving 900 in all. Level 5 is the last to add a step, so the
// huge level below stops after four steps, at 1700.
TEST_F(UniquePlayerItemTest, SellsForHalfItsPriceAndHalfOfEveryUpgradeStep) {
    // Priced 1000, steps to levels 2 and 3 priced 300 and 501: 500 + 150 + 250.
    EXPECT_EQ((UniquePlayerItem{1, grelt::Id("gun"), 3}).getSellPrice(), (GameCurrency{900, CurrencyKind::SOFT}));
    EXPECT_EQ((UniquePlayerItem{1, grelt::Id("gun"), 1}).getSellPrice(), (GameCurrency{500, CurrencyKind::SOFT}));
    // A weapon the script does not price: only its own half.
    EXPECT_EQ((UniquePlayerItem{1, grelt::Id("pixel_gun"), 4}).getSellPrice(), (GameCurrency{250, CurrencyKind::SOFT}));
    // Levels past the top (an edited save) add no further steps.
    EXPECT_EQ((UniquePlayerItem{1, grelt::Id("gun"), 2000000000}).getSellPrice(),
              (GameCurrency{500 + 150 + 250 + 350 + 450, CurrencyKind::SOFT}));
    EXPECT_EQ((UniquePlayerItem{1, grelt::Id("no_such_goods"), 1}).getSellPrice(), (GameCurrency{0, CurrencyKind::SOFT}));
}

TEST_F(UniquePlayerItemTest, AnUpgradeNeedsTheMoneyAndTheBoxes) {
    const UniquePlayerItem gun{1, grelt::Id("gun"), 2}; // next step: 501 and 2 boxes
    EXPECT_FALSE(gun.canUpgrade());
    state_->addCurrency(MakeCurrency(501, CurrencyKind::SOFT));
    EXPECT_FALSE(gun.canUpgrade());
    state_->m_playerInventory->addItem(grelt::Id("loot_box_1"), 2, false);
    EXPECT_TRUE(gun.canUpgrade());
    // Exactly the cost is enough, but 500 against 501 refuses again although both boxes are still
    // there.
    state_->spendCurrency(MakeCurrency(1, CurrencyKind::SOFT));
    EXPECT_FALSE(gun.canUpgrade());
}

TEST_F(UniquePlayerItemTest, TheTopLevelIsFinalWithoutAskingTheScript) {
    // With a price of 1 and no boxes, only the level can refuse once the money is added.
    run(R"(
        g_asked <- 0;
        function GetWeaponUpgradeResources(weapon, level) {
            ::g_asked++;
            return { price = zorva.MakeCurrency(1, CurrencyKind.SOFT), loot_box_1 = 0 };
        })");
    state_->addCurrency(MakeCurrency(100, CurrencyKind::SOFT));
    EXPECT_FALSE((UniquePlayerItem{1, grelt::Id("gun"), 5}).canUpgrade());
    EXPECT_EQ(global("g_asked").toInt32(), 0);
    // The single call here shows that the replaced function is in use, so the zero above means it
    // was not asked.
    EXPECT_TRUE((UniquePlayerItem{1, grelt::Id("gun"), 4}).canUpgrade());
    EXPECT_EQ(global("g_asked").toInt32(), 1);
}

TEST_F(UniquePlayerItemTest, ALevelSavedAtTheTopOfTheRangeAsksForTheNextWithoutOverflow) {
    run(R"(
        g_askedLevel <- 0;
        function GetWeaponUpgradeResources(weapon, level) {
            ::g_askedLevel = level;
            return { price = zorva.MakeCurrency(1, CurrencyKind.SOFT), loot_box_1 = 0 };
        })");
    // One more than this level would overflow a signed 32-bit integer, so the script must be given
    // INT32_MAX itself. The resources are requested directly because canUpgrade() refuses at the
    // top without a call.
    const UniquePlayerItem item{1, grelt::Id("gun"), INT32_MAX};
    item.getNextUpgradeResources();
    EXPECT_EQ(global("g_askedLevel").toInteger(), INT32_MAX);
    EXPECT_FALSE(item.canUpgrade());
}

TEST_F(UniquePlayerItemTest, AnyEquippedWeaponThatCanBeUpgradedCounts) {
    state_->setPlayerShip(grelt::Id("two_slots"));
    PlayerInventory& inventory = *state_->m_playerInventory;
    inventory.addItem(grelt::Id("pixel_gun"), 1, false);
    inventory.addItem(grelt::Id("gun"), 1, false);
    inventory.equipItem(grelt::Id("pixel_gun"));
    state_->addCurrency(MakeCurrency(1000, CurrencyKind::SOFT));
    inventory.addItem(grelt::Id("loot_box_1"), 2, false);
    // Money, boxes and gun are already owned; equipping gun is the only change before the next
    // check.
    EXPECT_FALSE(inventory.canUpgradeAnyEquipped());
    inventory.equipItem(grelt::Id("gun"));
    EXPECT_TRUE(inventory.canUpgradeAnyEquipped());
}

TEST_F(UniquePlayerItemTest, WritesAndReadsItsThreeKeys) {
    const UniquePlayerItem item{1234567890123, grelt::Id("gun"), 4};
    const Json::Value saved = item.toJson();
    EXPECT_EQ(saved["m_id"].asInt64(), 1234567890123);
    EXPECT_EQ(saved["m_name"].asString(), grelt::Id("gun").toString());
    EXPECT_EQ(saved["m_upgradeLevel"].asInt(), 4);
    UniquePlayerItem back;
    back.fromJson(saved);
    EXPECT_EQ(back, item);
    // Keys missing from the save leave the default values in place.
    UniquePlayerItem partial;
    partial.fromJson(Json::Value(Json::objectValue));
    EXPECT_EQ(partial, UniquePlayerItem());
}

} // namespace
} // namespace zorva::testing

/*
 * Checks what goods sell for and what a weapon upgrade costs. The first tests call the plain
 * arithmetic of sellShare() and scaleCurrency() without any fixture. The rest need loaded data:
 * sale prices depend on the type and price of an item, and upgrade costs are the answer of a
 * script function, which one test replaces to give odd answers. The last test runs against the
 * shipped data.
 */
#include "game/state/ItemPrices.h"

#include <gtest/gtest.h>
#include <json/writer.h>

#include <limits>

#include "StateFixture.h"

namespace zorva::testing {
namespace {

TEST(SellShareTest, HalvesSoftPricesAndNeverRoundsToNothing) {
    struct Case {
        GameCurrency price;
        float factor;
        std::int64_t share;
    };
    // The share is cut to a whole number, so 501 x 0.5 = 250.5 gives 250, but a positive price
    // yields at least 1. Prices of zero or less and foreign kinds give 0. The last row would
    // overflow when multiplied by 4 and stays at the largest 64-bit value.
    const Case cases[] = {
        {GameCurrency{1000, CurrencyKind::SOFT}, 0.5f, 500},
        {GameCurrency{501, CurrencyKind::SOFT}, 0.5f, 250},  // truncated
        {GameCurrency{1, CurrencyKind::SOFT}, 0.5f, 1},      // at least 1
        {GameCurrency{100, CurrencyKind::SOFT}, 0.15f, 15},
        {GameCurrency{0, CurrencyKind::SOFT}, 0.5f, 0},
        {GameCurrency{-10, CurrencyKind::SOFT}, 0.5f, 0},
        {GameCurrency{1000, static_cast<CurrencyKind>(1)}, 0.5f, 0},
        {GameCurrency{std::numeric_limits<std::int64_t>::max(), CurrencyKind::SOFT}, 4.0f,
         std::numeric_limits<std::int64_t>::max()},
    };
    for (const Case& c : cases) EXPECT_EQ(sellShare(c.price, c.factor), c.share) << c.price.amount << " x " << c.factor;
}

// An amount of 0 keeps even an unknown kind, while a non-zero amount of an unknown kind becomes
// the default currency.
TEST(ScaleCurrencyTest, KeepsTheKindOfNothingAndDropsForeignKinds) {
    EXPECT_EQ(scaleCurrency(GameCurrency{12000, CurrencyKind::SOFT}, 0.5f), (GameCurrency{6000, CurrencyKind::SOFT}));
    EXPECT_EQ(scaleCurrency(GameCurrency{0, static_cast<CurrencyKind>(1)}, 0.5f),
              (GameCurrency{0, static_cast<CurrencyKind>(1)}));
    EXPECT_EQ(scaleCurrency(GameCurrency{50, static_cast<CurrencyKind>(3)}, 0.5f), GameCurrency());
}

class ItemPricesTest : public StateFixture {
protected:
    void SetUp() override {
        StateFixture::SetUp();
        loadData();
    }
};

TEST_F(ItemPricesTest, StackedGoodsSellByType) {
    struct Case {
        const char* item;
        std::int32_t count;
        std::int64_t price;
    };
    // The share is rounded per piece and then multiplied by the count. Five trinkets at 1 give 5 x
    // 1 = 5, whereas halving the total would give 2.
    const Case cases[] = {
        {"ore", 3, 120},          // ore: the full price, 40 each
        {"loot_box_1", 2, 30},    // 15 % of 100
        {"trinket", 5, 5},        // half of 1 is still 1
        {"gun", 1, 500},          // anything else: half
        {"probe", 4, 0},          // priced 0
        {"no_such_goods", 9, 0},  // unknown: nothing
        {"ore", -2, 0},           // a negative total becomes 0
    };
    for (const Case& c : cases) {
        EXPECT_EQ(getStackItemSellPrice(grelt::Id(c.item), c.count), (GameCurrency{c.price, CurrencyKind::SOFT}))
            << c.item << " x " << c.count;
    }
}

TEST_F(ItemPricesTest, WeaponUpgradeResourcesComeFromTheScript) {
    const WeaponUpgradeResources step = GetWeaponUpgradeResources(grelt::Id("gun"), 3);
    EXPECT_EQ(step.price, (GameCurrency{501, CurrencyKind::SOFT}));
    EXPECT_EQ(step.resource, grelt::Id("loot_box_1"));
    EXPECT_EQ(step.resourceCount, 2);

    // A step for which the script has no answer gives the default price, an empty resource and a
    // count of 0.
    const WeaponUpgradeResources none = GetWeaponUpgradeResources(grelt::Id("pixel_gun"), 2);
    EXPECT_EQ(none.price, GameCurrency());
    EXPECT_TRUE(none.resource.empty());
    EXPECT_EQ(none.resourceCount, 0);
}

TEST_F(ItemPricesTest, AnAnswerThatIsNoTableOrNoPriceGivesTheZeroPrice) {
    // Replaces the script function with one that answers badly in a different way for each level.
    run(R"(
        function GetWeaponUpgradeResources(weapon, level) {
            if (level == 2) return { price = 300, loot_box_1 = 2.9 };
            if (level == 3) return { price = zorva.MakeCurrency(10, CurrencyKind.SOFT), loot_box_1 = true };
            if (level == 4) throw "broken";
            return 5;
        })");
    // A bare 300 is not a currency, so the price falls to zero, yet the resource is still read and
    // 2.9 is cut to 2.
    const WeaponUpgradeResources noPrice = GetWeaponUpgradeResources(grelt::Id("gun"), 2);
    EXPECT_EQ(noPrice.price, GameCurrency());
    EXPECT_EQ(noPrice.resourceCount, 2);
    // A value of true counts as 1.
    EXPECT_EQ(GetWeaponUpgradeResources(grelt::Id("gun"), 3).resourceCount, 1);
    // Level 4 throws inside the script and level 5 returns a number in place of a table; both end
    // as an empty answer.
    for (std::int32_t level : {4, 5}) {
        const WeaponUpgradeResources r = GetWeaponUpgradeResources(grelt::Id("gun"), level);
        EXPECT_EQ(r.price, GameCurrency()) << level;
        EXPECT_TRUE(r.resource.empty()) << level;
    }
}

class ShippedItemPricesTest : public ShippedDataFixture {};

TEST_F(ShippedItemPricesTest, EveryShippedWeaponHasFourPricedSteps) {
    for (const char* weapon : {"pixel_gun", "laser_red", "missile_launcher_swarm_1"}) {
        // The level is the one being reached, so 2 to 5 are the four steps and 6 has no price. The
        // resource count is one less than the level: 1 for level 2, 4 for level 5.
        for (std::int32_t level = 2; level <= 5; ++level) {
            const WeaponUpgradeResources step = GetWeaponUpgradeResources(grelt::Id(weapon), level);
            EXPECT_GT(step.price.amount, 0) << weapon << " level " << level;
            EXPECT_EQ(step.price.kind, CurrencyKind::SOFT) << weapon << " level " << level;
            EXPECT_EQ(step.resourceCount, level - 1) << weapon << " level " << level;
        }
        EXPECT_EQ(GetWeaponUpgradeResources(grelt::Id(weapon), 6).price, GameCurrency()) << weapon;
    }
    EXPECT_EQ(GetWeaponUpgradeResources(grelt::Id("pixel_gun"), 2).price, (GameCurrency{300, CurrencyKind::SOFT}));
}

} // namespace
} // namespace zorva::testing

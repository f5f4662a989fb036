/*
 * Exercises the upgrade record of one ship: a level for each of four kinds, the skins it owns and
 * the one it wears. Upgrading raises a level up to the count in the ship's data, prices come from
 * a script function asked for the level to be reached, and affordability compares them with the
 * balance of the installed game state. Most tests run on the small profile data, whose tables and
 * prices the expected numbers follow; the last one uses the game's own data tree.
 */
#include "game/state/ShipUpgradeState.h"

#include <gtest/gtest.h>
#include <json/writer.h>

#include "StateFixture.h"

namespace zorva::testing {
namespace {

class ShipUpgradeStateTest : public StateFixture {
protected:
    void SetUp() override {
        StateFixture::SetUp();
        loadData();
        state_ = &freshState();
    }
    // Hides the base fixture's member of the same name, which owns the object. Another freshState
    // call destroys that object, so this pointer would have to be set again.
    GameState* state_ = nullptr;
    // Its lists: one shield level, two acceleration levels, three mining, five cargo.
    const grelt::Id ship_{"endurance"};
};

TEST_F(ShipUpgradeStateTest, ANewShipStartsAtLevelOneWithTheStandardLook) {
    const ShipUpgradeState state(ship_);
    for (std::int32_t kind = 0; kind < 4; ++kind) EXPECT_EQ(state.getUpgradeLevel(static_cast<ShipUpgrade>(kind)), 1);
    EXPECT_EQ(state.getCurrentSkin(), 0);
    EXPECT_TRUE(state.isMaxLevel(ShipUpgrade::ARMOR)); // a single shield level
    EXPECT_FALSE(state.isFullyUpgraded());
}

TEST_F(ShipUpgradeStateTest, UpgradesStopAtTheShipsLevelCount) {
    ShipUpgradeState state(ship_);
    std::vector<std::int32_t> cargo;
    // From level 1, four upgrades reach the fifth and last cargo level; the other two change
    // nothing.
    for (int i = 0; i < 6; ++i) {
        state.upgrade(ShipUpgrade::CARGO);
        cargo.push_back(state.getUpgradeLevel(ShipUpgrade::CARGO));
    }
    EXPECT_EQ(cargo, (std::vector<std::int32_t>{2, 3, 4, 5, 5, 5}));
    EXPECT_TRUE(state.isMaxLevel(ShipUpgrade::CARGO));

    // A level below the range is lifted to 1 by the next upgrade, not counted up from -3 to -2.
    state.m_upgradeLevels[static_cast<std::size_t>(ShipUpgrade::MINING)] = -3;
    state.upgrade(ShipUpgrade::MINING);
    EXPECT_EQ(state.getUpgradeLevel(ShipUpgrade::MINING), 1);
    // Two steps take mining from 1 to 3 and one takes acceleration from 1 to 2. Armor has a single
    // level and cargo is at 5, so no kind has a step left.
    state.upgrade(ShipUpgrade::MINING);
    state.upgrade(ShipUpgrade::MINING);
    state.upgrade(ShipUpgrade::ACCELERATION);
    EXPECT_TRUE(state.isFullyUpgraded());
}

TEST_F(ShipUpgradeStateTest, AShipMissingFromTheCatalogCannotBeUpgraded) {
    ShipUpgradeState state(grelt::Id("sold_long_ago"));
    state.upgrade(ShipUpgrade::CARGO);
    EXPECT_EQ(state.getUpgradeLevel(ShipUpgrade::CARGO), 1);
    EXPECT_TRUE(state.isFullyUpgraded());
    // Far more than any first step costs by the price function, so the refusal comes from the
    // missing ship and not from the balance.
    state_->addCurrency(MakeCurrency(1000000, CurrencyKind::SOFT));
    EXPECT_FALSE(state.canAffordAnyUpgrade());
}

TEST_F(ShipUpgradeStateTest, ParametersBelongToKinds) {
    // Indexed by parameter, holding the number of its kind: 1 to 3 belong to acceleration, 4 to 6
    // to mining, 7 to cargo. Parameters outside 0 to 7 give 4, one past the last kind.
    const std::int32_t groups[] = {0, 1, 1, 1, 2, 2, 2, 3};
    for (std::int32_t p = 0; p < 8; ++p) EXPECT_EQ(ShipUpgradeState::getParamGroup(p), groups[p]) << p;
    EXPECT_EQ(ShipUpgradeState::getParamGroup(9), 4);
    EXPECT_EQ(ShipUpgradeState::getParamGroup(-1), 4);
    EXPECT_EQ(ShipUpgradeState::getParamsOfUpgrade(ShipUpgrade::ACCELERATION), (std::vector<std::int32_t>{1, 2, 3}));
    EXPECT_EQ(ShipUpgradeState::getParamsOfUpgrade(ShipUpgrade::CARGO), (std::vector<std::int32_t>{7}));
    EXPECT_TRUE(ShipUpgradeState::getParamsOfUpgrade(static_cast<ShipUpgrade>(4)).empty());

    ShipUpgradeState state(ship_);
    state.upgrade(ShipUpgrade::MINING);
    // Parameter 5 follows mining, now at 2, while 7 follows cargo, still at 1. Parameter 8 has no
    // kind and reads as level 1.
    EXPECT_EQ(state.getLevelForParam(5), 2);
    EXPECT_EQ(state.getLevelForParam(7), 1);
    EXPECT_EQ(state.getLevelForParam(8), 1);
}

TEST_F(ShipUpgradeStateTest, PricesComeFromTheScriptAndAMissingOneIsNeverAffordable) {
    ShipUpgradeState state(ship_);
    // 100 per level reached, per kind value + 1.
    EXPECT_EQ(state.getNextUpgradePrice(ShipUpgrade::CARGO), (GameCurrency{800, CurrencyKind::SOFT}));
    // The level is passed directly, so mining costs 100 * 3 * 3 = 900 although the ship is at 1.
    // The cargo price above is for level 2: 100 * 2 * 4 = 800.
    EXPECT_EQ(GetShipUpgradePrice(state, ShipUpgrade::MINING, 3), (GameCurrency{900, CurrencyKind::SOFT}));

    // Acceleration is the cheapest open step, as mining would take 600 and cargo 800; 399 is one
    // short of it.
    state_->addCurrency(MakeCurrency(399, CurrencyKind::SOFT));
    EXPECT_FALSE(state.canAffordAnyUpgrade()); // armor is at its top; acceleration costs 400
    state_->addCurrency(MakeCurrency(1, CurrencyKind::SOFT));
    EXPECT_TRUE(state.canAffordAnyUpgrade());

    // Replaces the price function with one that returns a bare number. That is no currency, so the
    // price comes back empty, and the balance of 400 does not make it affordable.
    run("function GetShipUpgradePrice(ship, kind, level) { return 400; }");
    EXPECT_EQ(state.getNextUpgradePrice(ShipUpgrade::ACCELERATION), GameCurrency());
    EXPECT_FALSE(state.canAffordAnyUpgrade());
}

TEST_F(ShipUpgradeStateTest, SkinsAreKeptAndTheLastOneIsWorn) {
    ShipUpgradeState state(ship_);
    // Skin 0 is the standard look and is not added to the owned skins.
    state.setSkin(0);
    EXPECT_TRUE(state.m_skins.empty());
    state.setSkin(1);
    EXPECT_EQ(state.getCurrentSkin(), 1);
    state.setSkin(2);
    EXPECT_EQ(state.getCurrentSkin(), 2);
    EXPECT_EQ(state.m_skins, (std::unordered_set<std::int32_t>{1, 2}));
}

TEST_F(ShipUpgradeStateTest, ReadsBackWhatItWroteAndPadsAShortLevelList) {
    ShipUpgradeState state(ship_);
    state.upgrade(ShipUpgrade::CARGO);
    state.upgrade(ShipUpgrade::MINING);
    state.setSkin(3);
    // Built without a ship, so the Id checked below can only come from the JSON.
    ShipUpgradeState back;
    back.fromJson(state.toJson());
    EXPECT_EQ(back.m_upgradeLevels, state.m_upgradeLevels);
    EXPECT_EQ(back.m_skins, state.m_skins);
    EXPECT_EQ(back.getCurrentSkin(), 3);
    EXPECT_EQ(back.getShipId(), ship_);

    ShipUpgradeState shorter;
    Json::Value saved = state.toJson();
    // Two saved levels stand for armor and acceleration; mining and cargo are filled up with 1.
    // Parameter 7 then reads the fourth entry, which the saved list did not have.
    saved["m_upgradeLevels"] = Json::Value(Json::arrayValue);
    saved["m_upgradeLevels"].append(1);
    saved["m_upgradeLevels"].append(2);
    shorter.fromJson(saved);
    EXPECT_EQ(shorter.m_upgradeLevels, (std::vector<std::int32_t>{1, 2, 1, 1}));
    EXPECT_EQ(shorter.getLevelForParam(7), 1);
}

// A known ship's saved levels are held to its table (the game state's
// reading shows it); a ship the data lacks has no table, and its levels
// stay as saved without any sum overflowing.
TEST_F(ShipUpgradeStateTest, LevelsOfAShipTheDataLacksStayAtTheTopOfTheRange) {
    ShipUpgradeState state(grelt::Id("no_such_ship"));
    Json::Value saved = state.toJson();
    for (Json::Value& level : saved["m_upgradeLevels"]) level = INT32_MAX;
    ShipUpgradeState edited;
    edited.fromJson(saved);
    // The function notes the level it is asked for and returns null, so the price is empty while
    // the global shows what was requested.
    run(R"(g_askedLevel <- 0; function GetShipUpgradePrice(ship, kind, level) { ::g_askedLevel = level; return null; })");
    EXPECT_EQ(edited.getNextUpgradePrice(ShipUpgrade::CARGO), GameCurrency());
    // One more than the saved level would overflow, so the request stays at INT32_MAX.
    EXPECT_EQ(global("g_askedLevel").toInteger(), INT32_MAX);
    edited.upgrade(ShipUpgrade::CARGO);
    EXPECT_EQ(edited.getUpgradeLevel(ShipUpgrade::CARGO), INT32_MAX);
    EXPECT_TRUE(edited.isFullyUpgraded());
}

// Here "endurance" has the levels of the shipped data, not those of the profile data used above,
// so changes to the shipped data can alter these results.
class ShippedShipUpgradesTest : public ShippedDataFixture {};

TEST_F(ShippedShipUpgradesTest, EveryShippedShipPricesItsNextLevels) {
    for (const char* ship : {"endurance", "avalon", "tornado_x"}) {
        const ShipUpgradeState state{grelt::Id(ship)};
        for (std::int32_t kind = 0; kind < 4; ++kind) {
            const GameCurrency price = state.getNextUpgradePrice(static_cast<ShipUpgrade>(kind));
            EXPECT_GT(price.amount, 0) << ship << " kind " << kind;
            EXPECT_EQ(price.kind, CurrencyKind::SOFT) << ship << " kind " << kind;
        }
    }
    // Endurance: three shield levels, two of cargo.
    ShipUpgradeState endurance{grelt::Id("endurance")};
    EXPECT_EQ(endurance.getNextUpgradePrice(ShipUpgrade::ARMOR), (GameCurrency{400, CurrencyKind::SOFT}));
    // Two upgrades reach level 3 and the third has no effect.
    for (int i = 0; i < 3; ++i) endurance.upgrade(ShipUpgrade::ARMOR);
    EXPECT_EQ(endurance.getUpgradeLevel(ShipUpgrade::ARMOR), 3);
    EXPECT_FALSE(endurance.isMaxLevel(ShipUpgrade::CARGO));
}

} // namespace
} // namespace zorva::testing

/*
 * Runs short scripts against the types and constants the catalogs give to the script machine, then
 * reads the results from its root table. Values a test wants to see have to be stored there with
 * the <- operator, because global() looks nowhere else.
 */
#include "game/database/CatalogScriptApi.h"

#include <gtest/gtest.h>

#include "GameDataFixture.h"

namespace zorva::testing {
namespace {

class CatalogScriptApiTest : public GameDataFixture {};

TEST_F(CatalogScriptApiTest, EnumerationsAreConstantsOutsideTheGameTable) {
    // The numbers are fixed here because scripts may write them plainly, as the 0 for a currency
    // kind further down does.
    run(R"(result <- {
        freeHunt = MissionKind.FREE_HUNT, mining = MissionType.MINING, launcher = WeaponKind.MissileLauncher,
        loot = ItemType.NPC_LOOT, shop = ItemFlag.CAN_BUY_IN_SHOP, cargo = ShipUpgrade.CARGO, soft = CurrencyKind.SOFT,
        inTable = ("MissionKind" in zorva) || ("GameCurrency" in zorva) || ("GameCurrency" in getroottable())
    };)");
    const ScriptValue result = global("result");
    EXPECT_EQ(result.require("freeHunt").toInteger(), 2);
    EXPECT_EQ(result.require("mining").toInteger(), 1);
    EXPECT_EQ(result.require("launcher").toInteger(), 2);
    EXPECT_EQ(result.require("loot").toInteger(), 3);
    EXPECT_EQ(result.require("shop").toInteger(), 4);
    EXPECT_EQ(result.require("cargo").toInteger(), 3);
    EXPECT_EQ(result.require("soft").toInteger(), 0);
    EXPECT_FALSE(result.require("inTable").toBool());
}

TEST_F(CatalogScriptApiTest, CurrencyIsMadeOnlyThroughMakeCurrency) {
    run("c <- zorva.MakeCurrency(-5, CurrencyKind.SOFT); amount <- c.amount; kind <- c.kind;");
    // A negative amount is raised to 0 rather than refused.
    EXPECT_EQ(global("amount").toInteger(), 0);
    EXPECT_EQ(global("kind").toInteger(), 0);
    // 5000000000 is above 4294967295, so the amount must survive without being cut to 32 bits.
    run("big <- zorva.MakeCurrency(5000000000, 0).amount;");
    EXPECT_EQ(global("big").toInteger(), 5000000000);
}

TEST_F(CatalogScriptApiTest, TrailSettingsAreBuiltWithoutArgumentsAndKeepTheirDefaults) {
    // The script catches the error itself, otherwise run() would fail the test; the local flag is
    // then copied to a root slot.
    run(R"(t <- zorva.TrailsCreationParams(); width <- t.startWidth; points <- t.pointsCount;
           local ok = true; try { zorva.TrailsCreationParams(1); } catch (e) { ok = false; } withArgument <- ok;)");
    EXPECT_FLOAT_EQ(global("width").toFloat(), 1.0f);
    EXPECT_EQ(global("points").toInteger(), 10);
    EXPECT_FALSE(global("withArgument").toBool());
}

} // namespace
} // namespace zorva::testing

/*
 * Checks the sale of a ship, both the figure it is worth and the dialog that carries it out,
 * against scripted upgrade prices and a live game state. The first tests edit the record or the
 * upgrade levels and call computeSalePrice directly. The later ones open a dialog, let frames
 * pass, tap a button and compare ships, balance, saves and callbacks. A refused sale has to leave
 * the ship and the balance as they were.
 */
#include "game/ui/hangar/SellShipDialog.h"

#include <limits>

#include "game/database/LanguageText.h"
#include "game/database/PlayerShipDescription.h"
#include "game/ui/common/InformationPopup.h"
#include "tests/game/ui/hangar/ShipScreensFixture.h"

namespace zorva::test {
namespace {

class SellShipDialogTest : public ShipScreensTest {
protected:
    void SetUp() override {
        ShipScreensTest::SetUp();
        // Upgrade prices of round figures: ARMOR to level 2 costs 1,000, to
        // level 3 2,001; nothing else is sold.
        runDataScript(
            "function GetShipUpgradePrice(ship, kind, level) {"
            "  if (kind == 0 && level == 2) return zorva.MakeCurrency(1000, CurrencyKind.SOFT);"
            "  if (kind == 0 && level == 3) return zorva.MakeCurrency(2001, CurrencyKind.SOFT);"
            "  return null; }");
    }
    // The loaded record, for a price the sample data does not have.
    PlayerShipDescription& record(grelt::Id ship) {
        // The database hands out const records; the cast edits the one the worth is computed from.
        // A new GameState does not undo such an edit, so a test that changes the price puts the
        // old one back.
        return const_cast<PlayerShipDescription&>(*data.database().getPlayerShip(ship));
    }
};

TEST_F(SellShipDialogTest, TheWorthIsHalfThePriceHalfTheUpgradesAndTheUniform) {
    struct Case {
        const char* name;
        std::int64_t price;
        int armor;
        int skin;
        std::int64_t worth;
    };
    // Halves are rounded down: armour at 3 adds (1,000 + 2,001) / 2 = 1,500 to 15,000, and the
    // uniform adds 10,000 more. Half of a price of 1 would round to 0, yet the worth expected is
    // 1.
    const Case cases[] = {
        {"plain", 30000, 1, 0, 15000},
        {"armor at 3", 30000, 3, 0, 16500},
        {"armor at 3 in uniform", 30000, 3, 1, 26500},
        {"price 1", 1, 1, 0, 1},
    };
    own("tornado_x");
    const GameCurrency price = record(kTornado).m_price;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        record(kTornado).m_price = MakeCurrency(c.price, CurrencyKind::SOFT);
        ShipUpgradeState* upgrades = state->getShipUpgradeState(kTornado);
        upgrades->m_upgradeLevels = {c.armor, 1, 1, 1};
        // The third case puts a uniform on the ship; left in place, it would be counted into the
        // worth of the fourth.
        upgrades->m_skins.clear();
        upgrades->m_currentSkin = 0;
        if (c.skin != 0) state->setShipSkin(kTornado, c.skin);
        EXPECT_EQ(SellShipDialog::computeSalePrice(kTornado), MakeCurrency(c.worth, CurrencyKind::SOFT));
    }
    record(kTornado).m_price = price;
}

TEST_F(SellShipDialogTest, OnlyTheLevelsOfTheShipsTableAreSold) {
    // Every step priced, 100 per level reached: the Tornado's armour has
    // four levels, so its top is worth 15,000 + 50 x (2 + 3 + 4).
    runDataScript("function GetShipUpgradePrice(ship, kind, level) {"
                  "  return kind == 0 ? zorva.MakeCurrency(100 * level, CurrencyKind.SOFT) : null; }");
    own("tornado_x");
    ASSERT_EQ(state->getShipUpgradeState(kTornado)->getMaxLevel(ShipUpgrade::ARMOR), 4);
    // 4 is the table's top and the other two lie beyond it, so all three must be worth 15,000 +
    // 450. The largest int also catches a loop that counts up to and including the stored level,
    // whose counter would overflow.
    for (const int armor : {4, 1'000'000, std::numeric_limits<int>::max()}) {
        SCOPED_TRACE(armor);
        state->getShipUpgradeState(kTornado)->m_upgradeLevels = {armor, 1, 1, 1};
        EXPECT_EQ(SellShipDialog::computeSalePrice(kTornado), MakeCurrency(15450, CurrencyKind::SOFT));
    }
}

TEST_F(SellShipDialogTest, SellingRemovesThenPaysAndTheCurrentShipIsRefused) {
    own("tornado_x");
    setSoft(100);
    int sold = 0;
    auto* dialog = new SellShipDialog(kTornado);
    dialog->onSold = [&sold] { ++sold; };
    frames(12);
    EXPECT_EQ(textOf(dialog->GetWidgetByID(tb::TBID("txt_price"))), "15,000");
    state->setPlayerShip(kTornado); // became current while the dialog was open
    // The ship could be sold when the dialog was built, so the refusal has to come from a check
    // made at the tap.
    tapOn(dialog->GetWidgetByID(tb::TBID("btn_sell")));
    EXPECT_TRUE(state->hasShip(kTornado));
    EXPECT_EQ(soft(), 100) << "a refused sale pays nothing";
    EXPECT_EQ(flow.saves, 0);
    EXPECT_EQ(sold, 0) << "the view stays";

    state->setPlayerShip(kEndurance);
    frames(12);
    dialog = new SellShipDialog(kTornado);
    dialog->onSold = [&sold] { ++sold; };
    frames(12);
    tapOn(dialog->GetWidgetByID(tb::TBID("btn_sell")));
    EXPECT_FALSE(state->hasShip(kTornado));
    EXPECT_EQ(soft(), 15100);
    EXPECT_EQ(flow.saves, 2) << "written, then written again with what the gain made";
    EXPECT_EQ(sold, 1);
    // One line after two taps: the refused sale is not logged.
    EXPECT_EQ(logged("analytics"), std::vector<std::string>{"sell_ship id=tornado_x"});
}

TEST_F(SellShipDialogTest, AShipThatCouldNotBeBoughtAgainIsNeverSold) {
    // The starter ship is free (a price of 0 is never affordable) and the
    // Avalon is crafted: sold, either would be gone for good.
    own("tornado_x");
    own("avalon");
    // Flying the Tornado rules out the other ground for refusal, that the ship on sale is the
    // current one.
    state->setPlayerShip(kTornado);
    setSoft(100);
    for (const grelt::Id ship : {kEndurance, kAvalon}) {
        auto* dialog = new SellShipDialog(ship);
        int sold = 0;
        dialog->onSold = [&sold] { ++sold; };
        frames(12);
        tapOn(dialog->GetWidgetByID(tb::TBID("btn_sell")));
        frames(12);
        EXPECT_TRUE(state->hasShip(ship));
        EXPECT_EQ(sold, 0);
    }
    EXPECT_EQ(soft(), 100);
    EXPECT_EQ(flow.saves, 0);
    EXPECT_TRUE(logged("analytics").empty());
}

// A sale whose record cannot be written (a disk full or read-only) keeps
// the ship, pays nothing and says so at once, as a refused purchase does.
TEST_F(SellShipDialogTest, ASaleWhoseRecordCannotBeWrittenKeepsTheShipAndSaysSo) {
    own("tornado_x");
    setSoft(100);
    flow.writes = false;
    int sold = 0;
    auto* dialog = new SellShipDialog(kTornado);
    dialog->onSold = [&sold] { ++sold; };
    frames(12);
    ::testing::internal::CaptureStderr();
    // Whatever the tap prints to standard error is captured and dropped, which keeps it out of the
    // test's output.
    tapOn(dialog->GetWidgetByID(tb::TBID("btn_sell")));
    ::testing::internal::GetCapturedStderr();
    EXPECT_TRUE(state->hasShip(kTornado));
    EXPECT_EQ(soft(), 100);
    // A sale that succeeds saves twice; here the first write fails and the second, which would
    // record the gain, is not reached.
    EXPECT_EQ(flow.saves, 1) << "the write was tried";
    EXPECT_EQ(sold, 0);
    int told = 0;
    for (InformationPopup* popup : all<InformationPopup>()) {
        told += textOf(popup->GetWidgetByID(tb::TBID("txt_info"))) == translate(tb::TBID("GAME_SAVE_FAILED")) ? 1 : 0;
    }
    EXPECT_EQ(told, 1);
}

TEST_F(SellShipDialogTest, CancelSavesNothing) {
    own("tornado_x");
    auto* dialog = new SellShipDialog(kTornado);
    frames(12);
    tapOn(dialog->GetWidgetByID(tb::TBID("btn_cancel")));
    // Gives the closing dialog time to go before the check that none is left.
    frames(12);
    EXPECT_TRUE(all<SellShipDialog>().empty());
    EXPECT_TRUE(state->hasShip(kTornado));
    EXPECT_EQ(flow.saves, 0);
}

} // namespace
} // namespace zorva::test

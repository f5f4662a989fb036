/*
 * Ships are bought through the confirmation dialog, and the tests check the balance, the
 * ownership, the saves and the announcement. A purchase takes the money and hands over the ship,
 * saves, announces itself and saves again. The conditions are tested once more on confirmation, so
 * a dialog opened under better conditions spends nothing.
 */
#include "game/ui/hangar/BuyShipDialog.h"

#include "game/ui/hangar/ShipsView.h"
#include "tests/game/ui/hangar/ShipScreensFixture.h"

namespace zorva::test {
namespace {

class BuyShipDialogTest : public ShipScreensTest {
protected:
    // Constructing the dialog is enough to put it on screen, where the widget tree owns it. The
    // returned pointer is therefore stale once the dialog has closed and been deleted.
    BuyShipDialog* open(grelt::Id ship) {
        auto* dialog = new BuyShipDialog(ship);
        frames(12);
        return dialog;
    }
};

TEST_F(BuyShipDialogTest, ConfirmingBuysInOrderAndTheViewCloses) {
    setLevel(6);
    // The price is 30,000, so 5,000 must be left by the time the purchase is announced.
    setSoft(35000);
    auto* view = new ShipsView(kTornado, shipsHost);
    root()->AddChild(view);
    // A snapshot taken inside the event handler, because the state after the tap could not tell
    // what was already done when the event went out.
    struct Seen {
        std::int64_t soft;
        bool owned;
        bool current;
        int saves;
        bool marked;
    };
    std::vector<Seen> seen;
    auto bought = subscribe<events::PlayerBoughtShip>([&](const events::PlayerBoughtShip& e) {
        EXPECT_EQ(e.ship, kTornado);
        seen.push_back({soft(), state->hasShip(kTornado), state->getPlayerShip() == kTornado, flow.saves,
                        state->m_newShipObtained});
    });
    BuyShipDialog* dialog = open(kTornado);
    EXPECT_EQ(textOf(dialog->GetWidgetByID(tb::TBID("txt_price"))), "30,000");
    tapOn(dialog->GetWidgetByID(tb::TBID("btn_buy_confirm")));
    ASSERT_EQ(seen.size(), 1u);
    EXPECT_EQ(seen[0].soft, 5000) << "spent before the announcement";
    EXPECT_TRUE(seen[0].owned);
    EXPECT_TRUE(seen[0].current);
    EXPECT_EQ(seen[0].saves, 1) << "announced once written";
    // One save came before the announcement and one after it.
    EXPECT_EQ(flow.saves, 2);
    EXPECT_TRUE(seen[0].marked);
    EXPECT_EQ(shipsHost.asked, std::vector<std::string>{"close"}) << "the view asks to close";
    const std::vector<std::string> analytics = logged("analytics");
    EXPECT_EQ(analytics, std::vector<std::string>{"buy_ship id=tornado_x"});
    frames(12);
    EXPECT_TRUE(all<BuyShipDialog>().empty());
}

TEST_F(BuyShipDialogTest, TheRecordSavedByThePurchaseHoldsTheQuestItCompleted) {
    defineQuest("quest_buy_tornado", QuestType::QUEST_BUY_A_SHIP, "{ oneof = [\"tornado_x\"] }");
    startQuest("quest_buy_tornado");
    setLevel(6);
    setSoft(30000);
    // Writing the starting records does not count in flow.saves, which stands at 2 from the
    // purchase alone.
    saveRecords();
    tapOn(open(kTornado)->GetWidgetByID(tb::TBID("btn_buy_confirm")));
    ASSERT_EQ(flow.saves, 2);
    // Read back from what was written, not from the live state, so the completed quest must have
    // been part of the saved record.
    const std::unique_ptr<GameState> saved = savedGame();
    ASSERT_NE(saved, nullptr);
    EXPECT_TRUE(saved->hasShip(kTornado));
    const Quest* quest = saved->m_questManager->findQuest("quest_buy_tornado");
    ASSERT_NE(quest, nullptr);
    EXPECT_TRUE(quest->isComplete());
}

TEST_F(BuyShipDialogTest, AConfirmationAfterTheBalanceDroppedOrForAnOwnedShipSpendsNothing) {
    setLevel(6);
    setSoft(30000);
    BuyShipDialog* dialog = open(kTornado);
    // The balance covered the price when the dialog opened and is 1,000 short by the time it is
    // confirmed.
    setSoft(29000);
    tapOn(dialog->GetWidgetByID(tb::TBID("btn_buy_confirm")));
    EXPECT_EQ(soft(), 29000);
    EXPECT_FALSE(state->hasShip(kTornado));
    EXPECT_EQ(flow.saves, 0);

    own("tornado_x");
    // Enough for the ship three times over, so only the fact that it is owned can stop this
    // purchase.
    setSoft(90000);
    frames(12);
    dialog = open(kTornado);
    tapOn(dialog->GetWidgetByID(tb::TBID("btn_buy_confirm")));
    EXPECT_EQ(soft(), 90000);
    EXPECT_EQ(flow.saves, 0);
}

TEST_F(BuyShipDialogTest, CancelChangesNothing) {
    setSoft(30000);
    BuyShipDialog* dialog = open(kTornado);
    tapOn(dialog->GetWidgetByID(tb::TBID("btn_cancel")));
    frames(12);
    EXPECT_TRUE(all<BuyShipDialog>().empty());
    EXPECT_EQ(soft(), 30000);
    EXPECT_EQ(flow.saves, 0);
}

} // namespace
} // namespace zorva::test

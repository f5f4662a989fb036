/*
 * Checks the window that sells a ship's uniform: the cost lines with their colours, the payment,
 * the saved record and the list of bonuses. The fixture gives the Tornado a recipe of known
 * amounts by editing the database's record, and restores that record afterwards. Tests set the
 * player's balance and goods first and then open the window, whose lines and button reflect them.
 * The purchase is started by a tap or by calling purchase() directly.
 */
#include "game/ui/hangar/ShipUniformsWindow.h"

#include "game/database/PlayerShipDescription.h"
#include "game/ui/common/CraftResourceNeededWidget.h"
#include "tests/game/ui/hangar/ShipScreensFixture.h"

namespace zorva::test {
namespace {

class ShipUniformsWindowTest : public ShipScreensTest {
protected:
    void SetUp() override {
        ShipScreensTest::SetUp();
        own("tornado_x");
        state->setPlayerShip(kTornado);
        // Taken before the recipe is replaced, since TearDown restores the record from this copy.
        saved = record();
        // The uniform costs 5,000 credits and 3 iron ore here.
        Inventory recipe;
        recipe.addItem(grelt::Id("currency"), 5000);
        recipe.addItem(grelt::Id("goods_ore_iron"), 3);
        record().m_skinRecipes[1] = recipe;
    }
    // The record belongs to the database and not to the player's state, so the edits made here and
    // in the tests are undone field by field. It is done before the base class takes its own parts
    // down.
    void TearDown() override {
        PlayerShipDescription& r = record();
        r.m_skinRecipes = saved.m_skinRecipes;
        r.m_pirateBuffShields = saved.m_pirateBuffShields;
        r.m_pirateBuffAccelerationThrust = saved.m_pirateBuffAccelerationThrust;
        r.m_pirateBuffCargo = saved.m_pirateBuffCargo;
        ShipScreensTest::TearDown();
    }
    PlayerShipDescription& record() {
        return const_cast<PlayerShipDescription&>(*data.database().getPlayerShip(kTornado));
    }
    ShipUniformsWindow* open() {
        auto* window = new ShipUniformsWindow(kTornado, 1);
        window->SetRect(root()->GetRect());
        root()->AddChild(window);
        frames(1);
        return window;
    }
    // Pairs the text of a cost line with the skin behind it, which is what carries the colour:
    // green when the player has enough, red when not.
    static std::vector<std::pair<std::string, tb::TBID>> linesOf(ShipUniformsWindow* window) {
        std::vector<std::pair<std::string, tb::TBID>> lines;
        tb::TBWidget* list = window->GetWidgetByID(tb::TBID("layout_1"));
        for (tb::TBWidget* line = list->GetFirstChild(); line != nullptr; line = line->GetNext()) {
            tb::TBWidget* count = line->GetWidgetByID(tb::TBID("txt_count"));
            lines.emplace_back(count->GetText().CStr(), count->GetSkinBg());
        }
        return lines;
    }
    // Holds just the fields that the fixture or a test changes. A test that edits another field of
    // the record has to add it here, in the assignment below and in TearDown.
    struct Saved {
        std::unordered_map<std::int32_t, Inventory> m_skinRecipes;
        std::int32_t m_pirateBuffShields = 0;
        std::int32_t m_pirateBuffAccelerationThrust = 0;
        std::int32_t m_pirateBuffCargo = 0;
        Saved& operator=(const PlayerShipDescription& d) {
            m_skinRecipes = d.m_skinRecipes;
            m_pirateBuffShields = d.m_pirateBuffShields;
            m_pirateBuffAccelerationThrust = d.m_pirateBuffAccelerationThrust;
            m_pirateBuffCargo = d.m_pirateBuffCargo;
            return *this;
        }
    } saved;
};

TEST_F(ShipUniformsWindowTest, AShortLineIsRedAndThePurchaseDisabled) {
    setSoft(5000);
    give("goods_ore_iron", 2);
    ShipUniformsWindow* window = open();
    // An amount equal to the cost is enough, so 5,000 of 5,000 is green; 2 ore of 3 is short, and
    // one short line disables the purchase.
    const std::vector<std::pair<std::string, tb::TBID>> expected = {{"5,000/5,000", tb::TBID("GreenText")},
                                                                    {"2/3", tb::TBID("RedText")}};
    EXPECT_EQ(linesOf(window), expected);
    EXPECT_TRUE(window->GetWidgetByID(tb::TBID("btn_purchase"))->GetState(tb::WIDGET_STATE_DISABLED));
    // The call goes round the disabled button, so purchase() has to check the cost itself. The
    // balance stays at 5,000: nothing is paid for the line that could be met.
    window->purchase();
    EXPECT_EQ(state->getShipSkin(kTornado), 0);
    EXPECT_EQ(soft(), 5000);
    EXPECT_EQ(flow.saves, 0);
}

TEST_F(ShipUniformsWindowTest, BuyingPaysExactlyTheRecipeAndPutsTheUniformOn) {
    setSoft(7000);
    give("goods_ore_iron", 4);
    ShipUniformsWindow* window = open();
    int pops = 0;
    window->onPurchased = [&pops] { ++pops; };
    EXPECT_FALSE(window->GetWidgetByID(tb::TBID("btn_purchase"))->GetState(tb::WIDGET_STATE_DISABLED));
    tapOn(window->GetWidgetByID(tb::TBID("btn_purchase")));
    // 7,000 - 5,000 credits and 4 - 3 ore: the surplus stays with the player.
    EXPECT_EQ(soft(), 2000);
    EXPECT_EQ(held("goods_ore_iron"), 1);
    EXPECT_EQ(state->getShipSkin(kTornado), 1);
    EXPECT_EQ(flow.saves, 2);
    EXPECT_EQ(pops, 1) << "the HUD that stacked it is told";
    int skins = 0;
    // rfind from position 0 matches at the start of the line or not at all, so this counts the
    // lines that begin with the event's name.
    for (const std::string& line : logged("event")) skins += line.rfind("PirateSkinPurchased", 0) == 0 ? 1 : 0;
    EXPECT_EQ(skins, 1);
}

TEST_F(ShipUniformsWindowTest, TheRecordSavedByThePurchaseHoldsTheQuestItCompleted) {
    defineQuest("quest_tornado_uniform", QuestType::QUEST_PURCHASE_SKIN, "{ ship = \"tornado_x\" }");
    startQuest("quest_tornado_uniform");
    setSoft(5000);
    give("goods_ore_iron", 3);
    // Without this the saves would be counted but no record written for savedGame to read.
    saveRecords();
    open()->purchase();
    // The record read below is the one the second save left, so it has to hold the completed quest
    // as well as the uniform.
    ASSERT_EQ(flow.saves, 2);
    // Hides the fixture's member of the same name, which holds the ship's record and not a game.
    const std::unique_ptr<GameState> saved = savedGame();
    ASSERT_NE(saved, nullptr);
    EXPECT_EQ(saved->getShipSkin(kTornado), 1);
    const Quest* quest = saved->m_questManager->findQuest("quest_tornado_uniform");
    ASSERT_NE(quest, nullptr);
    EXPECT_TRUE(quest->isComplete());
}

TEST_F(ShipUniformsWindowTest, OnlyTheBonusesTheShipHasAreListed) {
    // The bonuses are set before the window opens. A bonus of 0 takes its row out of the layout,
    // and the cargo bonus of 2 reads \"+ 2\".
    record().m_pirateBuffShields = 0;
    record().m_pirateBuffAccelerationThrust = 0;
    record().m_pirateBuffCargo = 2;
    ShipUniformsWindow* window = open();
    EXPECT_EQ(window->GetWidgetByID(tb::TBID("layout_buff_shields"))->GetVisibility(), tb::WIDGET_VISIBILITY_GONE);
    EXPECT_EQ(window->GetWidgetByID(tb::TBID("layout_buff_accel"))->GetVisibility(), tb::WIDGET_VISIBILITY_GONE);
    EXPECT_EQ(window->GetWidgetByID(tb::TBID("layout_buff_cargo"))->GetVisibility(), tb::WIDGET_VISIBILITY_VISIBLE);
    EXPECT_EQ(textOf(window->GetWidgetByID(tb::TBID("txt_buff_cargo"))), "+ 2");
}

} // namespace
} // namespace zorva::test

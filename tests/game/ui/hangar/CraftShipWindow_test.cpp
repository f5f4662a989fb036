/*
 * The crafting window is tested against a small recipe written straight into the ship's database
 * record. The craft button is judged on opening and again in onShow(), and crafting takes the
 * goods, gives the ship, saves and sends its events. The record outlives a single window, so the
 * fixture copies its craft data first and puts it back at the end.
 */
#include "game/ui/hangar/CraftShipWindow.h"

#include "game/database/PlayerShipDescription.h"
#include "tb/TBImageWidget.h"
#include "tests/game/ui/hangar/ShipScreensFixture.h"

namespace zorva::test {
namespace {

class CraftShipWindowTest : public ShipScreensTest {
protected:
    void SetUp() override {
        ShipScreensTest::SetUp();
        savedRecipe = *record().m_craftData;
        // 1,000 credits and 3 crystals here.
        Inventory recipe;
        recipe.addItem(grelt::Id("currency"), 1000);
        recipe.addItem(grelt::Id("goods_ore_crystal"), 3);
        // Assigning through the base class replaces the items only; the fields that the craft data
        // adds, such as the preview path, keep their values.
        static_cast<Inventory&>(*record().m_craftData) = recipe;
    }
    void TearDown() override {
        *record().m_craftData = savedRecipe;
        ShipScreensTest::TearDown();
    }
    PlayerShipDescription& record() {
        // The database hands out const records. Casting that away edits the record in place, so
        // the window reads the changed recipe through its own lookup.
        return const_cast<PlayerShipDescription&>(*data.database().getPlayerShip(kAvalon));
    }
    CraftShipWindow* open() {
        auto* window = new CraftShipWindow(kAvalon);
        window->SetRect(root()->GetRect());
        root()->AddChild(window);
        frames(1);
        return window;
    }
    ShipCraftData savedRecipe;
};

TEST_F(CraftShipWindowTest, CraftIsEnabledOnceEverythingIsHeldAndTheWindowComesBack) {
    // One credit short of the 1,000 while all three crystals are there, so the money alone keeps
    // the button disabled.
    setSoft(999);
    give("goods_ore_crystal", 3);
    CraftShipWindow* window = open();
    tb::TBWidget* craft = window->GetWidgetByID(tb::TBID("btn_craft"));
    EXPECT_TRUE(craft->GetState(tb::WIDGET_STATE_DISABLED));
    EXPECT_EQ(window->GetWidgetByID(tb::TBID("btn_get_ship_now"))->GetVisibility(), tb::WIDGET_VISIBILITY_GONE)
        << "never without the free-to-play edition";
    // A direct call bypasses the disabled button, so craft() has to check the holdings itself.
    window->craft();
    EXPECT_FALSE(state->hasShip(kAvalon));
    state->addCurrency(MakeCurrency(1, CurrencyKind::SOFT));
    // The button state is worked out anew here, which is how the window catches up with the credit
    // just added.
    window->onShow();
    EXPECT_FALSE(craft->GetState(tb::WIDGET_STATE_DISABLED));
}

TEST_F(CraftShipWindowTest, CraftingPaysGivesTheShipAndAnnouncesIt) {
    setSoft(1500);
    give("goods_ore_crystal", 5);
    CraftShipWindow* window = open();
    // Emptied after opening, so the searches below find only the events that crafting sends.
    logText.str("");
    tapOn(window->GetWidgetByID(tb::TBID("btn_craft")));
    // 1,500 less 1,000 credits leaves 500, and 5 less 3 crystals leaves 2.
    EXPECT_EQ(soft(), 500);
    EXPECT_EQ(held("goods_ore_crystal"), 2);
    EXPECT_TRUE(state->hasShip(kAvalon));
    EXPECT_EQ(state->getPlayerShip(), kAvalon);
    EXPECT_TRUE(state->m_newShipObtained);
    EXPECT_TRUE(state->m_newShipCrafted);
    EXPECT_EQ(flow.saves, 2);
    const std::string log = logText.str();
    const std::size_t currency = log.find("event SimpleEvent 0");
    const std::size_t crafted = log.find("event PlayerCraftedShip");
    ASSERT_NE(currency, std::string::npos) << log;
    ASSERT_NE(crafted, std::string::npos) << log;
    // Both values are positions in the log, so the smaller one belongs to the event sent first:
    // the currency change.
    EXPECT_LT(currency, crafted);
}

// "Learn more" points at the touch screen: a connected pad hides it, and
// coming back to the window looks again.
TEST_F(CraftShipWindowTest, LearnMoreShowsOnlyWithoutAPad) {
    CraftShipWindow* window = open();
    tb::TBWidget* learnMore = window->GetWidgetByID(tb::TBID("txt_learnmore"));
    ASSERT_NE(learnMore, nullptr);
    EXPECT_EQ(learnMore->GetVisibility(), tb::WIDGET_VISIBILITY_VISIBLE);
    input().addController(1, 1);
    window->onShow();
    // Invisible, unlike gone, keeps the widget's space in the layout, so the rest of the window
    // does not move.
    EXPECT_EQ(learnMore->GetVisibility(), tb::WIDGET_VISIBILITY_INVISIBLE);
    input().removeController(1);
    window->onShow();
    EXPECT_EQ(learnMore->GetVisibility(), tb::WIDGET_VISIBILITY_VISIBLE);
}

TEST_F(CraftShipWindowTest, UnknownGoodsAndAMissingPictureAreReportedOnceAndTheWindowOpens) {
    record().m_craftData->addItem(grelt::Id("goods_nobody_sells"), 1);
    const std::string picture = record().m_craftData->previewPath;
    record().m_craftData->previewPath = "data/gui/craft_ship/no_such_picture.texture";
    CraftShipWindow* window = open();
    // Repeats the work done on opening with the same bad record. The two reports expected below,
    // one for the goods and one for the picture, must not become four.
    window->onShow();
    record().m_craftData->previewPath = picture;
    EXPECT_EQ(reports.size(), 2u);
    auto* image = window->GetWidgetByIDAndType<tb::TBImageWidget>(tb::TBID("image_preview"));
    ASSERT_NE(image, nullptr);
    EXPECT_TRUE(image->GetImage().IsEmpty());
    int lines = 0;
    for (tb::TBWidget* line = window->GetWidgetByID(tb::TBID("layout_resources"))->GetFirstChild(); line != nullptr;
         line = line->GetNext()) {
        ++lines;
    }
    // Credits, crystals and the unknown goods: an item that cannot be looked up still gets its
    // line.
    EXPECT_EQ(lines, 3);
}

} // namespace
} // namespace zorva::test

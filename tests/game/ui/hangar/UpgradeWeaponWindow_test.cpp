/*
 * Drives the weapon upgrade window by clicks and reads back its texts, its buttons and the
 * player's state. A purchase takes two clicks: the window's upgrade button brings up a
 * confirmation, and the button of the same id in the confirmation spends the goods. Frames run
 * between the two so that the confirmation is there to be found. Two event subscriptions write to
 * one shared list, which lets a test compare the order of the announcements and the number of
 * saves made before them.
 */
#include "game/ui/hangar/UpgradeWeaponWindow.h"

#include <memory>
#include <string>
#include <vector>

#include "engine/controller/EngineController.h"
#include "engine/gui/GuiManager.h"
#include "game/database/GoodsCatalog.h"
#include "game/ui/common/DefaultWindow.h"
#include "game/ui/hangar/HangarTopHudCommon.h"
#include "tests/game/ui/hangar/ShipScreensFixture.h"

namespace zorva::test {
namespace {

const grelt::Id kPixelGun{"pixel_gun"};
const grelt::Id kLaser{"laser_red"};
const grelt::Id kLauncher{"missile_launcher_swarm_1"};

// The sample data's weapons and prices: the pixel gun's step to level 2
// costs 300 and one loot box, to level 3 500 and two.
class UpgradeWeaponWindowTest : public ShipScreensTest {
protected:
    void SetUp() override {
        ShipScreensTest::SetUp();
        weaponSubscription = subscribe(this, &UpgradeWeaponWindowTest::onUpgraded);
        simpleOrder = bus.subscribe<events::SimpleEvent>([this](const events::SimpleEvent& e) {
            // The save count is read while the event is being delivered, so the entry tells
            // whether the purchase was already written when it was announced.
            if (e.id == events::simple_event::WEAPON_UPGRADED) order.push_back("18 after " + std::to_string(flow.saves) + " saves");
        });
    }
    // The framework destroys the fixture's members only after TearDown, so the subscriptions and
    // the window stack are dropped by hand here, while what the base fixture set up still stands.
    void TearDown() override {
        weaponSubscription = {};
        simpleOrder = {};
        stack.reset();
        ShipScreensTest::TearDown();
    }
    // The starting gun, fitted, at that level.
    UniquePlayerItem gun(int level) {
        // The level is written through a reference into the inventory, but the caller gets a copy.
        // Changing that copy later does not touch the fitted gun.
        UniquePlayerItem& fitted = state->m_playerInventory->getEquipment().getItems().at(0);
        fitted.m_upgradeLevel = level;
        return fitted;
    }
    UpgradeWeaponWindow* open(const UniquePlayerItem& item) {
        // The window is handed to the stack and no test deletes it. After a pop the returned
        // pointer must not be used again.
        auto* window = new UpgradeWeaponWindow(item);
        stack->pushFullScreenWindow(window, true);
        frames(3);
        return window;
    }
    static void click(tb::TBWidget* widget) {
        // A fatal assertion leaves only this helper: the test is marked as failed, yet its body
        // runs on after the click.
        ASSERT_NE(widget, nullptr);
        tb::TBWidgetEvent ev(tb::EVENT_TYPE_CLICK);
        widget->InvokeEvent(ev);
    }
    static std::string param(tb::TBWidget* window, const char* layout, const char* text) {
        tb::TBWidget* row = byId(window, layout);
        // A missing row and a hidden one give different words, so a table can expect "gone"
        // without accepting a layout that lacks the row.
        if (row == nullptr) return "(none)";
        if (row->GetVisibility() == tb::WIDGET_VISIBILITY_GONE) return "gone";
        return textOf(byId(row, text));
    }
    DefaultWindow* confirmation() {
        // Takes the last window of the list, and null when there is none, so callers run frames
        // first to let the confirmation appear.
        const auto windows = all<DefaultWindow>();
        return windows.empty() ? nullptr : windows.back();
    }
    void onUpgraded(const events::WeaponUpgraded& event) {
        ASSERT_NE(event.item, nullptr);
        // The level is read at the moment of the event: "at 2" shows that the item had been raised
        // before it was announced.
        order.push_back("weapon " + data.database().getGoodsCatalog()->find(event.item->m_name)->idText + " at " + std::to_string(event.item->m_upgradeLevel));
    }

    // Built with the fixture, before SetUp runs, so it can rely only on what the base fixture's
    // constructor has prepared.
    std::unique_ptr<HangarTopHudCommon> stack = std::make_unique<HangarTopHudCommon>();
    std::vector<std::string> order;
    EventBus::Subscription weaponSubscription;
    EventBus::Subscription simpleOrder;
};

TEST_F(UpgradeWeaponWindowTest, TheValueTable) {
    struct Case {
        grelt::Id goods;
        int level;
        std::vector<std::string> expected;  // label, now, next of both rows
    };
    // The laser has one figure, so its second row is expected gone in all three places. Level 5
    // has no next step and shows MAX instead of a number.
    const Case cases[] = {
        // 10 x 1 shot x 100; 10 / 0.23 and 10 / 0.21.
        {kPixelGun, 1, {"Damage", "1,000", "1,250", "Fire rate", "43.5", "47.6"}},
        {kLaser, 2, {"Damage/s", "4,400", "5,200", "gone", "gone", "gone"}},
        // 48 x 2 missiles x 100; rounds as they are.
        {kLauncher, 1, {"Volley damage", "9,600", "11,600", "Rounds", "6", "8"}},
        {kPixelGun, 5, {"Damage", "2,150", "MAX", "Fire rate", "55.6", "MAX"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.goods.toString() + " " + std::to_string(c.level));
        UpgradeWeaponWindow window(UniquePlayerItem(7, c.goods, c.level));
        std::vector<std::string> got;
        for (const char* layout : {"layout_param_1", "layout_param_2"}) {
            // Two rows of three texts give six strings in the same order as the expected list:
            // kind, current and next of the first row, then of the second.
            for (const char* text : {"txt_kind", "txt_current_value", "txt_add_value"}) got.push_back(param(&window, layout, text));
        }
        EXPECT_EQ(got, c.expected);
    }
}

// The figures as the language writes numbers: Russian groups with a
// no-break space and writes a decimal comma.
TEST_F(UpgradeWeaponWindowTest, TheFiguresFollowTheLanguage) {
    ASSERT_TRUE(grelt::svc().guiManager().loadLanguage("data/gui/language/lng_ru.txt"));
    UpgradeWeaponWindow window(UniquePlayerItem(7, kPixelGun, 1));
    // The escape takes exactly four hex digits, so the digits after 00A0 are text: the second
    // string is 1, a no-break space and 250. These are the figures 1,000, 1,250, 43.5 and 47.6 of
    // the table above.
    const std::vector<std::string> expected = {"1\u00A0000", "1\u00A0250", "43,5", "47,6"};
    std::vector<std::string> got;
    for (const char* layout : {"layout_param_1", "layout_param_2"}) {
        for (const char* text : {"txt_current_value", "txt_add_value"}) got.push_back(param(&window, layout, text));
    }
    EXPECT_EQ(got, expected);
}

TEST_F(UpgradeWeaponWindowTest, TheHeaderStarsAndNeedsOfALevel) {
    setSoft(250);
    give("loot_box_1", 1);
    UpgradeWeaponWindow* window = open(gun(1));
    EXPECT_EQ(textOf(byId(window, "txt_header")), "Upgrade Pixel gun to level 2");
    EXPECT_FALSE(byId(window, "star_1")->GetDisabled());
    EXPECT_TRUE(byId(window, "star_2")->GetDisabled());
    // The one loot box needed is held, so the missing 50 of the soft currency alone keeps the
    // button disabled.
    EXPECT_TRUE(byId(window, "btn_upgrade")->GetDisabled()) << "250 of 300";
    EXPECT_EQ(textOf(byId(byId(window, "layout_resources")->GetChildFromIndex(1), "txt_count")), "250/300");

    setSoft(300);
    // No frame is run before the checks below, so the needs must be up to date by the time the pop
    // returns.
    stack->pushFullScreenWindow(new FullScreenWindow(), false);
    stack->popFullScreenWindow();  // back on top: the needs are read again
    EXPECT_FALSE(byId(window, "btn_upgrade")->GetDisabled());
    EXPECT_EQ(textOf(byId(byId(window, "layout_resources")->GetChildFromIndex(1), "txt_count")), "300/300");
}

TEST_F(UpgradeWeaponWindowTest, BuyingPaysUpgradesAnnouncesInOrderThenSaves) {
    setSoft(1000);
    give("loot_box_1", 3);
    UpgradeWeaponWindow* window = open(gun(1));
    click(byId(window, "btn_upgrade"));
    frames(12);
    DefaultWindow* confirm = confirmation();
    ASSERT_NE(confirm, nullptr);
    EXPECT_EQ(textOf(byId(confirm->GetWidgetByID(tb::TBID("layout_resources"))->GetChildFromIndex(1), "txt_resource_count")), "300");
    click(byId(confirm, "btn_upgrade"));
    frames(12);
    // 1000 less the price of 300, and below it 3 loot boxes less one.
    EXPECT_EQ(soft(), 700);
    EXPECT_EQ(held("loot_box_1"), 2);
    EXPECT_EQ(state->m_playerInventory->getEquipment().getItems().at(0).m_upgradeLevel, 2);
    // One save precedes the first announcement and the total afterwards is two, so another save
    // follows once the announcements have begun.
    EXPECT_EQ(order, (std::vector<std::string>{"18 after 1 saves", "weapon pixel_gun at 2"}))
        << "announced once written";
    EXPECT_EQ(flow.saves, 2);
    EXPECT_EQ(logged("analytics"), std::vector<std::string>{"upgrade_weapon id=pixel_gun to_level=2"});
    EXPECT_EQ(window->getItem().m_upgradeLevel, 2) << "the window shows the new level";
    EXPECT_EQ(textOf(byId(window, "txt_header")), "Upgrade Pixel gun to level 3");
}

TEST_F(UpgradeWeaponWindowTest, TheRecordSavedByTheUpgradeHoldsTheQuestItCompleted) {
    startQuest("quest_upgrade_weapon");
    setSoft(300);
    give("loot_box_1", 1);
    saveRecords();
    UpgradeWeaponWindow* window = open(gun(1));
    click(byId(window, "btn_upgrade"));
    frames(12);
    click(byId(confirmation(), "btn_upgrade"));
    // No frames run after the confirming click, so the saving is finished when the click returns.
    // The checks then read the saved record and not the live state, which would hold the quest's
    // progress even if it had never been written.
    ASSERT_EQ(flow.saves, 2);
    const std::unique_ptr<GameState> saved = savedGame();
    ASSERT_NE(saved, nullptr);
    EXPECT_EQ(saved->m_playerInventory->getEquipment().getItems().at(0).m_upgradeLevel, 2);
    const Quest* quest = saved->m_questManager->findQuest("quest_upgrade_weapon");
    ASSERT_NE(quest, nullptr);
    EXPECT_TRUE(quest->isComplete());
}

TEST_F(UpgradeWeaponWindowTest, TheLastLevelShowsTheFinalForm) {
    setSoft(100000);
    give("loot_box_1", 10);
    UpgradeWeaponWindow* window = open(gun(4));
    // The window stays open through the purchase and has to turn into its final form by itself,
    // from level 4 to 5.
    click(byId(window, "btn_upgrade"));
    frames(12);
    click(byId(confirmation(), "btn_upgrade"));
    frames(12);
    EXPECT_EQ(window->getItem().m_upgradeLevel, 5);
    EXPECT_EQ(textOf(byId(window, "txt_header")), "This upgrade is at its maximum");
    for (const char* gone : {"btn_upgrade", "layout_resources", "txt_resoures_required"}) {
        EXPECT_EQ(byId(window, gone)->GetVisibility(), tb::WIDGET_VISIBILITY_GONE) << gone;
    }
    EXPECT_EQ(param(window, "layout_param_1", "txt_add_value"), "MAX");
}

TEST_F(UpgradeWeaponWindowTest, CancelAndAWeaponTakenOffMeanwhileBuyNothing) {
    setSoft(1000);
    give("loot_box_1", 3);
    UpgradeWeaponWindow* window = open(gun(1));
    click(byId(window, "btn_upgrade"));
    frames(12);
    click(byId(confirmation(), "btn_cancel"));
    frames(12);
    EXPECT_EQ(soft(), 1000);
    EXPECT_EQ(window->getItem().m_upgradeLevel, 1);

    click(byId(window, "btn_upgrade"));
    frames(12);
    // The level is 1 already; the call serves to get a copy, so the item passed to the removal is
    // not a reference into the list it is taken from.
    const UniquePlayerItem fitted = gun(1);
    state->m_playerInventory->unequipItem(fitted);
    // The confirmation was opened while the gun was still fitted, so the check for the weapon has
    // to be made at this click. Nothing is paid, saved or announced.
    click(byId(confirmation(), "btn_upgrade"));
    frames(12);
    EXPECT_EQ(soft(), 1000);
    EXPECT_EQ(held("loot_box_1"), 3);
    EXPECT_EQ(flow.saves, 0);
    EXPECT_TRUE(order.empty());
}

TEST_F(UpgradeWeaponWindowTest, AConfirmationOutlivingItsWindowTouchesNothingFreed) {
    setSoft(1000);
    give("loot_box_1", 3);
    UpgradeWeaponWindow* window = open(gun(1));
    click(byId(window, "btn_upgrade"));
    frames(12);
    stack->popFullScreenWindow();
    // Gives the popped window time to go while its confirmation stays open. The purchase must then
    // work from the inventory, where the gun still reaches level 2.
    frames(40);
    click(byId(confirmation(), "btn_upgrade"));
    frames(12);
    EXPECT_EQ(state->m_playerInventory->getEquipment().getItems().at(0).m_upgradeLevel, 2);
}

} // namespace
} // namespace zorva::test

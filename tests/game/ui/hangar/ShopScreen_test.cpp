/*
 * These tests work the shop screen the way a player does, by tap, click and focus, and read the
 * outcome from widget texts, visibility, balance, inventory and the save counter. A test first
 * sets level, balance or missions, then opens the screen, selects goods in the list and goes on
 * through the buy button to the quantity dialog and its confirmation. A purchase that goes through
 * is written, announced as an ItemBought event, written again and shown in a congratulation
 * window. Screen, dialog and popups live in the same widget tree, so frames have to run between
 * steps for windows to come up or to finish closing before the next lookup.
 */
#include "game/ui/hangar/ShopScreen.h"

#include <string>
#include <unordered_set>

#include "game/database/GameDatabase.h"
#include "game/database/GoodsCatalog.h"
#include "game/database/LanguageText.h"
#include "game/database/MissionDescription.h"
#include "game/state/PlayerStats.h"
#include "game/state/SaveGameCodec.h"
#include "game/ui/common/InformationPopup.h"
#include "game/ui/common/NotEnoughMoneyWindow.h"
#include "tb/TBImageWidget.h"
#include "tb/TBSlider.h"
#include "tests/game/ui/hangar/ShipScreensFixture.h"

namespace zorva::test {
namespace {

// The shop over the sample data's goods: "pixel_gun" (500, level 1),
// "laser_red" (2,500, level 3), "missile_launcher_swarm_1" (4,000, level 5),
// "loot_box_1" (300) and "scanning_probe" (100, after the Flamy system).
class ShopScreenTest : public ShipScreensTest {
protected:
    // An empty list stands for the catalogue's whole shop list, so a shop without goods cannot be
    // opened this way. The root widget owns the screen once it is added; a test that is done with
    // it early calls Die() instead of deleting it.
    ShopScreen* open(std::vector<const ShopItemInfo*> items = {}) {
        if (items.empty()) items = data.database().getGoodsCatalog()->getShopItems();
        auto* shop = new ShopScreen(items, &world());
        shop->SetRect(root()->GetRect());
        root()->AddChild(shop);
        frames(2);
        return shop;
    }
    static const ShopItemInfo* goods(const char* id) { return ui::database()->getGoodsCatalog()->find(grelt::Id(id)); }
    // Taps the list's button for the item.
    void pick(ShopScreen* shop, const char* id) {
        // The button is found by the item's displayed name, so of two goods with the same name the
        // first in the list would be tapped. The frame after the tap lets the screen take an
        // update before the caller looks at it.
        for (tb::TBWidget* b = byId(shop, "item_ids_layout")->GetFirstChild(); b != nullptr; b = b->GetNext()) {
            if (textOf(b) == goods(id)->getName()) {
                tapOn(b);
                frames(1);
                return;
            }
        }
        // FAIL() returns from this helper alone: the test is marked failed but runs on with the
        // item selected before.
        FAIL() << "no button for " << id;
    }
    // Gives null when the tap led to no dialog, which one test expects as its result. Dialogs that
    // are dying are passed over, since a closed one can stay in the tree while it fades and would
    // be mistaken for the new one.
    tb::TBWindow* openDialog(ShopScreen* shop) {
        tapOn(byId(shop, "btn_buy"));
        frames(12);
        for (tb::TBWindow* window : all<tb::TBWindow>()) {
            if (std::string(window->GetClassName()) == "BuyItemDialog" && !window->GetIsDying()) return window;
        }
        return nullptr;
    }
    // The open announcements of a bought item.
    static std::vector<tb::TBWindow*> congratulations() {
        // A window counts as an announcement if it holds a widget with the id "icon_item". The
        // result is a separate vector, so callers can close the windows while looping over it.
        std::vector<tb::TBWindow*> found;
        for (tb::TBWindow* window : all<tb::TBWindow>()) {
            if (window->GetWidgetByID(tb::TBID("icon_item")) != nullptr && !window->GetIsDying()) found.push_back(window);
        }
        return found;
    }
    // This and gone() are not opposites: a widget that is INVISIBLE keeps its place in the layout
    // and is neither of the two. Both read the widget's own setting and not that of its parents.
    static bool shown(tb::TBWidget* widget) { return widget->GetVisibility() == tb::WIDGET_VISIBILITY_VISIBLE; }
    static bool gone(tb::TBWidget* widget) { return widget->GetVisibility() == tb::WIDGET_VISIBILITY_GONE; }
    // Stacked units or weapons of the goods.
    int owned(const char* id) const {
        // Stacked goods are counted by held(), while unique items are separate entries that add
        // one apiece: two pixel guns are two entries and add 2.
        int count = held(id);
        for (const UniquePlayerItem& item : state->m_playerInventory->m_uniqueItems) {
            count += item.m_name == grelt::Id(id) ? 1 : 0;
        }
        return count;
    }
    // This changes the state alone and does not touch an open screen, so a lock already on show
    // has to be worked out again by selecting an item.
    void completeFlamy() {
        for (const auto& mission : *data.database().getMissions(grelt::Id("ss_flamy"))) {
            state->m_completeMissions.insert(mission->m_id);
        }
    }
};

TEST_F(ShopScreenTest, SevenLootBoxesAreBoughtInOrderAndAnnouncedOnce) {
    setSoft(2500);
    ShopScreen* shop = open();
    pick(shop, "loot_box_1");
    tb::TBWindow* dialog = openDialog(shop);
    ASSERT_NE(dialog, nullptr);
    // The dialog starts at a quantity of one, so six taps make seven: 7 x 300 = 2,100, which
    // leaves 400 of the 2,500.
    for (int i = 0; i < 6; ++i) tapOn(byId(dialog, "btn_plus"));
    EXPECT_EQ(textOf(byId(dialog, "txt_selling_descr")), "x 7");
    EXPECT_EQ(textOf(byId(dialog, "txt_price")), "2,100");
    // Balance, stock and save count are copied inside the event handler. Read after the tap, they
    // would not tell whether payment, delivery and the first write came before the announcement or
    // after it.
    struct Seen {
        std::int64_t soft;
        int boxes;
        int saves;
    };
    std::vector<Seen> seen;
    auto bought = subscribe<events::ItemBought>([&](const events::ItemBought& e) {
        EXPECT_EQ(e.item, grelt::Id("loot_box_1"));
        seen.push_back({soft(), held("loot_box_1"), flow.saves});
    });
    // The stock is compared with what was held before, so the test does not depend on the sample
    // state starting without loot boxes.
    const int before = held("loot_box_1");
    tapOn(byId(dialog, "btn_buy_confirm"));
    ASSERT_EQ(seen.size(), 1u) << "one announcement for the whole quantity";
    EXPECT_EQ(seen[0].soft, 400);
    EXPECT_EQ(seen[0].boxes, before + 7);
    EXPECT_EQ(seen[0].saves, 1) << "announced once written";
    EXPECT_EQ(flow.saves, 2) << "and written again with what the announcement made";
    EXPECT_EQ(simpleCount(events::simple_event::ITEMS_ADDED), 1) << "the inventory hears of new goods";
    EXPECT_FALSE(state->m_itemBoughtSinceReminder) << "a loot box is not fitted";
    frames(12);
    ASSERT_EQ(congratulations().size(), 1u);
    tb::TBWindow* congrats = congratulations().front();
    EXPECT_EQ(textOf(byId(congrats, "txt_item")), "Loot box acquired!");
    auto* icon = tb::TBSafeCast<tb::TBImageWidget>(byId(congrats, "icon_item"));
    ASSERT_NE(icon, nullptr);
    EXPECT_GT(icon->GetImage().Width(), 48) << "the full picture, not the grid's small one";
    tapOn(byId(congrats, "btn_ok"));
    frames(12);
    EXPECT_TRUE(congratulations().empty());
}

// The purchase completes a quest and counts among the weapons bought: the
// record written once they were announced holds both, with no later save.
TEST_F(ShopScreenTest, TheRecordSavedByAPurchaseHoldsWhatItEarned) {
    // Level 3 is just what the laser asks for, and 2,500 is its exact price, so the saved balance
    // must be 0. The quest has to be running before the purchase, or there would be nothing for it
    // to complete.
    setLevel(3);
    setSoft(2500);
    startQuest("quest_buy_weapon");
    saveRecords();
    ShopScreen* shop = open();
    pick(shop, "laser_red");
    tb::TBWindow* dialog = openDialog(shop);
    ASSERT_NE(dialog, nullptr);
    tapOn(byId(dialog, "btn_buy_confirm"));
    // A purchase accounts for two saves by itself, as with the loot boxes above, so saveRecords()
    // adds nothing to this counter.
    ASSERT_EQ(flow.saves, 2);
    // The checks read the game back from the written record and not from the live state, which
    // would hold the quest and the statistics even if the last write had missed them.
    const std::unique_ptr<GameState> saved = savedGame();
    ASSERT_NE(saved, nullptr);
    EXPECT_EQ(saved->getCurrency(CurrencyKind::SOFT).getAmount(), 0);
    const Quest* quest = saved->m_questManager->findQuest("quest_buy_weapon");
    ASSERT_NE(quest, nullptr);
    EXPECT_TRUE(quest->isComplete());
    EXPECT_EQ(saved->m_stats->m_boughtWeapons, std::unordered_set<grelt::Id>{grelt::Id("laser_red")});
}

// The quantity: at most 50 loot boxes and 1 of anything else; a total the
// player cannot pay disables the confirmation until the quantity drops.
TEST_F(ShopScreenTest, TheQuantityStopsAtItsLimitAndFollowsTheBalance) {
    // The taps overshoot the limit on purpose: 60 taps from one would make 61 and must stop at 50,
    // five would make 6 and must stay at 1. Fifty boxes cost 15,000, far below the balance, so it
    // is the limit and not the money that stops the count.
    const struct {
        const char* item;
        std::int64_t balance;
        int taps;
        const char* shows;
        bool sliderShown;
        int added;
    } cases[] = {
        {"loot_box_1", 100000, 60, "x 50", true, 50},
        {"pixel_gun", 100000, 5, "x 1", false, 1},
        {"scanning_probe", 100000, 5, "x 1", false, 1},
    };
    // The probe is locked until the Flamy system is complete, and a locked item has no visible buy
    // button to open the dialog with.
    completeFlamy();
    for (const auto& c : cases) {
        setSoft(c.balance);
        ShopScreen* shop = open();
        pick(shop, c.item);
        tb::TBWindow* dialog = openDialog(shop);
        ASSERT_NE(dialog, nullptr) << c.item;
        // Counted anew for each case, because the goods are added to one state that lives through
        // the whole loop.
        const int before = owned(c.item);
        EXPECT_EQ(shown(byId(dialog, "layout_slider")), c.sliderShown) << c.item;
        // A click straight on the button: a hidden one cannot be tapped.
        for (int i = 0; i < c.taps; ++i) {
            tb::TBWidgetEvent click(tb::EVENT_TYPE_CLICK);
            byId(dialog, "btn_plus")->InvokeEvent(click);
        }
        EXPECT_EQ(textOf(byId(dialog, "txt_selling_descr")), c.shows) << c.item;
        EXPECT_FALSE(byId(dialog, "btn_buy_confirm")->GetDisabled()) << c.item;
        tapOn(byId(dialog, "btn_buy_confirm"));
        EXPECT_EQ(owned(c.item) - before, c.added) << c.item;
        frames(12);
        // Announcement and shop are both cleared away, and given frames to finish, so that the
        // next case's lookups cannot find windows left from this one.
        for (tb::TBWindow* congrats : congratulations()) congrats->Close();
        shop->Die();
        frames(12);
    }

    // With 1,000 to spend, three boxes at 900 are affordable and four at 1,200 are not, so one tap
    // on minus must enable the confirmation again.
    setSoft(1000);
    ShopScreen* shop = open();
    pick(shop, "loot_box_1");
    tb::TBWindow* dialog = openDialog(shop);
    ASSERT_NE(dialog, nullptr);
    tapOn(byId(dialog, "btn_plus"));
    tapOn(byId(dialog, "btn_plus"));
    tapOn(byId(dialog, "btn_plus"));
    EXPECT_EQ(textOf(byId(dialog, "txt_price")), "1,200");
    EXPECT_TRUE(byId(dialog, "btn_buy_confirm")->GetDisabled()) << "4 x 300 is more than 1,000";
    tapOn(byId(dialog, "btn_minus"));
    EXPECT_FALSE(byId(dialog, "btn_buy_confirm")->GetDisabled());
    auto* slider = tb::TBSafeCast<tb::TBSlider>(byId(dialog, "slider"));
    ASSERT_NE(slider, nullptr);
    slider->SetValue(0);
    EXPECT_EQ(textOf(byId(dialog, "txt_selling_descr")), "x 1") << "the slider keeps at least one";
}

// What the buy button and the lock text say, one item after another on the
// same screen: nothing of the item before stays.
TEST_F(ShopScreenTest, TheLockStateFollowsEachItemsOwnRule) {
    // Level 3 is enough for the laser and short of the launcher's 5, which gives one item on
    // either side of the level rule.
    setLevel(3);
    ShopScreen* shop = open({goods("missile_launcher_swarm_1"), goods("goods_ore_iron"), goods("laser_red"),
                             goods("scanning_probe"), goods("loot_box_1")});
    // The order matters: locked and buyable items alternate, and the two kinds of lock take turns,
    // so a text or button left over from the item before would show up. Buyable here means not
    // locked; the balance plays no part in it.
    const struct {
        const char* item;
        bool flamyComplete;
        bool buyable;
        const char* lockText;
    } cases[] = {
        {"missile_launcher_swarm_1", false, false, "Level 5 required"},
        {"goods_ore_iron", false, true, ""},
        {"missile_launcher_swarm_1", false, false, "Level 5 required"},
        {"laser_red", false, true, ""},
        {"scanning_probe", false, false, "UNLOCK_EXPLORATION_FIRST"},
        {"loot_box_1", false, true, ""},
        {"scanning_probe", false, false, "UNLOCK_EXPLORATION_FIRST"},
        {"goods_ore_iron", false, true, ""},
        {"scanning_probe", true, true, ""},
    };
    for (const auto& c : cases) {
        // Missions stay complete for the rest of the test, so the case that needs them has to come
        // last. It also follows a different item, so picking the probe is a real change of
        // selection and its lock is judged afresh.
        if (c.flamyComplete) completeFlamy();
        pick(shop, c.item);
        ASSERT_EQ(shop->getSelectedItem(), goods(c.item));
        EXPECT_EQ(shown(byId(shop, "btn_buy")), c.buyable) << c.item;
        EXPECT_EQ(gone(byId(shop, "txt_locked")), c.buyable) << c.item;
        if (!c.buyable) {
            // The exploration lock is given as a language key and has to be translated before
            // comparing, while the level lock stands in the table as the finished text with its
            // number.
            const std::string expected =
                std::string(c.lockText) == "UNLOCK_EXPLORATION_FIRST" ? translate(tb::TBID(c.lockText)) : c.lockText;
            EXPECT_EQ(textOf(byId(shop, "txt_locked")), expected) << c.item;
        }
    }
}

// A gun's damage counts every projectile of a shot (level 1's figures).
TEST_F(ShopScreenTest, WeaponFiguresReadLevelOneOfEachKind) {
    // The weapon data is changed before the screen opens. Level one is the second entry of each
    // array, so the first entries are there to give a different figure if the wrong index were
    // read.
    runDataScript(
        "g_weaponData.pixel_gun.data.shot_projectiles <- 3;"
        "g_weaponData.pixel_gun.data.upgrade.damage = [1.0, 2.5];"
        "g_weaponData.pixel_gun.data.upgrade.shotInterval = [0.5, 0.4];"
        "g_weaponData.laser_red.data.upgrade.damage_per_sec = [30.0, 36.5];"
        "g_weaponData.missile_launcher_swarm_1.data.upgrade.damage = [40.0, 48.0];"
        "g_weaponData.missile_launcher_swarm_1.data.upgrade.max_missiles = [4, 6];");
    ShopScreen* shop = open();
    // The gun's 2.5 damage times 3 projectiles is 7.5, shown times 100 as 750; an interval of 0.4
    // is 2.5 shots a second, shown times 10 as 25.0. The laser's 36.5 becomes 3,650 and the
    // launcher's 48.0 becomes 9,600, a factor of 200. The gun comes again at the end to prove that
    // the second row returns after the laser has hidden it.
    const struct {
        const char* item;
        const char* key1;
        const char* value1;
        const char* key2;  // null: the second row hides
        const char* value2;
    } cases[] = {
        {"pixel_gun", "WEAPON_UPGRADE_PARAM_DAMAGE", "750", "WEAPON_UPGRADE_PARAM_FIRE_RATE", "25.0"},
        {"laser_red", "WEAPON_UPGRADE_PARAM_DAMAGE_SEC", "3,650", nullptr, nullptr},
        {"missile_launcher_swarm_1", "MISSILE_LAUNCHER_UPGRADE_PARAM_DAMAGE", "9,600",
         "MISSILE_LAUNCHER_UPGRADE_PARAM_ROUNDS", "6"},
        {"pixel_gun", "WEAPON_UPGRADE_PARAM_DAMAGE", "750", "WEAPON_UPGRADE_PARAM_FIRE_RATE", "25.0"},
    };
    for (const auto& c : cases) {
        pick(shop, c.item);
        tb::TBWidget* first = byId(shop, "weapon_param_1");
        tb::TBWidget* second = byId(shop, "weapon_param_2");
        EXPECT_TRUE(shown(first)) << c.item;
        EXPECT_EQ(textOf(byId(first, "txt_kind")), translate(tb::TBID(c.key1))) << c.item;
        EXPECT_EQ(textOf(byId(first, "txt_current_value")), c.value1) << c.item;
        EXPECT_EQ(shown(second), c.key2 != nullptr) << c.item;
        if (c.key2 != nullptr) {
            EXPECT_EQ(textOf(byId(second, "txt_kind")), translate(tb::TBID(c.key2))) << c.item;
            EXPECT_EQ(textOf(byId(second, "txt_current_value")), c.value2) << c.item;
        }
    }
    // Goods that are no weapon show no figures, never those of the weapon
    // shown before them.
    for (const char* goods : {"loot_box_1", "scanning_probe"}) {
        // Inside this loop the name goods is the item id and hides the fixture's goods() function;
        // pick() still uses the function. The gun is selected first each time so that there are
        // figures to clear.
        pick(shop, "pixel_gun");
        pick(shop, goods);
        EXPECT_FALSE(shown(byId(shop, "weapon_param_1"))) << goods;
        EXPECT_FALSE(shown(byId(shop, "weapon_param_2"))) << goods;
    }
}

TEST_F(ShopScreenTest, OnlyFittableGoodsRemindTheHudAndTooLittleMoneyOpensNoDialog) {
    // 600 pays for one pixel gun at 500 and leaves 100, so the same tap on the buy button gets a
    // dialog the first time and the money window the second time.
    setSoft(600);
    ShopScreen* shop = open();
    EXPECT_EQ(shop->getSelectedItem(), goods("pixel_gun")) << "the first item is selected";
    EXPECT_EQ(textOf(byId(shop, "txt_descr_item_name")), "Pixel gun");
    EXPECT_EQ(textOf(byId(shop, "txt_price")), "500");
    EXPECT_EQ(byId(shop, "txt_price")->GetSkinBg(), tb::TBID("HighlightedText"));
    tb::TBWindow* dialog = openDialog(shop);
    ASSERT_NE(dialog, nullptr);
    tapOn(byId(dialog, "btn_buy_confirm"));
    EXPECT_EQ(soft(), 100);
    EXPECT_TRUE(state->m_itemBoughtSinceReminder);
    // No item is picked again after the purchase: the label has to change its skin in answer to
    // the new balance alone.
    EXPECT_EQ(byId(shop, "txt_price")->GetSkinBg(), tb::TBID("RedText")) << "the price follows the balance";
    frames(12);
    for (tb::TBWindow* congrats : congratulations()) congrats->Close();
    frames(12);

    EXPECT_EQ(openDialog(shop), nullptr) << "500 is more than 100";
    EXPECT_EQ(all<NotEnoughMoneyWindow>().size(), 1u);
}

TEST_F(ShopScreenTest, AConfirmationNoLongerAffordableBuysNothing) {
    setSoft(500);
    ShopScreen* shop = open();
    tb::TBWindow* dialog = openDialog(shop);
    ASSERT_NE(dialog, nullptr);
    // The balance falls after the dialog was opened with just enough for the gun. The click is
    // sent straight to the button, so the purchase itself has to check the money again, and no
    // write may be tried.
    setSoft(400);
    const int guns = owned("pixel_gun");
    auto bought = subscribe<events::ItemBought>([](const events::ItemBought&) { ADD_FAILURE() << "nothing is bought"; });
    tb::TBWidgetEvent click(tb::EVENT_TYPE_CLICK);
    byId(dialog, "btn_buy_confirm")->InvokeEvent(click);  // the button is disabled for a tap by now
    EXPECT_EQ(soft(), 400);
    EXPECT_EQ(flow.saves, 0);
    EXPECT_EQ(owned("pixel_gun"), guns);
}

// A purchase whose record cannot be written (a disk full or read-only):
// the dialog takes nothing and says so at once, instead of a purchase the
// next start would not know.
TEST_F(ShopScreenTest, APurchaseWhoseRecordCannotBeWrittenTakesNothingAndSaysSo) {
    // The balance covers the gun exactly, so the failing write is the one thing that can stop this
    // purchase. The save counter counts attempts, which is why it still reaches 1 below.
    setSoft(500);
    flow.writes = false;
    ShopScreen* shop = open();
    tb::TBWindow* dialog = openDialog(shop);
    ASSERT_NE(dialog, nullptr);
    const int guns = owned("pixel_gun");
    auto bought = subscribe<events::ItemBought>([](const events::ItemBought&) { ADD_FAILURE() << "nothing is bought"; });
    ::testing::internal::CaptureStderr();
    // Stderr is captured around this tap and the text is dropped, so an expected failure does not
    // fill the test output; the player's message is checked through the popup instead.
    tapOn(byId(dialog, "btn_buy_confirm"));
    ::testing::internal::GetCapturedStderr();
    EXPECT_EQ(soft(), 500);
    EXPECT_EQ(flow.saves, 1) << "the write was tried";
    EXPECT_EQ(owned("pixel_gun"), guns);
    EXPECT_FALSE(dialog->GetIsDying()) << "the dialog stays for another try";
    int told = 0;
    for (InformationPopup* popup : all<InformationPopup>()) {
        // Popups are counted by their text, so another message on the screen would not pass for
        // this one, and the same message shown twice would fail.
        told += textOf(popup->GetWidgetByID(tb::TBID("txt_info"))) == translate(tb::TBID("GAME_SAVE_FAILED")) ? 1 : 0;
    }
    EXPECT_EQ(told, 1);
}

// Re-tapping the selected item keeps its picture where it is; another item
// hides the picture until its slide starts at the next update.
TEST_F(ShopScreenTest, ReTappingTheSelectedItemRestartsNothing) {
    ShopScreen* shop = open();
    // The opening slide has to be over before the resting place is noted. After the two frames of
    // open() the picture may still be on its way, as the check after the second selection shows.
    frames(40);
    tb::TBWidget* picture = byId(shop, "in_app_icon");
    const tb::TBRect rest = picture->GetRect();
    ASSERT_TRUE(shown(picture));
    pick(shop, "pixel_gun");
    EXPECT_TRUE(shown(picture));
    EXPECT_EQ(picture->GetRect().x, rest.x) << "no new slide";

    // The button is tapped directly because pick() runs a frame after its tap, and that frame
    // would already end the short time in which the picture is hidden.
    tapOn(byId(shop, "item_ids_layout")->GetFirstChild()->GetNext());
    EXPECT_EQ(shop->getSelectedItem(), goods("laser_red"));
    EXPECT_FALSE(shown(picture)) << "hidden until the next update";
    frames(2);
    EXPECT_TRUE(shown(picture));
    EXPECT_GT(picture->GetRect().x, rest.x) << "coming in from the right";
    frames(40);
    EXPECT_EQ(picture->GetRect().x, rest.x) << "back where the first slide left it";
}

// The picture comes to rest clear of the item buttons beside it.
TEST_F(ShopScreenTest, ThePictureRestsClearOfTheItemList) {
    ShopScreen* shop = open();
    frames(40);
    tb::TBWidget* picture = byId(shop, "in_app_icon");
    tb::TBWidget* list = byId(shop, "item_ids_layout");
    // The picture and the buttons sit under different parents, so their own x values cannot be
    // compared. ConvertToRoot() turns the point 0,0 of a widget into root coordinates in place.
    int px = 0;
    int py = 0;
    picture->ConvertToRoot(px, py);
    for (tb::TBWidget* button = list->GetFirstChild(); button != nullptr; button = button->GetNext()) {
        int bx = 0;
        int by = 0;
        button->ConvertToRoot(bx, by);
        // The button's right edge may touch the picture's left edge but not pass it: a button at
        // 20 with a width of 100 asks for a picture at 120 or beyond.
        EXPECT_LE(bx + button->GetRect().w, px) << button->GetText().CStr();
    }
}

// Goods whose picture file is missing show an empty picture; the rest of
// the screen works as ever.
TEST_F(ShopScreenTest, AMissingPictureLeavesThePictureEmpty) {
    // The path is changed in a copy, so the catalogue's own entry keeps its picture.
    ShopItemInfo lost = *goods("loot_box_1");
    lost.iconPath = "data/gui/icons/no_such_picture.png";
    setSoft(1000);
    ShopScreen* shop = open({&lost, goods("pixel_gun")});
    auto* picture = tb::TBSafeCast<tb::TBImageWidget>(byId(shop, "in_app_icon"));
    ASSERT_NE(picture, nullptr);
    EXPECT_EQ(picture->GetImage().Width(), 0);
    EXPECT_EQ(textOf(byId(shop, "txt_descr_item_name")), "Loot box");
    tb::TBWindow* dialog = openDialog(shop);
    ASSERT_NE(dialog, nullptr);
    tapOn(byId(dialog, "btn_buy_confirm"));
    // A missing picture does not stop the purchase: 1,000 less 300 leaves 700.
    EXPECT_EQ(soft(), 700);
    frames(12);
    ASSERT_EQ(congratulations().size(), 1u);
    auto* icon = tb::TBSafeCast<tb::TBImageWidget>(byId(congratulations().front(), "icon_item"));
    ASSERT_NE(icon, nullptr);
    EXPECT_EQ(icon->GetImage().Width(), 0);
    congratulations().front()->Close();
    frames(12);
    // The same image widget must load a picture again for the next item, so an empty one does not
    // stick.
    pick(shop, "pixel_gun");
    EXPECT_GT(picture->GetImage().Width(), 0);
}

// Moving the focus through the list with a pad or the keys selects each
// item as it comes, and only the focused item's button shows as selected.
TEST_F(ShopScreenTest, TheFocusSelectsItemsAsItMoves) {
    ShopScreen* shop = open();
    tb::TBWidget* list = byId(shop, "item_ids_layout");
    // The buttons carry the item's id as their widget id, which lets them be found without going
    // by the displayed name.
    tb::TBWidget* laser = byId(list, "laser_red");
    tb::TBWidget* box = byId(list, "loot_box_1");
    ASSERT_TRUE(laser != nullptr && box != nullptr);
    // No frame runs between the focus change and the check, so the selection has to follow within
    // SetFocus() itself.
    laser->SetFocus(tb::WIDGET_FOCUS_REASON_NAVIGATION);
    EXPECT_EQ(shop->getSelectedItem(), goods("laser_red"));
    box->SetFocus(tb::WIDGET_FOCUS_REASON_NAVIGATION);
    EXPECT_EQ(shop->getSelectedItem(), goods("loot_box_1"));
    // The whole list is walked, so the laser's button must have lost its selected state when the
    // focus moved on.
    for (tb::TBWidget* button = list->GetFirstChild(); button != nullptr; button = button->GetNext()) {
        EXPECT_EQ(button->GetState(tb::WIDGET_STATE_SELECTED), button == box) << textOf(button);
    }
}

} // namespace
} // namespace zorva::test

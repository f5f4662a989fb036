/*
 * Checks the inventory screen and its sale popups against a real player inventory: cell order,
 * ship slots, what the two action buttons offer, the marks on new items and the money a sale pays.
 * Items are mostly put straight into the inventory, the screen is then opened on a window stack,
 * clicks go directly to its widgets, and the results are read from the cells, the inventory and
 * the save counter. A screen shows what was there when it was built or last refreshed, so changes
 * made behind its back need a refresh or an event. A rebuild replaces the selection too, so the
 * tests fetch icons again after one.
 */
#include "game/ui/hangar/InventoryScreen.h"

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "game/database/GoodsCatalog.h"
#include "game/state/Sale.h"
#include "game/state/Tutorial.h"
#include "game/ui/common/InformationPopup.h"
#include "game/ui/hangar/EquipmentIcon.h"
#include "game/ui/hangar/HangarTopHudCommon.h"
#include "game/ui/hangar/InventoryItemIcon.h"
#include "game/ui/hangar/SellMiscItemPopup.h"
#include "game/ui/hangar/SellUniqueItemPopup.h"
#include "game/ui/hangar/UpgradeWeaponWindow.h"
#include "tb/TBImageWidget.h"
#include "tb/TBLayout.h"
#include "tb/TBTabContainer.h"
#include "tests/game/ui/hangar/ShipScreensFixture.h"

namespace zorva::test {
namespace {

// The first two are primary weapons and the launcher is a secondary one. The last two are held as
// counted stacks.
const grelt::Id kPixelGun{"pixel_gun"};
const grelt::Id kLaser{"laser_red"};
const grelt::Id kLauncher{"missile_launcher_swarm_1"};
const grelt::Id kCrystal{"goods_ore_crystal"};
const grelt::Id kLootBox{"loot_box_1"};

// The inventory over a bare stack, with the player's items set up by each
// test. A new game owns the pixel gun, fitted, and the starting goods.
class InventoryScreenTest : public ShipScreensTest {
protected:
    void SetUp() override {
        ShipScreensTest::SetUp();
        // The tutorial's first opening is a test of its own.
        state->m_tutorial->markStageCompleted(grelt::Id("TUTORIAL_STAGE_INVENTORY"));
    }
    void TearDown() override {
        // The stack is a member and would otherwise outlive the base TearDown. Resetting it here
        // takes its windows down while the base fixture's setup still stands.
        stack.reset();
        ShipScreensTest::TearDown();
    }

    PlayerInventory& items() { return *state->m_playerInventory; }
    // Nothing owned, nothing fitted, nothing marked.
    void emptyInventory() {
        items().m_uniqueItems.clear();
        items().m_equipment.getItems().clear();
        items().m_otherItems.clear();
        items().m_newOtherItems.clear();
        items().m_newUniqueItems.clear();
    }
    // Relies on addItem appending the weapon, so that back() is the new one when its level is set.
    // The result is a copy: it keeps the id for later comparison but does not follow changes in
    // the inventory.
    UniquePlayerItem ownWeapon(grelt::Id goods, int level = 1) {
        items().addItem(goods, 1, false);
        items().m_uniqueItems.back().m_upgradeLevel = level;
        return items().m_uniqueItems.back();
    }
    // Equipping moves the weapon from the owned list to the equipment, so tests find it again by
    // the id in the returned copy.
    UniquePlayerItem fit(grelt::Id goods, int level = 1) {
        const UniquePlayerItem item = ownWeapon(goods, level);
        items().equipUniqueItem(item);
        return item;
    }
    // The raw pointer is good until the screen is popped from the stack. The three frames let the
    // tab update run, which among other things marks the weapons page as seen.
    InventoryScreen* open() {
        auto* screen = new InventoryScreen(stack.get());
        stack->pushFullScreenWindow(screen, true);
        frames(3);
        return screen;
    }
    // As the toolkit clicks: a disabled widget sends nothing.
    static void click(tb::TBWidget* widget) {
        // A fatal assertion leaves this function and not the test, so a null widget fails the test
        // without being dereferenced.
        ASSERT_NE(widget, nullptr);
        if (widget->GetDisabled()) return;
        tb::TBWidgetEvent ev(tb::EVENT_TYPE_CLICK);
        widget->InvokeEvent(ev);
    }
    // The goods must have a catalog record, as the result of find is dereferenced unchecked.
    std::string name(grelt::Id goods) { return data.database().getGoodsCatalog()->find(goods)->idText; }
    // The filled cells of a page, as goods id text and level ("pixel_gun 3",
    // "goods_ore_crystal x4").
    std::vector<std::string> shown(const InventoryScreen& screen, int page) {
        std::vector<std::string> out;
        // Empty cells are skipped, so the result does not depend on how far the page is padded.
        for (InventoryItemIcon* cell : screen.pageCells(page)) {
            if (const UniquePlayerItem* item = cell->getUniqueItem()) {
                out.push_back(name(item->m_name) + " " + std::to_string(item->m_upgradeLevel));
            } else if (!cell->getGoodsId().empty()) {
                out.push_back(name(cell->getGoodsId()) + " x" + std::to_string(cell->getCount()));
            }
        }
        return out;
    }
    // Returns the first match, which for several weapons of the same goods is the one sorted
    // first, such as the highest level. Null means no cell shows the goods; passing that on to
    // click fails the test.
    static InventoryItemIcon* cellOf(const InventoryScreen& screen, grelt::Id goods) {
        for (InventoryItemIcon* cell : screen.getItemIcons()) {
            const UniquePlayerItem* item = cell->getUniqueItem();
            if ((item != nullptr && item->m_name == goods) || cell->getGoodsId() == goods) return cell;
        }
        return nullptr;
    }
    template <class T>
    static T* popup() {
        auto found = all<T>();
        return found.empty() ? nullptr : found.back();
    }

    std::unique_ptr<HangarTopHudCommon> stack = std::make_unique<HangarTopHudCommon>();
};

// The cell count is the number of weapons rounded up to even, and at least 8: nine weapons take 10
// cells, none take 8. Primaries precede secondaries whatever the level, so the launcher at 5
// follows the pixel gun at 1. Of the same goods the higher level leads, and at equal level the
// later catalog entry does.
TEST_F(InventoryScreenTest, TheGridKeepsEvenPagesOfAtLeastEightInItsOrder) {
    struct Case {
        const char* name;
        std::vector<std::pair<grelt::Id, int>> weapons;
        std::size_t cells;
        std::vector<std::string> order;
    };
    const std::vector<Case> cases = {
        {"empty", {}, 8, {}},
        {"nine weapons", std::vector<std::pair<grelt::Id, int>>(9, {kPixelGun, 1}), 10,
         std::vector<std::string>(9, "pixel_gun 1")},
        {"same goods at 3 and 5", {{kPixelGun, 3}, {kPixelGun, 5}}, 8, {"pixel_gun 5", "pixel_gun 3"}},
        {"a secondary after every primary", {{kLauncher, 5}, {kPixelGun, 1}, {kLaser, 2}}, 8,
         {"laser_red 2", "pixel_gun 1", "missile_launcher_swarm_1 5"}},
        {"a later catalog entry first", {{kPixelGun, 2}, {kLaser, 2}}, 8, {"laser_red 2", "pixel_gun 2"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        emptyInventory();
        for (const auto& [goods, level] : c.weapons) ownWeapon(goods, level);
        InventoryScreen screen(stack.get());
        EXPECT_EQ(screen.pageCells(0).size(), c.cells);
        EXPECT_EQ(screen.pageCells(1).size(), 8u);
        EXPECT_EQ(shown(screen, 0), c.order);
        // Two cells make a row, so the last of 10 cells is in row 5 and the last of 8 in row 4.
        EXPECT_EQ(screen.pageCells(0).back()->getRow(), static_cast<int>(c.cells / 2)) << "rows count from 1";
    }
}

TEST_F(InventoryScreenTest, EqualWeaponsKeepTheirIdOrderWhateverTheListOrder) {
    emptyInventory();
    const std::int64_t first = ownWeapon(kPixelGun, 2).m_id;
    const std::int64_t second = ownWeapon(kPixelGun, 2).m_id;
    // With the list reversed, a sort that merely kept the list order for equal weapons would show
    // the second one first. The id has to break the tie.
    std::reverse(items().m_uniqueItems.begin(), items().m_uniqueItems.end());
    InventoryScreen screen(stack.get());
    ASSERT_GE(screen.pageCells(0).size(), 2u);
    EXPECT_EQ(screen.pageCells(0)[0]->getUniqueItem()->m_id, first);
    EXPECT_EQ(screen.pageCells(0)[1]->getUniqueItem()->m_id, second);
}

TEST_F(InventoryScreenTest, AOneGunShipWithoutMissilesShowsTwoSlotsUnsupported) {
    // The starting ship has one weapon slot and no missiles.
    InventoryScreen screen(stack.get());
    const auto& slots = screen.getEquipmentIcons();
    ASSERT_EQ(slots.size(), 3u);
    EXPECT_EQ(slots[0]->getState(), EquipmentIcon::kFilled);
    EXPECT_EQ(slots[0]->getItem()->m_name, kPixelGun);
    for (EquipmentIcon* slot : {slots[1], slots[2]}) {
        EXPECT_EQ(slot->getState(), EquipmentIcon::kUnsupported);
        EXPECT_EQ(textOf(byId(slot, "txt_empty")), "Not on this ship");
    }
    EXPECT_EQ(slots[2]->getSlotKind(), EquipmentIcon::kSecondarySlot);

    own("tornado_x");
    state->setPlayerShip(kTornado);
    // The ship was changed in the state alone, so the screen has to be told. The slots are fetched
    // anew below because a refresh rebuilds them.
    screen.refreshAll();
    // This ship has a second gun slot and a missile slot, so the same two places turn from
    // unsupported to empty.
    EXPECT_EQ(screen.getEquipmentIcons()[1]->getState(), EquipmentIcon::kEmpty);
    EXPECT_EQ(textOf(byId(screen.getEquipmentIcons()[1], "txt_empty")), "Empty");
    EXPECT_EQ(screen.getEquipmentIcons()[2]->getState(), EquipmentIcon::kEmpty);
}

TEST_F(InventoryScreenTest, EquipAndUnequipSaveAndTheFreedSlotIsOffered) {
    own("tornado_x");
    state->setPlayerShip(kTornado);
    // The new game's pixel gun takes one of the two primary slots and the laser the other, which
    // leaves no room for the spare.
    fit(kLaser);
    const UniquePlayerItem spare = ownWeapon(kPixelGun, 4);
    InventoryScreen* screen = open();

    click(cellOf(*screen, kPixelGun));
    EXPECT_EQ(textOf(screen->getRightButton()), "Equip");
    EXPECT_TRUE(screen->getRightButton()->GetDisabled()) << "both primary slots are full";
    EXPECT_FALSE(screen->getLeftButton()->GetDisabled());

    // The left button serves two purposes: it sells a selected cell and unequips a selected slot.
    click(screen->getEquipmentIcons()[0]);
    EXPECT_EQ(screen->getSelectedSlot(), screen->getEquipmentIcons()[0]);
    EXPECT_EQ(textOf(screen->getLeftButton()), "Unequip");
    // Copied before the click, since unequipping rebuilds the slots and the icon's item pointer
    // cannot be used after that.
    const UniquePlayerItem taken = *screen->getSelectedSlot()->getItem();
    click(screen->getLeftButton());
    EXPECT_EQ(flow.saves, 1);
    EXPECT_EQ(screen->getSelectedSlot(), nullptr) << "rebuilt";
    // Two guns were fitted, so one remains, and the one taken off is appended to the owned list.
    EXPECT_EQ(items().getEquipment().getItems().size(), 1u);
    EXPECT_EQ(items().m_uniqueItems.back().m_id, taken.m_id);

    click(cellOf(*screen, kPixelGun));
    ASSERT_NE(screen->getSelectedItem(), nullptr);
    EXPECT_EQ(screen->getSelectedItem()->getUniqueItem()->m_id, spare.m_id) << "level 4 comes first";
    EXPECT_FALSE(screen->getRightButton()->GetDisabled());
    // The missile slot is empty as well, but a gun cannot go there, so a single slot is offered.
    const auto highlighted = std::count_if(screen->getEquipmentIcons().begin(), screen->getEquipmentIcons().end(),
                                           [](EquipmentIcon* s) { return s->getIcon()->GetState(tb::WIDGET_STATE_SELECTED); });
    EXPECT_EQ(highlighted, 1);
    click(screen->getRightButton());
    EXPECT_EQ(flow.saves, 2);
    const auto fitted = items().getEquipment().getItems();
    // Compared by id, because the goods alone would not tell the spare from the other pixel gun.
    EXPECT_TRUE(std::any_of(fitted.begin(), fitted.end(), [&](const auto& i) { return i.m_id == spare.m_id; }));
    // Two guns are fitted again, so the second slot is filled whichever one had been freed.
    EXPECT_EQ(screen->getEquipmentIcons()[1]->getState(), EquipmentIcon::kFilled);
}

TEST_F(InventoryScreenTest, AStackThatCannotBeSoldDisablesSellAndAFittedWeaponStillUnequips) {
    give("loot_box_1", 3);
    InventoryScreen* screen = open();
    click(cellOf(*screen, kLootBox));
    EXPECT_EQ(textOf(screen->getLeftButton()), "Sell");
    EXPECT_TRUE(screen->getLeftButton()->GetDisabled());
    // The click helper drops clicks on a disabled widget, so no sale popup may appear.
    click(screen->getLeftButton());
    EXPECT_EQ(popup<SellMiscItemPopup>(), nullptr);

    // The same button was disabled for the loot boxes. It must come back enabled when the
    // selection moves to a fitted weapon.
    click(screen->getEquipmentIcons()[0]);
    EXPECT_FALSE(screen->getLeftButton()->GetDisabled());
    EXPECT_EQ(textOf(screen->getLeftButton()), "Unequip");
    EXPECT_EQ(textOf(screen->getRightButton()), "Upgrade");

    // Empty cells and unsupported slots change nothing.
    click(screen->getEquipmentIcons()[2]);
    // The only gun is fitted, so the weapons page has nothing but empty cells.
    click(screen->pageCells(0).back());
    EXPECT_EQ(screen->getSelectedSlot(), screen->getEquipmentIcons()[0]);
}

// The selection's description stays in its panel, clear of the action bar:
// a text longer than the room is clipped there and scrolls, and the next
// item's text is read from its start.
TEST_F(InventoryScreenTest, ADescriptionStaysInItsPanelClearOfTheActionBar) {
    give("loot_box_1", 3);
    give("goods_ore_crystal", 2);
    InventoryScreen* screen = open();
    // GetRect is relative to the parent, so rectangles of widgets with different parents have to
    // be moved to root coordinates before they are compared.
    const auto rootRect = [](tb::TBWidget* widget) {
        int x = 0, y = 0;
        widget->ConvertToRoot(x, y);
        return tb::TBRect(x, y, widget->GetRect().w, widget->GetRect().h);
    };
    auto* panel = tb::TBSafeCast<tb::TBLayout>(screen->GetWidgetByID(tb::TBID("layout_descr")));
    ASSERT_NE(panel, nullptr);
    tb::TBWidget* text = panel->GetWidgetByID(tb::TBID("txt_descr"));
    ASSERT_NE(text, nullptr);
    std::string longest;
    // Thirty copies of a 60-character sentence give 1,800 characters, more than the panel can
    // hold.
    for (int i = 0; i < 30; ++i) longest += "Salvage taken from enemy ships, with credits, for upgrades. ";
    for (const bool overlong : {false, true}) {
        SCOPED_TRACE(overlong ? "a text longer than the room" : "the loot box's own");
        click(cellOf(*screen, kLootBox));
        // Set after the click, because selecting an item writes that item's own text into the
        // field.
        if (overlong) text->SetText(longest.c_str());
        frames(2);
        ASSERT_TRUE(panel->GetVisibilityCombined());
        for (tb::TBWidget* button : {screen->getLeftButton(), screen->getRightButton()}) {
            // Checked in both passes: the long text must not make the panel grow down over the
            // buttons.
            EXPECT_FALSE(rootRect(panel).Intersects(rootRect(button))) << textOf(button);
        }
        const tb::TBRect field = rootRect(text);
        const tb::TBRect room = rootRect(panel);
        if (!overlong) {
            EXPECT_LE(field.y + field.h, room.y + room.h) << "the room holds it whole";
            // Moves the selection away, so that the next pass selects the loot box afresh.
            click(cellOf(*screen, kCrystal));
            continue;
        }
        // The field is taller than the panel while the panel stays clear of the buttons, so the
        // rest of the text can be reached by scrolling alone.
        EXPECT_GT(field.h, room.h) << "the text asks for more than the room";
        tb::TBWidgetEvent wheel(tb::EVENT_TYPE_WHEEL);
        wheel.delta_y = 2;
        panel->InvokeEvent(wheel);
        EXPECT_GT(panel->GetOverflowScroll(), 0) << "it scrolls in its panel";
        // Without a reset on selection, the next text would open at the old scroll offset, with
        // its beginning out of sight.
        click(cellOf(*screen, kCrystal));
        frames(2);
        EXPECT_EQ(panel->GetOverflowScroll(), 0) << "the next item's text from its start";
    }
}

TEST_F(InventoryScreenTest, TheLastPrimaryWeaponSellsOnlyAfterTheThirdFlamyBattle) {
    InventoryScreen* screen = open();
    click(screen->getEquipmentIcons()[0]);
    click(screen->getLeftButton());  // unequip: the gun is now the only, unfitted, primary
    click(cellOf(*screen, kPixelGun));
    click(screen->getLeftButton());
    frames(2);
    // The refusal is an information popup in place of the sale popup, and the gun stays owned.
    ASSERT_NE(popup<InformationPopup>(), nullptr);
    EXPECT_EQ(popup<SellUniqueItemPopup>(), nullptr);
    EXPECT_EQ(items().m_uniqueItems.size(), 1u);

    state->m_completeMissions.insert(grelt::Id(Sale::kLastWeaponMission));
    // The information popup is still open, but the helper sends the event straight to the button,
    // so it does not block this click.
    click(screen->getLeftButton());
    EXPECT_NE(popup<SellUniqueItemPopup>(), nullptr);
    // The empty string stands for no completed mission. The launcher has to be sellable both
    // before and after the mission that frees the last primary weapon.
    for (const char* mission : {"", Sale::kLastWeaponMission}) {
        SCOPED_TRACE(mission);
        state->m_completeMissions.clear();
        if (*mission != '\0') state->m_completeMissions.insert(grelt::Id(mission));
        const UniquePlayerItem launcher = ownWeapon(kLauncher);
        EXPECT_TRUE(Sale::isWeaponSellable(*state, launcher)) << "secondary weapons always sell";
        // Takes the launcher away again, so both passes start from the same inventory.
        items().removeUniqueItem(launcher);
    }
}

TEST_F(InventoryScreenTest, TheFirstOpeningShowsTheOtherItemsAndTheTutorialLaterOnesDoNot) {
    // SetUp marked the inventory stage as completed; a fresh Tutorial undoes that, so the next
    // opening counts as the first.
    state->m_tutorial = std::make_unique<Tutorial>();
    InventoryScreen* first = open();
    // Tab 0 holds the weapons and tab 1 the other items.
    EXPECT_EQ(first->getTabContainer()->GetValue(), 1);
    EXPECT_TRUE(state->m_tutorial->isStageCompleted(grelt::Id("TUTORIAL_STAGE_INVENTORY")));
    stack->popFullScreenWindow();
    // Gives the popped screen time to go before another one is opened.
    frames(30);
    InventoryScreen* second = open();
    EXPECT_EQ(second->getTabContainer()->GetValue(), 0);
}

TEST_F(InventoryScreenTest, ATabSwitchClearsThatPagesNewMarksAndMarksTheOtherTab) {
    emptyInventory();
    items().addItem(kCrystal, 2, true);
    items().m_newOtherItems.insert(kCrystal);
    items().addItem(kLaser, 1, true);
    InventoryScreen* screen = open();  // page 0 shown: the weapons are seen
    EXPECT_TRUE(items().m_newUniqueItems.empty());
    EXPECT_NE(byId(screen->getOtherTabButton(), "notif_icon"), nullptr);
    // This laser arrives after the weapons page was seen, so that page has something new again.
    // The mark has to appear on its tab once the other page is shown.
    items().addItem(kLaser, 1, true);

    // A selection is needed first, or the check that the switch resets it would prove nothing.
    click(cellOf(*screen, kLaser));
    ASSERT_NE(screen->getSelectedItem(), nullptr);
    screen->getTabContainer()->SetValue(1);
    frames(2);
    EXPECT_EQ(screen->getSelectedItem(), nullptr) << "the switch resets the selection";
    // With nothing selected there is nothing to sell or unequip, so the button is hidden.
    EXPECT_FALSE(screen->getLeftButton()->GetVisibility() == tb::WIDGET_VISIBILITY_VISIBLE);
    EXPECT_TRUE(items().m_newOtherItems.empty());
    EXPECT_NE(byId(screen->getWeaponsTabButton(), "notif_icon"), nullptr);
    EXPECT_EQ(byId(screen->getOtherTabButton(), "notif_icon"), nullptr);
}

TEST_F(InventoryScreenTest, ClickingANewCellClearsItsMarkOnce) {
    emptyInventory();
    items().addItem(kCrystal, 2, true);
    InventoryScreen screen(stack.get());  // built without a tab update
    // Marked after the screen was built and shown by the refresh. No frames run in this test,
    // since a tab update would clear the whole page's marks before the click could clear this one.
    items().m_newOtherItems.insert(kCrystal);
    screen.refreshAll();
    InventoryItemIcon* cell = cellOf(screen, kCrystal);
    ASSERT_NE(byId(cell, "notif_icon"), nullptr);
    // The event is counted as a difference, so earlier ones do not matter. The first click clears
    // the mark and publishes once; the second finds no mark and publishes nothing.
    const int seenBefore = simpleCount(events::simple_event::ITEM_SEEN);
    click(cell);
    click(cell);
    EXPECT_EQ(byId(cell, "notif_icon"), nullptr);
    EXPECT_TRUE(items().m_newOtherItems.empty());
    EXPECT_EQ(simpleCount(events::simple_event::ITEM_SEEN), seenBefore + 1);
}

TEST_F(InventoryScreenTest, StarsLightUpToTheLevel) {
    InventoryScreen screen(stack.get());
    InventoryItemIcon* cell = screen.pageCells(0).back();
    for (int level : {0, 1, 3, 5}) {
        // The item goes straight into a cell, so levels can be tried without touching the
        // inventory, 0 included.
        cell->setUniqueItem(UniquePlayerItem(99, kPixelGun, level));
        std::string lit;
        for (int n = 1; n <= 5; ++n) {
            // A lit star is an enabled widget. Level 3 reads "***--".
            lit += byId(cell, ("star_" + std::to_string(n)).c_str())->GetDisabled() ? '-' : '*';
        }
        EXPECT_EQ(lit, std::string(static_cast<std::size_t>(level), '*') + std::string(static_cast<std::size_t>(5 - level), '-'));
    }
}

TEST_F(InventoryScreenTest, AWeaponUpgradeRebuildsTheScreenUnderTheUpgradeScreen) {
    InventoryScreen* screen = open();
    click(screen->getEquipmentIcons()[0]);
    click(screen->getRightButton());
    ASSERT_NE(tb::TBSafeCast<UpgradeWeaponWindow>(stack->getTopWindow()), nullptr);
    // The inventory is covered by now, yet its button can still be clicked. The stack must stay at
    // two: the inventory and one upgrade screen.
    click(screen->getRightButton());
    EXPECT_EQ(stack->stackSize(), 2u) << "one upgrade screen at most";
    items().getEquipment().getItems()[0].m_upgradeLevel = 3;
    // The level was changed directly in the equipment. This event is what makes the covered
    // inventory rebuild and show level 3.
    publish(events::SimpleEvent{events::simple_event::WEAPON_UPGRADED});
    EXPECT_EQ(screen->getEquipmentIcons()[0]->getItem()->m_upgradeLevel, 3);
}

TEST_F(InventoryScreenTest, GoodsWithoutARecordLeaveNoCellAndAMissingPictureIsEmpty) {
    // Written straight into the containers, as these ids have no catalog record.
    items().m_uniqueItems.emplace_back(77, grelt::Id("gone_gun"), 2);
    items().m_otherItems.addItem(grelt::Id("gone_ore"), 2);
    give("goods_ore_crystal", 1);
    // The catalog is handed out as const, so the record is edited in place through a cast and its
    // path put back at the end.
    auto& crystal = const_cast<ShopItemInfo&>(*data.database().getGoodsCatalog()->find(kCrystal));
    const std::string kept = crystal.iconPath;
    crystal.iconPath = "data/gui/icons/no_such_picture.png";
    InventoryScreen* screen = open();
    // The pixel gun is fitted and the weapon without a record gets no cell, so the page shows
    // nothing.
    EXPECT_EQ(shown(*screen, 0), std::vector<std::string>{});
    EXPECT_EQ(shown(*screen, 1),
              (std::vector<std::string>{"goods_ore_asteroid_soil x5", "goods_ore_iron x5", "goods_ore_crystal x1"}));
    InventoryItemIcon* cell = cellOf(*screen, kCrystal);
    ASSERT_NE(cell, nullptr);
    // The missing picture costs the image and not the cell: the ore is still listed.
    EXPECT_TRUE(cell->getPreview()->GetImage().IsEmpty());
    EXPECT_FALSE(cellOf(*screen, grelt::Id("goods_ore_iron"))->getPreview()->GetImage().IsEmpty())
        << "the sample's pictures load";
    crystal.iconPath = kept;
}

TEST_F(InventoryScreenTest, TheWheelScrollsThePageAndTheFocusedRowComesIntoView) {
    emptyInventory();
    // Twenty weapons at two to a row make ten rows, more than the page shows at once.
    for (int i = 0; i < 20; ++i) ownWeapon(kPixelGun);
    InventoryScreen* screen = open();
    auto* page = tb::TBSafeCast<tb::TBLayout>(screen->getTabContainer()->GetCurrentPageWidget());
    ASSERT_NE(page, nullptr);
    ASSERT_EQ(page->GetOverflowScroll(), 0);
    tb::TBWidgetEvent wheel(tb::EVENT_TYPE_WHEEL);
    wheel.delta_y = 2;
    // The wheel event is sent to a cell and the page around it has to scroll, as when the pointer
    // rests on an item.
    screen->pageCells(0).front()->InvokeEvent(wheel);
    EXPECT_GT(page->GetOverflowScroll(), 0);

    InventoryItemIcon* last = screen->pageCells(0).back();
    last->SetFocus(tb::WIDGET_FOCUS_REASON_NAVIGATION);
    // Both positions are converted to root coordinates, since the cell's own rectangle is relative
    // to its parent.
    int x = 0, y = 0, pageX = 0, pageY = 0;
    last->ConvertToRoot(x, y);
    page->ConvertToRoot(pageX, pageY);
    EXPECT_GE(y, pageY);
    EXPECT_LE(y + last->GetRect().h, pageY + page->GetRect().h) << "the last row is in view";
    screen->pageCells(0).front()->SetFocus(tb::WIDGET_FOCUS_REASON_NAVIGATION);
    EXPECT_EQ(page->GetOverflowScroll(), 0) << "the first row shows the top";
}

// A cell half scrolled out of its page, tapped where it shows, is chosen
// and scrolled into view whole.
TEST_F(InventoryScreenTest, ACellTappedHalfOutOfViewShowsWhole) {
    emptyInventory();
    for (int i = 0; i < 20; ++i) ownWeapon(kPixelGun);
    InventoryScreen* screen = open();
    auto* page = tb::TBSafeCast<tb::TBLayout>(screen->getTabContainer()->GetCurrentPageWidget());
    ASSERT_NE(page, nullptr);
    InventoryItemIcon* first = screen->pageCells(0).front();
    const int height = first->GetRect().h;
    // Half the first row's height is scrolled away, so only the lower half of the cell shows.
    page->SetOverflowScroll(height / 2);
    ASSERT_EQ(page->GetOverflowScroll(), height / 2);
    int x = first->GetRect().w / 2;
    // Three quarters down the cell, inside the part still showing. With a height of 100 the page
    // starts at 50 and the tap lands at 75.
    int y = height - height / 4;
    first->ConvertToRoot(x, y);
    // A real tap at a screen position, unlike click, so it reaches the cell only where the cell
    // shows.
    tap(x, y);
    frames(2);
    EXPECT_TRUE(first->GetState(tb::WIDGET_STATE_SELECTED));
    EXPECT_EQ(page->GetOverflowScroll(), 0) << "the first row whole at the page's top";
}

// ---- the sale popups --------------------------------------------------------

class SaleTest : public InventoryScreenTest {
protected:
    // Gives write access to a catalog record, which must exist. A test that changes a price has to
    // put the old one back.
    ShopItemInfo& record(grelt::Id goods) { return const_cast<ShopItemInfo&>(*data.database().getGoodsCatalog()->find(goods)); }
};

TEST_F(SaleTest, TheSaleTable) {
    // Weapon steps of round figures: level 2 costs 200, level 3 300.
    runDataScript(
        "function GetWeaponUpgradeResources(weapon, level) {"
        "  if (level == 2) return { price = zorva.MakeCurrency(200, CurrencyKind.SOFT), loot_box_1 = 1 };"
        "  if (level == 3) return { price = zorva.MakeCurrency(300, CurrencyKind.SOFT), loot_box_1 = 2 };"
        "  return null; }");
    struct Case {
        const char* name;
        grelt::Id goods;
        std::int64_t price;
        int units;  // 0: a weapon at level 3
        std::int64_t paid;
    };
    // Ore pays its full price: 3 at 40 make 120. Three loot boxes at 100 pay 45, which is 15
    // percent of 300. The weapon's 750 is half of 1,500, its price of 1,000 plus the steps of 200
    // and 300 up to level 3.
    const Case cases[] = {
        {"3 ore at 40", kCrystal, 40, 3, 120},
        {"3 loot boxes at 100", kLootBox, 100, 3, 45},
        {"ore at 1", kCrystal, 1, 2, 2},
        {"a weapon at 1,000 on level 3", kLaser, 1000, 0, 750},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        emptyInventory();
        // Starting from nothing makes the balance after the sale equal to the amount paid.
        setSoft(0);
        const GameCurrency kept = record(c.goods).price;
        record(c.goods).price = MakeCurrency(c.price, CurrencyKind::SOFT);
        InventoryScreen* screen = open();
        DefaultWindow* sale = nullptr;
        if (c.units > 0) {
            give(name(c.goods).c_str(), c.units);
            sale = new SellMiscItemPopup(c.goods, c.units, screen);
        } else {
            // A second primary weapon is owned, so the rule about the last one stays out of this
            // case.
            ownWeapon(kPixelGun);
            sale = new SellUniqueItemPopup(ownWeapon(c.goods, 3), screen);
        }
        frames(12);
        // Taken just before the sale, so that saves from earlier cases are not counted.
        const int saves = flow.saves;
        click(byId(sale, "btn_sell"));
        EXPECT_EQ(soft(), c.paid);
        EXPECT_EQ(flow.saves, saves + 2) << "written, then again once the gain is announced";
        EXPECT_EQ(cellOf(*screen, c.goods), nullptr) << "sold and rebuilt";
        record(c.goods).price = kept;
        stack->popFullScreenWindow();
        frames(30);
    }
}

// A disk full or read-only: equipping, unequipping and selling ore change
// nothing, announce nothing and say so at once, as a refused purchase
// does; once the record can be written, the same tap goes through.
TEST_F(SaleTest, WhatCannotBeWrittenIsNotDoneAndIsSaidAtOnce) {
    own("tornado_x");
    state->setPlayerShip(kTornado);
    emptyInventory();
    const UniquePlayerItem laser = fit(kLaser);
    const UniquePlayerItem spare = ownWeapon(kPixelGun);
    give("goods_ore_crystal", 3);
    setSoft(0);
    Json::Value before = state->toJson();
    // The save time may differ between two snapshots of an unchanged state, so it is left out of
    // both.
    before["__meta"].removeMember("saveTimeStr");
    flow.writes = false;
    InventoryScreen* screen = open();
    // Counts the open popups that carry the save failure text and closes them, then runs two
    // frames so that they are gone before the next count. Each refused action must therefore add
    // exactly one of its own.
    const auto refusals = [&] {
        int told = 0;
        for (InformationPopup* popup : all<InformationPopup>()) {
            if (textOf(popup->GetWidgetByID(tb::TBID("txt_info"))) != translate(tb::TBID("GAME_SAVE_FAILED"))) continue;
            ++told;
            popup->Close();
        }
        frames(2);
        return told;
    };
    click(cellOf(*screen, kPixelGun));
    click(screen->getRightButton());
    EXPECT_EQ(refusals(), 1) << "equip";
    click(screen->getEquipmentIcons()[0]);
    ASSERT_NE(screen->getSelectedSlot(), nullptr);
    click(screen->getLeftButton());
    EXPECT_EQ(refusals(), 1) << "unequip";
    auto* sale = new SellMiscItemPopup(kCrystal, 3, screen);
    frames(12);
    click(byId(sale, "btn_sell"));
    EXPECT_EQ(refusals(), 1) << "the ore";
    Json::Value after = state->toJson();
    after["__meta"].removeMember("saveTimeStr");
    // Comparing the whole state catches a change left half done, such as a weapon gone from one
    // list and missing from the other.
    EXPECT_EQ(after, before);
    EXPECT_EQ(flow.saves, 3) << "each tried to write";
    // A result of 0 from rfind with position 0 means the line begins with that word, so no
    // earnings may have been logged.
    for (const std::string& line : logged("event")) EXPECT_EQ(line.rfind("EarnedCurrency", 0), std::string::npos) << line;

    flow.writes = true;
    click(cellOf(*screen, kPixelGun));
    click(screen->getRightButton());
    EXPECT_EQ(refusals(), 0);
    EXPECT_EQ(items().getEquipment().getItems().size(), 2u) << "the spare gun is fitted now";
    // The laser is still first, so the refused unequip did not disturb the order, and the spare
    // follows it.
    EXPECT_EQ(items().getEquipment().getItems().front().m_id, laser.m_id);
    EXPECT_EQ(items().getEquipment().getItems().back().m_id, spare.m_id);
}

TEST_F(SaleTest, TheCountStartsAtAllAndStopsAtOneAndThePriceFollows) {
    give("goods_ore_crystal", 12);
    InventoryScreen* screen = open();
    auto* sale = new SellMiscItemPopup(kCrystal, 12, screen);
    frames(12);
    EXPECT_EQ(sale->getCount(), 12);
    // Twelve units at 40 make 480.
    EXPECT_EQ(textOf(byId(sale, "txt_price")), "480");
    EXPECT_EQ(textOf(byId(sale, "txt_header")), "Sell <color #d5a060>Crystal ore</color>");
    // Eleven steps down from 12 reach 1, and the twelfth click below must leave it there.
    for (int i = 0; i < 11; ++i) click(byId(sale, "btn_minus"));
    EXPECT_EQ(sale->getCount(), 1);
    EXPECT_EQ(textOf(byId(sale, "txt_price")), "40");
    click(byId(sale, "btn_minus"));
    EXPECT_EQ(sale->getCount(), 1);
    click(byId(sale, "btn_plus"));
    EXPECT_EQ(textOf(byId(sale, "txt_selling_descr")), "2");
    click(byId(sale, "btn_sell"));
    // The count went back up to 2, so 10 of the 12 remain and the sale pays 2 times 40.
    EXPECT_EQ(held("goods_ore_crystal"), 10);
    EXPECT_EQ(soft(), 80);

    auto* single = new SellMiscItemPopup(kCrystal, 1, screen);
    // With one unit there is no count to choose. The text is gone and takes no space, while the
    // slider is invisible and keeps its place in the layout.
    EXPECT_EQ(byId(single, "txt_selling_descr")->GetVisibility(), tb::WIDGET_VISIBILITY_GONE);
    EXPECT_EQ(byId(single, "slider_container")->GetVisibility(), tb::WIDGET_VISIBILITY_INVISIBLE);
}

TEST_F(SaleTest, AStalePopupWhoseItemsAreGonePaysNothing) {
    give("goods_ore_crystal", 3);
    const UniquePlayerItem spare = ownWeapon(kLaser);
    InventoryScreen* screen = open();
    // Both popups are built while their items are still held. What they were given goes stale
    // below, so the sale has to look at the inventory again.
    auto* stackSale = new SellMiscItemPopup(kCrystal, 3, screen);
    auto* weapon = new SellUniqueItemPopup(spare, screen);
    frames(12);
    // give sets the amount held and does not add to it, so one of the three units is left.
    give("goods_ore_crystal", 1);  // sold elsewhere but one
    items().removeUniqueItem(spare);
    setSoft(0);
    click(byId(weapon, "btn_sell"));
    EXPECT_EQ(soft(), 0);
    // The popup was opened for 3 units, but one is held: 1 times 40 is paid and nothing is left.
    click(byId(stackSale, "btn_sell"));
    EXPECT_EQ(soft(), 40) << "only the unit still held is paid";
    EXPECT_EQ(held("goods_ore_crystal"), 0);
}

TEST_F(SaleTest, ASaleAfterTheScreenWentStillSellsAndTouchesNothingFreed) {
    give("goods_ore_crystal", 2);
    InventoryScreen* screen = open();
    auto* sale = new SellMiscItemPopup(kCrystal, 2, screen);
    frames(12);
    // Popping the screen and running 40 frames lets it be freed, while the popup was built with a
    // pointer to it. The sale must still go through, 2 units at 40, without using that pointer.
    stack->popFullScreenWindow();
    frames(40);
    click(byId(sale, "btn_sell"));
    EXPECT_EQ(soft(), 80);
}

} // namespace
} // namespace zorva::test

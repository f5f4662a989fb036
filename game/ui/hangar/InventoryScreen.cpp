/*
 * Shows the player's weapons and goods in two grids beside the ship's weapon slots, and sells,
 * fits, removes or upgrades what is selected. refreshAll builds cells and slots anew from the game
 * state, so pointers to them last only until the next call. Selecting a cell clears the selected
 * slot and the other way round, and OnEvent reads selectedSlot to decide which action each of the
 * two shared buttons stands for. Fitting and removing end in refreshAll, while a change of tab,
 * noticed in OnProcess, only drops the selection.
 */
#include "game/ui/hangar/InventoryScreen.h"

#include <algorithm>
#include <tuple>

#include "game/app/Events.h"
#include "game/app/GameFlow.h"
#include "game/app/GameServices.h"
#include "game/app/GameSounds.h"
#include "game/database/GameDatabase.h"
#include "game/database/GoodsCatalog.h"
#include "game/database/LanguageText.h"
#include "game/database/PlayerShipDescription.h"
#include "game/state/Fitting.h"
#include "game/state/GameState.h"
#include "game/state/PlayerInventory.h"
#include "game/state/Sale.h"
#include "game/state/Tutorial.h"
#include "game/ui/common/HudNotification.h"
#include "game/ui/common/InformationPopup.h"
#include "game/ui/common/UiHelpers.h"
#include "game/ui/common/UiServices.h"
#include "game/ui/hangar/ItemScreens.h"
#include "game/ui/hangar/EquipmentIcon.h"
#include "game/ui/hangar/HangarTopHudCommon.h"
#include "game/ui/hangar/InventoryItemIcon.h"
#include "game/ui/hangar/SellMiscItemPopup.h"
#include "game/ui/hangar/SellUniqueItemPopup.h"
#include "game/ui/hangar/UpgradeWeaponWindow.h"
#include "tb/TBImageWidget.h"
#include "tb/TBLayout.h"
#include "tb/TBTabContainer.h"

namespace zorva {

namespace {

// Eight cells at two to a row keep at least four rows on a page.
constexpr int kMinCellsPerPage = 8;
// Given to both tryEnqueue and tryShow, which have to name the same screen.
constexpr int kHangarTutorialScreen = 0;

// Null when the state or the database is not there; callers then leave the ship's picture and
// slots as they are.
const PlayerShipDescription* currentShip() {
    const GameState* state = ui::gameState();
    const GameDatabase* database = ui::database();
    return state != nullptr && database != nullptr ? database->getPlayerShip(state->getPlayerShip()) : nullptr;
}

bool isWeaponType(ItemType type) { return type == ItemType::PRIMARY_WEAPON || type == ItemType::SECONDARY_WEAPON; }

// Lays cells out two to a row in a page, then pads the page with empty
// cells to at least eight and an even count.
class GridFiller {
public:
    // Without a page the rows go straight into the screen. Only a real page is emptied, since
    // emptying the screen would take its buttons and tabs too. The cell list is shared with the
    // caller and only appended to, so the caller clears it before the first filler.
    GridFiller(tb::TBWidget* page, InventoryScreen* screen, std::vector<InventoryItemIcon*>& cells)
        : m_page(page != nullptr ? page : screen), m_screen(screen), m_cells(cells) {
        if (page != nullptr) utils::deleteAllChildren(page);
    }
    // Returns an empty cell for the caller to fill; the widget tree holds it from then on. The
    // third cell finds m_position at 2, so it resets it to 0, opens row 2 and leaves m_position at
    // 1.
    InventoryItemIcon* add() {
        if (m_position % 2 == 0) {
            m_position = 0;
            ++m_row;
            m_rowWidget = new tb::TBLayout(tb::AXIS_X);
            m_rowWidget->SetSpacing(ui::dp(4));
            m_page->AddChild(m_rowWidget);
        }
        ++m_position;
        ++m_made;
        auto* cell = new InventoryItemIcon(m_screen);
        cell->setRow(m_row);
        m_rowWidget->AddChild(cell);
        m_cells.push_back(cell);
        return cell;
    }
    // Three items are padded to 8 cells and nine to 10; exactly eight need none.
    void finish() {
        while (m_made < kMinCellsPerPage || m_made % 2 != 0) add();
    }

private:
    tb::TBWidget* m_page;
    InventoryScreen* m_screen;
    std::vector<InventoryItemIcon*>& m_cells;
    tb::TBLayout* m_rowWidget = nullptr;
    // Cells in the current row, 0 to 2; both 0 and 2 make add open a new row.
    int m_position = 0;
    // Number of the latest row, counted from 1, which the cell uses to decide how to scroll when
    // focused.
    int m_row = 0;
    // Counts filled and padding cells of this page alone, unlike m_cells, which can already hold
    // another page's.
    int m_made = 0;
};

} // namespace

InventoryScreen::InventoryScreen(HangarTopHudCommon* owner) : hud(owner) {
    ui::loadLayout(this, "data/gui/hangar/inventory.tb.txt");
    tabContainer = GetWidgetByIDAndType<tb::TBTabContainer>(tb::TBID("tabcontainer"));
    // Taken from the container so that the first OnProcess does not mistake the opening tab for a
    // change.
    if (tabContainer != nullptr) currentTab = tabContainer->GetValue();
    leftButton = GetWidgetByID(tb::TBID("btn_unequip"));
    rightButton = GetWidgetByID(tb::TBID("btn_upgrade"));
    utils::setVisible(leftButton, false);
    utils::setVisible(rightButton, false);
    if (tabContainer != nullptr && tabContainer->GetTabLayout() != nullptr) {
        weaponsTabButton = tabContainer->GetTabLayout()->GetChildFromIndex(0);
        otherTabButton = tabContainer->GetTabLayout()->GetChildFromIndex(1);
    }
    descriptionLayout = GetWidgetByID(tb::TBID("layout_descr"));
    descriptionText = descriptionLayout != nullptr ? descriptionLayout->GetWidgetByID(tb::TBID("txt_descr")) : nullptr;
    utils::setVisible(descriptionLayout, false);
    // Needs the tab container, buttons and description panel looked up above, as it hides or fills
    // them.
    refreshAll();
    // Has to follow refreshAll: it empties the set of new items for the page shown, and cells
    // built after that would carry no marks.
    updateTabMarks();
    GameState* state = ui::gameState();
    if (state != nullptr && state->m_tutorial != nullptr &&
        state->m_tutorial->tryEnqueue(grelt::Id("TUTORIAL_STAGE_INVENTORY"), kHangarTutorialScreen)) {
        // The tutorial starts on the goods page. currentTab is set by hand, so OnProcess sees no
        // change, and resetSelection is called here in its place to bring the tab marks up to
        // date.
        if (tabContainer != nullptr) tabContainer->SetValue(1);
        currentTab = 1;
        resetSelection();
    }
    // The task captures nothing and looks the state up again when it runs, so it does not depend
    // on this screen still being there.
    ui::postToEngine([] {
        GameState* now = ui::gameState();
        if (now != nullptr && now->m_tutorial != nullptr) now->m_tutorial->tryShow(kHangarTutorialScreen);
    });
    subscription = subscribe(this, &InventoryScreen::onSimpleEvent);
}

InventoryScreen::~InventoryScreen() {
    // Let go first, while the screen and its members are still whole.
    subscription = {};
    HudNotification::hide();
}

std::vector<InventoryItemIcon*> InventoryScreen::pageCells(int page) const {
    // The cap keeps the split inside the list even if weaponCells is larger than the list, as it
    // can be while refreshAll is refilling it. With 8 weapon cells out of 18, page 0 gets the
    // first 8 and any other page number the last 10.
    const std::size_t split = std::min(weaponCells, itemIcons.size());
    if (page == 0) return {itemIcons.begin(), itemIcons.begin() + static_cast<std::ptrdiff_t>(split)};
    return {itemIcons.begin() + static_cast<std::ptrdiff_t>(split), itemIcons.end()};
}

void InventoryScreen::refreshAll() {
    // Both pointers go before the fills below delete the widgets they point to.
    selectedItem = nullptr;
    selectedSlot = nullptr;
    utils::setVisible(leftButton, false);
    utils::setVisible(rightButton, false);
    utils::setVisible(descriptionLayout, false);
    updateShipPicture();
    // One list serves both pages, so it is cleared once here and not in the fill methods, where
    // the second would lose the first one's cells.
    itemIcons.clear();
    fillWeapons();
    // Taken between the two fills, so it counts the weapon page's padding cells as well; pageCells
    // splits the list at this point.
    weaponCells = itemIcons.size();
    fillOtherItems();
    fillEquipmentSlots();
}

void InventoryScreen::fillWeapons() {
    tb::TBWidget* page = tabContainer != nullptr ? tabContainer->GetContentRoot()->GetChildFromIndex(0) : nullptr;
    // Making the filler already removes the old cells, so with no inventory the page still ends up
    // as eight empty ones.
    GridFiller filler(page, this, itemIcons);
    const PlayerInventory* owned = item_screens::playerInventory();
    if (owned != nullptr) {
        struct Entry {
            const UniquePlayerItem* item;
            const ShopItemInfo* goods;
        };
        // Entries point into the player's own list, which must not change until the cells below
        // have made their copies.
        std::vector<Entry> weapons;
        for (const UniquePlayerItem& item : owned->m_uniqueItems) {
            const ShopItemInfo* goods = item.getGoods();
            // Items without a catalog record, or of another type, get no cell on this page.
            if (goods != nullptr && isWeaponType(goods->type)) weapons.push_back({&item, goods});
        }
        // Primary before secondary, higher level first, later catalog entry
        // first; the item's own id settles the rest so the order never
        // depends on the list's history.
        std::stable_sort(weapons.begin(), weapons.end(), [](const Entry& a, const Entry& b) {
            // Negating level and catalog order turns the ascending comparison round: level 5
            // becomes -5 and sorts ahead of level 2 as -2.
            return std::make_tuple(static_cast<int>(a.goods->type), -a.item->m_upgradeLevel, -a.goods->catalogOrder,
                                   a.item->m_id) <
                   std::make_tuple(static_cast<int>(b.goods->type), -b.item->m_upgradeLevel, -b.goods->catalogOrder,
                                   b.item->m_id);
        });
        for (const Entry& entry : weapons) filler.add()->setUniqueItem(*entry.item);
    }
    filler.finish();
}

void InventoryScreen::fillOtherItems() {
    tb::TBWidget* page = tabContainer != nullptr ? tabContainer->GetContentRoot()->GetChildFromIndex(1) : nullptr;
    GridFiller filler(page, this, itemIcons);
    if (const PlayerInventory* owned = item_screens::playerInventory()) {
        // The held goods in catalog order (a hashed map has no order of its
        // own worth showing); goods without a record are not shown.
        std::vector<const ShopItemInfo*> goods;
        for (const auto& [id, units] : owned->m_otherItems.getItems()) {
            const ShopItemInfo* info = item_screens::goodsOf(id);
            if (info != nullptr && units > 0) goods.push_back(info);
        }
        std::stable_sort(goods.begin(), goods.end(), [](const ShopItemInfo* a, const ShopItemInfo* b) {
            // The id settles goods that share a catalog order, so they do not swap places between
            // rebuilds.
            return std::make_tuple(a->catalogOrder, a->id.getId()) < std::make_tuple(b->catalogOrder, b->id.getId());
        });
        for (const ShopItemInfo* info : goods) filler.add()->setStackItem(info->id, owned->m_otherItems.getItemCount(info->id));
    }
    filler.finish();
}

void InventoryScreen::fillEquipmentSlots() {
    tb::TBWidget* slots = GetWidgetByID(tb::TBID("equipment_slot_layout"));
    utils::deleteAllChildren(slots);
    equipmentIcons.clear();
    auto* first = new EquipmentIcon(EquipmentIcon::kPrimarySlot, this);
    auto* second = new EquipmentIcon(EquipmentIcon::kPrimarySlot, this);
    auto* secondary = new EquipmentIcon(EquipmentIcon::kSecondarySlot, this);
    // The order is relied on below: indexes 0 and 1 are the primary slots, 2 the secondary.
    equipmentIcons = {first, second, secondary};
    const PlayerShipDescription* ship = currentShip();
    const PlayerInventory* owned = item_screens::playerInventory();
    if (ship != nullptr && owned != nullptr) {
        const std::vector<UniquePlayerItem> primaries = owned->getEquipment().getItemsOfType(ItemType::PRIMARY_WEAPON);
        // The screen has two primary slots; a ship with more shows two.
        const std::int64_t slotCount = std::min<std::int64_t>(ship->m_weaponSlots, 2);
        // Slots beyond the ship's count keep the state their constructor gave them and are not
        // offered for fitting. With two slots and one primary fitted, the first icon gets the
        // weapon and the second stays kEmpty, which is what selectItem looks for.
        for (std::int64_t i = 0; i < slotCount; ++i) {
            EquipmentIcon* slot = equipmentIcons[static_cast<std::size_t>(i)];
            slot->setState(EquipmentIcon::kEmpty);
            if (static_cast<std::size_t>(i) < primaries.size()) slot->setItem(primaries[static_cast<std::size_t>(i)]);
        }
        if (ship->m_missiles) {
            secondary->setState(EquipmentIcon::kEmpty);
            const auto fitted = owned->getEquipment().getItemsOfType(ItemType::SECONDARY_WEAPON);
            // Filled only for exactly one fitted secondary; with none or several the slot stays
            // empty.
            if (fitted.size() == 1) secondary->setItem(fitted.front());
        }
    }
    // Without the slot layout the icons are added to the screen itself, so that each still has a
    // parent.
    for (EquipmentIcon* slot : equipmentIcons) {
        if (slots != nullptr) {
            slots->AddChild(slot);
        } else {
            AddChild(slot);
        }
    }
    // Comes last because the marks are read from the weapons just put into the slots.
    refreshUpgradeMarks();
}

void InventoryScreen::updateShipPicture() {
    const PlayerShipDescription* ship = currentShip();
    auto* picture = GetWidgetByIDAndType<tb::TBImageWidget>(tb::TBID("ship_preview"));
    if (ship != nullptr && picture != nullptr) picture->SetImage(ship->m_previewIcon.c_str());
}

// Drops the selection but keeps the widgets, unlike refreshAll, so the pages keep their scroll
// position when the tab changes.
void InventoryScreen::resetSelection() {
    selectedItem = nullptr;
    selectedSlot = nullptr;
    for (EquipmentIcon* slot : equipmentIcons) {
        if (tb::TBWidget* icon = slot->getIcon()) {
            icon->SetState(tb::WIDGET_STATE_SELECTED, false);
            icon->SetState(tb::WIDGET_STATE_HOVERED, false);
        }
    }
    for (InventoryItemIcon* cell : itemIcons) cell->SetState(tb::WIDGET_STATE_SELECTED, false);
    utils::setVisible(leftButton, false);
    utils::setVisible(rightButton, false);
    utils::setVisible(descriptionLayout, false);
    updateTabMarks();
    // Must follow the loop above, since an icon still selected would be passed over.
    refreshUpgradeMarks();
}

// Opening a page counts as seeing all of it: its set of new items is emptied and only the other
// tab can be marked. Marks already drawn on the cells stay until they are clicked or rebuilt.
void InventoryScreen::updateTabMarks() {
    utils::setNotificationIcon(weaponsTabButton, false);
    utils::setNotificationIcon(otherTabButton, false);
    PlayerInventory* owned = item_screens::playerInventory();
    if (owned == nullptr) return;
    // The container's value is used because it can be ahead of currentTab, which stands in only
    // when there is no container.
    const int shown = tabContainer != nullptr ? tabContainer->GetValue() : currentTab;
    if (shown == 1) {
        owned->clearNewOtherItems();
        utils::setNotificationIcon(weaponsTabButton, !owned->m_newUniqueItems.empty());
    } else {
        owned->clearNewUniqueItems();
        utils::setNotificationIcon(otherTabButton, !owned->m_newOtherItems.empty());
    }
}

void InventoryScreen::refreshUpgradeMarks() {
    for (EquipmentIcon* slot : equipmentIcons) {
        tb::TBWidget* icon = slot->getIcon();
        // A selected slot is passed over because its upgrade mark is shown on the right button
        // instead.
        if (slot->getItem() == nullptr || icon == nullptr || icon->GetState(tb::WIDGET_STATE_SELECTED)) continue;
        utils::setNotificationIcon(icon, slot->getItem()->canUpgrade());
    }
}

// Shows both buttons and enables them, whatever the last selection left, so callers disable a
// button only after this call.
void InventoryScreen::showActionBar(const char* left, const char* right) {
    for (auto [button, key] : {std::pair{leftButton, left}, std::pair{rightButton, right}}) {
        if (button == nullptr) continue;
        button->SetVisibility(tb::WIDGET_VISIBILITY_VISIBLE);
        button->SetText(translate(tb::TBID(key)).c_str());
        button->SetState(tb::WIDGET_STATE_DISABLED, false);
        utils::fadeInWidget(button, 2, 200);
    }
}

void InventoryScreen::selectItem(InventoryItemIcon* cell) {
    // A second click on the selected cell changes nothing and does not fade the buttons in again.
    if (cell == nullptr || cell == selectedItem) return;
    selectedItem = cell;
    selectedSlot = nullptr;
    for (EquipmentIcon* slot : equipmentIcons) {
        if (tb::TBWidget* icon = slot->getIcon()) {
            icon->SetState(tb::WIDGET_STATE_SELECTED, false);
            icon->SetState(tb::WIDGET_STATE_HOVERED, false);
        }
    }
    // Runs once the slots are deselected, so the one selected until now gets its own mark checked
    // again.
    refreshUpgradeMarks();
    for (InventoryItemIcon* other : itemIcons) other->SetState(tb::WIDGET_STATE_SELECTED, other == cell);
    // A cell chosen half out of view, by a tap on its edge, shows whole.
    cell->ScrollIntoView();
    showActionBar("SELL", "EQUIP");
    std::string description;
    if (!cell->getGoodsId().empty()) {
        const ShopItemInfo* goods = item_screens::goodsOf(cell->getGoodsId());
        // Goods flagged CANT_SELL keep the SELL button in view but disabled.
        if (goods != nullptr && (goods->flags & static_cast<std::int32_t>(ItemFlag::CANT_SELL)) != 0 && leftButton) {
            leftButton->SetState(tb::WIDGET_STATE_DISABLED, true);
        }
        if (goods != nullptr) description = goods->getDescription();
    }
    if (rightButton != nullptr) {
        rightButton->SetSkinBg(tb::TBID("ButtonHighlighted"));
        if (tb::TBWidget* padding = rightButton->GetWidgetByID(tb::TBID("hack_padding"))) {
            padding->SetVisibility(tb::WIDGET_VISIBILITY_GONE);
        }
        // EQUIP starts disabled and is enabled below only when a matching free slot turns up, so
        // it stays disabled for stacked goods and for weapons with nowhere to go.
        rightButton->SetState(tb::WIDGET_STATE_DISABLED, true);
        utils::setNotificationIcon(rightButton, false);
    }
    if (const UniquePlayerItem* weapon = cell->getUniqueItem()) {
        const ShopItemInfo* goods = weapon->getGoods();
        if (goods != nullptr) {
            const int kind = goods->type == ItemType::PRIMARY_WEAPON ? EquipmentIcon::kPrimarySlot
                                                                      : EquipmentIcon::kSecondarySlot;
            // Highlights the first free slot of the weapon's kind and stops there. This is only a
            // hint of where the weapon may go: selectedSlot stays null, so the buttons still mean
            // SELL and EQUIP.
            for (EquipmentIcon* slot : equipmentIcons) {
                if (slot->getSlotKind() != kind || slot->getState() != EquipmentIcon::kEmpty) continue;
                if (tb::TBWidget* icon = slot->getIcon()) {
                    icon->SetState(tb::WIDGET_STATE_SELECTED, true);
                    icon->SetState(tb::WIDGET_STATE_HOVERED, true);
                }
                if (rightButton != nullptr) {
                    rightButton->SetVisibility(tb::WIDGET_VISIBILITY_VISIBLE);
                    rightButton->SetState(tb::WIDGET_STATE_DISABLED, false);
                }
                break;
            }
            description = goods->getDescription();
        }
    }
    showDescription(description);
}

// An empty slot can be selected too. Its description is then blank, and both buttons do nothing,
// because unequip and the upgrade branch of OnEvent each ask for a weapon first.
void InventoryScreen::selectEquipmentSlot(EquipmentIcon* slot) {
    if (slot == nullptr || slot == selectedSlot) return;
    selectedItem = nullptr;
    selectedSlot = slot;
    for (InventoryItemIcon* cell : itemIcons) cell->SetState(tb::WIDGET_STATE_SELECTED, false);
    for (EquipmentIcon* other : equipmentIcons) {
        if (tb::TBWidget* icon = other->getIcon()) {
            icon->SetState(tb::WIDGET_STATE_SELECTED, other == slot);
            icon->SetState(tb::WIDGET_STATE_HOVERED, false);
        }
    }
    showActionBar("UNEQUIP", "UPGRADE");
    const UniquePlayerItem* weapon = slot->getItem();
    if (rightButton != nullptr) {
        // The right button serves both kinds of selection, so skin, padding and mark are set here
        // and in selectItem, each undoing the other's look.
        rightButton->SetSkinBg(tb::TBID("UpgradeButtonDefault"));
        if (tb::TBWidget* padding = rightButton->GetWidgetByID(tb::TBID("hack_padding"))) {
            padding->SetVisibility(tb::WIDGET_VISIBILITY_VISIBLE);
        }
        utils::setNotificationIcon(rightButton, weapon != nullptr && weapon->canUpgrade());
    }
    const ShopItemInfo* goods = weapon != nullptr ? weapon->getGoods() : nullptr;
    showDescription(goods != nullptr ? goods->getDescription() : std::string());
}

void InventoryScreen::showDescription(const std::string& text) {
    if (descriptionText != nullptr) descriptionText->SetText(text.c_str());
    // Each item's text is read from its start, whatever the last one was
    // scrolled to.
    if (auto* panel = tb::TBSafeCast<tb::TBLayout>(descriptionLayout)) panel->SetOverflowScroll(0);
    // The panel is shown even for an empty text, which also wipes the previous item's description.
    utils::setVisible(descriptionLayout, true);
}

void InventoryScreen::equip() {
    GameState* state = ui::gameState();
    if (state == nullptr || selectedItem == nullptr || selectedItem->getUniqueItem() == nullptr) return;
    // The weapon passed in belongs to the selected cell, so the fitting has to be done before
    // refreshAll deletes that cell.
    const TransactionOutcome outcome = Fitting::equip(*state, *selectedItem->getUniqueItem());
    utils::tellIfNotSaved(outcome);
    if (outcome != TransactionOutcome::NotSaved) GameSounds::playSound("event:/Hangar/equip");
    // Rebuilds even when the change was not saved, so the screen shows what the state really
    // holds.
    refreshAll();
}

void InventoryScreen::unequip() {
    GameState* state = ui::gameState();
    if (state == nullptr || selectedSlot == nullptr || selectedSlot->getItem() == nullptr) return;
    // As in equip, the slot's weapon is used before the rebuild removes the slot.
    const TransactionOutcome outcome = Fitting::unequip(*state, *selectedSlot->getItem());
    utils::tellIfNotSaved(outcome);
    if (outcome != TransactionOutcome::NotSaved) GameSounds::playSound("event:/Hangar/unequip");
    refreshAll();
}

void InventoryScreen::openSellPopup() {
    if (selectedItem == nullptr) return;
    if (const UniquePlayerItem* weapon = selectedItem->getUniqueItem()) {
        const GameState* state = ui::gameState();
        // A missing game state is treated like a weapon that may not be sold and brings up the
        // same message.
        if (state == nullptr || !Sale::isWeaponSellable(*state, *weapon)) {
            InformationPopup::createInfoWithKey(tb::TBID("WARNING_LAST_WEAPON"));
            return;
        }
        new SellUniqueItemPopup(*weapon, this);
        return;
    }
    if (!selectedItem->getGoodsId().empty()) {
        // The popup gets the count the cell was last filled with, not one read anew from the
        // inventory.
        new SellMiscItemPopup(selectedItem->getGoodsId(), selectedItem->getCount(), this);
    }
}

// Called after equip and unequip to move the focus on along the given axis; does nothing when no
// widget has the focus.
void InventoryScreen::moveFocus(tb::AXIS axis) {
    if (tb::TBWidget* focused = tb::TBWidget::focused_widget) focused->MoveFocusDirectional(axis, false);
}

bool InventoryScreen::OnEvent(const tb::TBWidgetEvent& ev) {
    if (ev.type == tb::EVENT_TYPE_WHEEL && ev.delta_y != 0 && tabContainer != nullptr) {
        // On a desktop the wheel scrolls the page shown, a row a notch.
        if (auto* page = tb::TBSafeCast<tb::TBLayout>(tabContainer->GetCurrentPageWidget())) {
            const tb::TBWidget* row = page->GetFirstChild();
            // One notch is a row plus the gap below it: rows 100 high with a spacing of 4 move the
            // page by 104, and a delta of 2 by 208. A page without rows falls back to a fixed
            // step.
            const int step = row != nullptr ? row->GetRect().h + page->GetSpacing() : ui::dp(40);
            page->SetOverflowScroll(page->GetOverflowScroll() + ev.delta_y * step);
            return true;
        }
    }
    if (ev.type != tb::EVENT_TYPE_CLICK || ev.target == nullptr) return false;
    if (ev.target == leftButton && leftButton != nullptr) {
        // With a slot selected the left button means UNEQUIP, otherwise SELL; if nothing is
        // selected, openSellPopup returns at once.
        if (selectedSlot != nullptr) {
            unequip();
            moveFocus(tb::AXIS_X);
        } else {
            openSellPopup();
        }
        return true;
    }
    if (ev.target == rightButton && rightButton != nullptr) {
        if (selectedSlot == nullptr) {
            equip();
            moveFocus(tb::AXIS_Y);
        } else if (const UniquePlayerItem* weapon = selectedSlot->getItem()) {
            // Opened only when the hud has no such window yet, so repeated clicks do not stack
            // several.
            if (hud != nullptr && hud->noWindowOfType(tb::GetTypeId<UpgradeWeaponWindow>())) {
                hud->pushFullScreenWindow(new UpgradeWeaponWindow(*weapon), true);
            }
        }
        // The click counts as handled even if nothing could be fitted or upgraded.
        return true;
    }
    return false;
}

// Tab changes are found by comparing the container's value with currentTab on each call, whichever
// way the tab was switched. currentTab is updated first, so one change resets the selection once.
void InventoryScreen::OnProcess() {
    FullScreenWindow::OnProcess();
    if (tabContainer == nullptr) return;
    const int shown = tabContainer->GetValue();
    if (shown == currentTab) return;
    currentTab = shown;
    resetSelection();
}

void InventoryScreen::onShow() {
    FullScreenWindow::onShow();
    // Whether a weapon can be upgraded may have changed while another window was in front, so the
    // marks are worked out again.
    refreshUpgradeMarks();
}

void InventoryScreen::onSimpleEvent(const events::SimpleEvent& event) {
    // Only the marks are renewed here, which keeps the player's selection.
    if (event.id == events::simple_event::CURRENCY_CHANGED) refreshUpgradeMarks();
    // Needs the full rebuild: cells hold copies of the weapons with their old level, and the level
    // also decides their order in the grid. The selection is lost with it.
    if (event.id == events::simple_event::WEAPON_UPGRADED) refreshAll();
}

} // namespace zorva

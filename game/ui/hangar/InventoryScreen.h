#pragma once

#include <string>
#include <vector>

#include "game/app/EventBus.h"
#include "game/state/UniquePlayerItem.h"
#include "game/ui/hangar/FullScreenWindow.h"

namespace tb {
class TBTabContainer;
}

namespace zorva {

class EquipmentIcon;
class HangarTopHudCommon;
class InventoryItemIcon;
namespace events {
struct SimpleEvent;
}

// The hangar screen of the player's items: weapons on the first page,
// stacked goods on the second, the current ship's weapon slots beside its
// picture, and an action bar for the selected cell (SELL / EQUIP) or slot
// (UNEQUIP / UPGRADE). The wheel scrolls the page shown. Every change
// is a transaction of the state (Fitting, Sale) and rebuilds the screen.
// Until the third Flamy battle is won, the last primary weapon cannot be
// sold (Sale::isWeaponSellable).
class InventoryScreen : public FullScreenWindow {
public:
    TBOBJECT_SUBCLASS(InventoryScreen, FullScreenWindow);

    explicit InventoryScreen(HangarTopHudCommon* owner);
    ~InventoryScreen() override;

    // Rebuilds the pages, the slots and the ship picture from the player's
    // state; the selection goes.
    void refreshAll();
    void selectItem(InventoryItemIcon* cell);
    void selectEquipmentSlot(EquipmentIcon* slot);

    bool OnEvent(const tb::TBWidgetEvent& ev) override;
    void OnProcess() override;
    void onShow() override;

    const std::vector<InventoryItemIcon*>& getItemIcons() const { return itemIcons; }
    const std::vector<EquipmentIcon*>& getEquipmentIcons() const { return equipmentIcons; }
    InventoryItemIcon* getSelectedItem() const { return selectedItem; }
    EquipmentIcon* getSelectedSlot() const { return selectedSlot; }
    tb::TBWidget* getLeftButton() const { return leftButton; }
    tb::TBWidget* getRightButton() const { return rightButton; }
    tb::TBTabContainer* getTabContainer() const { return tabContainer; }
    tb::TBWidget* getWeaponsTabButton() const { return weaponsTabButton; }
    tb::TBWidget* getOtherTabButton() const { return otherTabButton; }
    // The cells of a page (0 weapons, 1 other items), in grid order.
    std::vector<InventoryItemIcon*> pageCells(int page) const;

private:
    void fillWeapons();
    void fillOtherItems();
    void fillEquipmentSlots();
    void updateShipPicture();
    void resetSelection();
    void updateTabMarks();
    void refreshUpgradeMarks();
    void showActionBar(const char* left, const char* right);
    // The selection's description in its panel, from its first line.
    void showDescription(const std::string& text);
    void equip();
    void unequip();
    void openSellPopup();
    void moveFocus(tb::AXIS axis);
    void onSimpleEvent(const events::SimpleEvent& event);

    tb::TBTabContainer* tabContainer = nullptr;
    tb::TBWidget* weaponsTabButton = nullptr;
    tb::TBWidget* otherTabButton = nullptr;
    int currentTab = 0;
    std::vector<EquipmentIcon*> equipmentIcons;
    std::vector<InventoryItemIcon*> itemIcons;
    // How many of itemIcons belong to the weapons page.
    std::size_t weaponCells = 0;
    tb::TBWidget* leftButton = nullptr;
    tb::TBWidget* rightButton = nullptr;
    tb::TBWidget* descriptionLayout = nullptr;
    tb::TBWidget* descriptionText = nullptr;
    InventoryItemIcon* selectedItem = nullptr;
    EquipmentIcon* selectedSlot = nullptr;
    HangarTopHudCommon* hud = nullptr;
    EventBus::Subscription subscription;
};

} // namespace zorva

#pragma once

#include <memory>

#include "game/state/UniquePlayerItem.h"
#include "tb/TBLayout.h"

namespace tb {
class TBImageWidget;
}

namespace zorva {

class InventoryScreen;

// One weapon slot of the current ship in the inventory: not supported by
// the ship (state 0), empty (1), or holding a fitted weapon (2) with its
// stars and a mark while it can be upgraded. A click on a filled slot
// selects it in its screen; other slots ignore clicks.
class EquipmentIcon : public tb::TBLayout {
public:
    TBOBJECT_SUBCLASS(EquipmentIcon, tb::TBLayout);

    static constexpr int kPrimarySlot = 0;
    static constexpr int kSecondarySlot = 1;
    static constexpr int kUnsupported = 0;
    static constexpr int kEmpty = 1;
    static constexpr int kFilled = 2;

    EquipmentIcon(int slotKind, InventoryScreen* owner);
    ~EquipmentIcon() override;

    // 0 or 1.
    void setState(int value);
    void setItem(const UniquePlayerItem& weapon);

    bool OnEvent(const tb::TBWidgetEvent& ev) override;

    int getSlotKind() const { return slotKind; }
    int getState() const { return state; }
    const UniquePlayerItem* getItem() const { return item.get(); }
    // The frame carrying the selected and hovered states and the mark.
    tb::TBWidget* getIcon() const { return icon; }

private:
    int slotKind;
    int state = kUnsupported;
    tb::TBWidget* nameText = nullptr;
    tb::TBImageWidget* preview = nullptr;
    tb::TBWidget* emptyText = nullptr;
    tb::TBWidget* icon = nullptr;
    tb::TBWidget* stars = nullptr;
    InventoryScreen* screen = nullptr;
    std::unique_ptr<UniquePlayerItem> item;
};

} // namespace zorva

#pragma once

#include "game/state/UniquePlayerItem.h"
#include "game/ui/common/DefaultWindow.h"
#include "tb/TBWidgetSafePointer.h"

namespace zorva {

class InventoryScreen;

// Sells one owned weapon for half its price and half of its upgrades, as
// one transaction (Sale::weapon) that pays only while the weapon is still
// owned, so a popup left over after the weapon went pays nothing.
class SellUniqueItemPopup : public DefaultWindow {
public:
    TBOBJECT_SUBCLASS(SellUniqueItemPopup, DefaultWindow);

    // Opens at once over the GUI root; the toolkit deletes it.
    SellUniqueItemPopup(const UniquePlayerItem& weapon, InventoryScreen* owner);
    bool OnEvent(const tb::TBWidgetEvent& ev) override;

private:
    void sell();

    UniquePlayerItem item;
    tb::TBWidgetSafePointer screen;
};

} // namespace zorva

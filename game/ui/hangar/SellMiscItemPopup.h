#pragma once

#include "engine/core/Id.h"
#include "game/ui/common/DefaultWindow.h"
#include "tb/TBWidgetSafePointer.h"

namespace tb {
class TBSlider;
}

namespace zorva {

class InventoryScreen;

// Sells a chosen number of units of a stacked item: the slider (and the
// minus and plus buttons) picks 1 to all of them, starting at all. The sale
// is one transaction (Sale::goods): it sells no more than the player still
// holds, so a popup left over after the items went pays nothing.
class SellMiscItemPopup : public DefaultWindow {
public:
    TBOBJECT_SUBCLASS(SellMiscItemPopup, DefaultWindow);

    // Opens at once over the GUI root; the toolkit deletes it.
    SellMiscItemPopup(grelt::Id goods, int units, InventoryScreen* owner);
    bool OnEvent(const tb::TBWidgetEvent& ev) override;

    int getCount() const { return count; }

private:
    void updateTexts();
    void sell();

    int count = 1;
    int maxCount = 1;
    tb::TBSlider* slider = nullptr;
    tb::TBWidgetSafePointer screen;
    grelt::Id goodsId;
    tb::TBWidget* minusButton = nullptr;
    tb::TBWidget* plusButton = nullptr;
    tb::TBWidget* priceText = nullptr;
    tb::TBWidget* priceIcon = nullptr;
    tb::TBWidget* countText = nullptr;
    tb::TBWidget* headerText = nullptr;
};

} // namespace zorva

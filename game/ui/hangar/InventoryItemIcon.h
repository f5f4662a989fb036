#pragma once

#include <cstdint>
#include <memory>

#include "engine/core/Id.h"
#include "game/state/UniquePlayerItem.h"
#include "tb/TBWidget.h"

namespace tb {
class TBImageWidget;
}

namespace zorva {

class InventoryScreen;

// Stars 1 to level of the widget's "star_1" ... "star_5" lit, the rest
// dimmed (disabled); a level of 0 or less dims all five. Missing stars are
// skipped.
void showUpgradeStars(tb::TBWidget* stars, int level);

// One cell of the inventory grid: a weapon with its stars, a stack of goods
// with its count, or nothing. A cell marks items the player has not seen
// yet; a click clears the mark and selects a filled cell in its screen.
// Only filled cells take the focus (the page scrolls a cell focused by key
// or pad into view, as every scrolling list does). A goods record missing from the catalog (or its picture)
// leaves the picture empty.
class InventoryItemIcon : public tb::TBWidget {
public:
    TBOBJECT_SUBCLASS(InventoryItemIcon, tb::TBWidget);

    explicit InventoryItemIcon(InventoryScreen* owner);
    ~InventoryItemIcon() override;

    void setUniqueItem(const UniquePlayerItem& item);
    void setStackItem(grelt::Id goods, int units);

    bool OnEvent(const tb::TBWidgetEvent& ev) override;

    bool isEmpty() const { return !uniqueItem && goodsId.empty(); }
    const UniquePlayerItem* getUniqueItem() const { return uniqueItem.get(); }
    grelt::Id getGoodsId() const { return goodsId; }
    int getCount() const { return count; }
    int getRow() const { return row; }
    void setRow(int value) { row = value; }
    tb::TBImageWidget* getPreview() const { return preview; }

private:
    void showPreview(grelt::Id goods);

    tb::TBImageWidget* preview = nullptr;
    InventoryScreen* screen = nullptr;
    std::unique_ptr<UniquePlayerItem> uniqueItem;
    grelt::Id goodsId;
    int count = 0;
    int row = -1;
    tb::TBWidget* countText = nullptr;
    tb::TBWidget* nameText = nullptr;
};

} // namespace zorva

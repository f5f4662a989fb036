#pragma once

#include "game/ui/common/DefaultWindow.h"

namespace zorva {

struct ShopItemInfo;

// Announces a bought item with its full-size picture: "<name> acquired!".
// Any of its buttons closes it.
class ItemBoughtCongratsWindow : public DefaultWindow {
public:
    // Opens at once over the GUI root; the toolkit deletes it.
    explicit ItemBoughtCongratsWindow(const ShopItemInfo& item);
    bool OnEvent(const tb::TBWidgetEvent& ev) override;
};

} // namespace zorva

/*
 * Fills the picture and the text from the item while constructing and keeps no reference to it, so
 * the item need not outlive the constructor. A widget the layout lacks is skipped.
 */
#include "game/ui/hangar/ItemBoughtCongratsWindow.h"

#include "game/database/GoodsCatalog.h"
#include "game/database/LanguageText.h"
#include "tb/TBImageWidget.h"

namespace zorva {

ItemBoughtCongratsWindow::ItemBoughtCongratsWindow(const ShopItemInfo& item) {
    loadLayout("data/gui/hangar/item_congrats.tb.txt");
    if (auto* icon = GetWidgetByIDAndType<tb::TBImageWidget>(tb::TBID("icon_item"))) icon->SetImage(item.iconPath.c_str());
    if (tb::TBWidget* text = GetWidgetByID(tb::TBID("txt_item"))) {
        text->SetText(formatText(translate(tb::TBID("ACQUIRED")), {item.getName()}).c_str());
    }
    show();
}

bool ItemBoughtCongratsWindow::OnEvent(const tb::TBWidgetEvent& ev) {
    // The close button is left to DefaultWindow, and a window already dying takes no second
    // Close().
    if (ev.type == tb::EVENT_TYPE_CLICK && tb::TBSafeCast<tb::TBButton>(ev.target) != nullptr && !GetIsDying() &&
        ev.target != getCloseButton()) {
        Close();
        return true;
    }
    return DefaultWindow::OnEvent(ev);
}

} // namespace zorva

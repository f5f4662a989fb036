/*
 * Fills the dialog once, on construction, from the inventory and the load figures. None of them is
 * kept, so the text does not follow later changes to the hold. formatInventoryList() stands alone
 * and needs no dialog.
 */
#include "game/ui/level/CargoModuleContentsPopup.h"

#include <algorithm>
#include <vector>

#include "game/database/Inventory.h"
#include "game/database/LanguageText.h"

namespace zorva {

std::string formatInventoryList(const Inventory& inventory) {
    // Sorting a copy gives a fixed order without touching the inventory.
    std::vector<std::pair<grelt::Id, std::int32_t>> items(inventory.getItems().begin(), inventory.getItems().end());
    std::sort(items.begin(), items.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
    std::string text;
    for (const auto& [item, count] : items) {
        // Every entry ends in a line break, the last one included.
        text += "<color #44a59f>" + formatThousands(count) + "x</color> " + translate(item.getId()) + "\n";
    }
    return text;
}

CargoModuleContentsPopup::CargoModuleContentsPopup(LevelUi* ui, const Inventory& inventory, std::int32_t load,
                                                   std::int32_t capacity)
    : LevelDialog(ui, Options{kLayout, true}) {
    // A layout without this widget simply goes without the list; the load text is handled the same
    // way.
    if (tb::TBWidget* contents = GetWidgetByID(tb::TBID("txt_contents"))) {
        contents->SetText(formatInventoryList(inventory).c_str());
    }
    if (tb::TBWidget* loadText = GetWidgetByID(tb::TBID("txt_load"))) {
        loadText->SetText((formatThousands(load) + "/" + formatThousands(capacity)).c_str());
    }
}

bool CargoModuleContentsPopup::OnEvent(const tb::TBWidgetEvent& ev) {
    if (ev.type == tb::EVENT_TYPE_CLICK && ev.target != nullptr && ev.target->GetID() == tb::TBID("btn_ok")) {
        Close();
        return true;
    }
    return LevelDialog::OnEvent(ev);
}

} // namespace zorva

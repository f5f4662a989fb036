#pragma once

#include <cstdint>
#include <string>

#include "game/ui/level/LevelDialog.h"

namespace zorva {

class Inventory;

// The cargo hold's contents, one coloured "count x name" line per goods, in
// the order of the goods' ids; empty for an empty hold.
std::string formatInventoryList(const Inventory& inventory);

// The list of what the hold carries and how full it is, opened by a tap on
// the mining HUD's cargo gauge; "btn_ok" closes it.
class CargoModuleContentsPopup final : public LevelDialog {
public:
    TBOBJECT_SUBCLASS(CargoModuleContentsPopup, LevelDialog);

    static constexpr const char* kLayout = "data/gui/gameplay/cargo_contents_popup.tb.txt";

    CargoModuleContentsPopup(LevelUi* ui, const Inventory& inventory, std::int32_t load, std::int32_t capacity);

    bool OnEvent(const tb::TBWidgetEvent& ev) override;

protected:
    void onClosed(bool) override {}
};

} // namespace zorva

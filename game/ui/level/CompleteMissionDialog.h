#pragma once

#include "game/ui/level/LevelDialog.h"

namespace zorva {

// Asks whether to leave the mining location when the ship reaches the exit
// portal with free cargo space; its end tells the mining mode to leave or
// to go on. A tap beside it does not close it.
class CompleteMissionDialog final : public LevelDialog {
public:
    TBOBJECT_SUBCLASS(CompleteMissionDialog, LevelDialog);

    static constexpr const char* kLayout = "data/gui/gameplay/mining_leave_location.tb.txt";

    explicit CompleteMissionDialog(LevelUi* ui);

protected:
    void onClosed(bool completed) override;
};

} // namespace zorva

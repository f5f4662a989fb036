#pragma once

#include <functional>

#include "game/ui/level/LevelDialog.h"

namespace zorva {

// Asks whether to leave the mining location when the ship reaches the exit
// portal with free cargo space; its end gives the mining mode's question its
// answer (true: leave, false: go on). A tap beside it does not close it.
class CompleteMissionDialog final : public LevelDialog {
public:
    TBOBJECT_SUBCLASS(CompleteMissionDialog, LevelDialog);

    static constexpr const char* kLayout = "data/gui/gameplay/mining_leave_location.tb.txt";

    CompleteMissionDialog(LevelUi* ui, std::function<void(bool leave)> answer);

protected:
    void onClosed(bool completed) override;

private:
    std::function<void(bool leave)> m_answer;
};

} // namespace zorva

#pragma once

#include "game/ui/level/LevelHud.h"

namespace zorva {

// The HUD of a level until the mission HUDs come: the layout's gauges stand
// as they were loaded and only the crosshair moves with the steering.
class PlainLevelHud final : public LevelHud {
public:
    explicit PlainLevelHud(LevelUi* ui) : LevelHud(ui) {}

    void setVisible(bool) override {}
    void update(PlayerShipControlsState& state) override;
};

} // namespace zorva

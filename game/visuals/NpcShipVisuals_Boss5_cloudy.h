#pragma once

#include "game/visuals/NpcShipVisuals_Boss4_cold.h"

namespace zorva {

// The cloudy nebula's boss (visuals id "boss_5"): the cold fortress boss's
// flame and spinning death, with larger debris and explosion and a harder
// spin and drift.
class NpcShipVisuals_Boss5_cloudy final : public NpcShipVisuals_Boss4_cold {
public:
    static const FlameBossLook kLook;

    NpcShipVisuals_Boss5_cloudy(grelt::World& world, grelt::Entity ship);
};

} // namespace zorva

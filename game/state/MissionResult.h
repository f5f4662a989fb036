#pragma once

#include <cstdint>
#include <vector>

#include "game/database/Inventory.h"

namespace zorva {

// What a played mission yields, as its game mode decides it: the level
// takes it once, when the mode has decided the mission, and carries it in
// the mission's outcome (MissionOutcome) to the results screen.
struct MissionResult {
    bool won = false;
    // Reward items; empty when nothing was gained.
    Inventory loot;
    std::int32_t soft = 0;
    std::int32_t xp = 0;
    // Serialization indices of the exploration containers collected.
    std::vector<std::int32_t> explorationContainers;
};

} // namespace zorva

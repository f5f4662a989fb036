#pragma once

#include <cstdint>
#include <vector>

#include "game/database/Inventory.h"

namespace zorva {

// What a game mode hands back when its mission is over; the level scene
// takes it once, when the mode reports finished. Copied whole.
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

#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "engine/core/Entity.h"
#include "engine/core/Id.h"

namespace zorva {
class MissionDescription;
}

// Events the statistics and the quests count, published by the level's game
// modes and the hangar's buy dialogs. A ship's destruction is the gameplay's
// NpcShipWillBeDestroyed (game/gameplay/GameplayEvents.h).
namespace zorva::events {

// A mission has ended, won or lost.
struct MissionComplete {
    std::shared_ptr<const MissionDescription> mission;
    bool won = false;
};

// A mining mission has ended; count is the units in the player's cargo.
struct MiningMissionEnded {
    std::int32_t count = 0;
};

struct ItemBought {
    grelt::Id item;
};

struct PlayerBoughtShip {
    grelt::Id ship;
};

struct PirateSkinPurchased {
    grelt::Id ship;
};

struct ShipUpgraded {
    grelt::Id ship;
};

// Any weapon gained a level.
struct WeaponUpgraded {};

// Ids of SimpleEvent that the progression records publish or read.
namespace progress_event_ids {
inline constexpr std::int32_t PLAYER_LEVEL_UP = 1;
inline constexpr std::int32_t DAILY_QUESTS_RENEWED = 20;
inline constexpr std::int32_t MINING_WITH_FULL_CARGO = 36;
inline constexpr std::int32_t FREE_HUNT_UNLOCKED = 38;
inline constexpr std::int32_t QUEST_CLAIMED = 39;
inline constexpr std::int32_t QUEST_PROGRESS = 40;
} // namespace progress_event_ids

} // namespace zorva::events

namespace zorva {

// The text "breed_id" of a ship in the current world; null when there is no
// world, no data component or no such text.
const char* breedOfShip(grelt::Entity entity);
// Whether the ship carries the enemy tag in the current world.
bool isTaggedEnemy(grelt::Entity entity);

} // namespace zorva

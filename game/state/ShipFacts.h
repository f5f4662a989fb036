#pragma once

#include "engine/core/Entity.h"

namespace grelt {
class World;
}

namespace zorva {

// What the statistics and the quests read of a destroyed ship in the world
// it lives in.

// The text "breed_id" of a ship; null when there is no world, no data
// component or no such text.
const char* breedOfShip(grelt::World* world, grelt::Entity entity);
// Whether the ship carries the enemy tag (false without a world).
bool isTaggedEnemy(grelt::World* world, grelt::Entity entity);

} // namespace zorva

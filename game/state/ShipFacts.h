#pragma once

#include "engine/core/Entity.h"

namespace zorva {

// What the statistics and the quests read of a destroyed ship in the
// current world.

// The text "breed_id" of a ship; null when there is no world, no data
// component or no such text.
const char* breedOfShip(grelt::Entity entity);
// Whether the ship carries the enemy tag.
bool isTaggedEnemy(grelt::Entity entity);

} // namespace zorva

#pragma once

#include "engine/world/WorldBuiltins.h"

namespace zorva {

class GameplayProcessors;

// The gameplay layer's part of a level world: its processors go into
// `processors` in their update order (ship movement, weapon, health, goods;
// the missile launcher follows the weapon, the visuals the health, and the
// power-ups, the player and the trails the goods), and the loaders of
// "movement", "weapon", "missile_launcher", "health", "trails", "visuals" and
// "ai" into the engine's table; the native controllers "BombController" and
// "TurretController" join the type registry. Once at start-up, before the
// first level world; each level world then gets its own processors, which
// read the game frame time from `frameTime`.
void registerGameplayComponents(grelt::WorldBuiltins& builtins, GameplayProcessors& processors,
                                grelt::WorldBuiltins::FrameTime frameTime);

} // namespace zorva

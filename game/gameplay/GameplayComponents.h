#pragma once

#include "engine/world/WorldBuiltins.h"
#include "game/gameplay/GameplayPresentation.h"

namespace zorva {

class GameWorlds;

// The gameplay layer's part of a level world: its processors go into
// `worlds` in their update order (ship movement, weapon, health, goods; the
// missile launcher follows the weapon, the visuals the health, and the
// power-ups and the player the goods; the in-level visuals add the trails
// after them), and the loaders of "movement", "weapon", "missile_launcher",
// "health", "visuals" and "ai" into the engine's table. Once at start-up, before the first level
// world; each level world then gets its own processors, and its visual
// component processor a copy of `presentation`.
void registerGameplayComponents(grelt::WorldBuiltins& builtins, GameWorlds& worlds,
                                const GameplayPresentation& presentation);

} // namespace zorva

#pragma once

#include "engine/world/WorldBuiltins.h"
#include "game/gameplay/GameplayPresentation.h"

namespace zorva {

class GameWorlds;

// The in-level visuals as the simulation asks for them: beams of
// LaserBeamQuads, projectiles drawn as quads (render kind 0) or particle
// systems (1), trails by the level world's trails processor, sounds through
// the game's sounds, effects by the engine's particle component, and the
// ships' visuals of the visuals factory (registerVisuals). The game's root
// hands it to the gameplay layer once at start-up.
GameplayPresentation levelPresentation();

// The in-level visuals' part of a level world, after the gameplay's: the
// trails processor (the last of the game processors) and the loader of
// "trails". Once at start-up, after registerGameplayComponents.
void registerLevelVisuals(grelt::WorldBuiltins& builtins, GameWorlds& worlds);

} // namespace zorva

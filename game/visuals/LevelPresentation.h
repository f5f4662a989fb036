#pragma once

#include "game/gameplay/GameplayPresentation.h"

namespace zorva {

// The in-level visuals as the simulation asks for them: the beams are
// LaserBeamQuads; entity visuals join here as their classes come. The game's
// root hands it to the gameplay layer once at start-up.
GameplayPresentation levelPresentation();

} // namespace zorva

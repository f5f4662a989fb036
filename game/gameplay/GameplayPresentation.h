#pragma once

#include "game/gameplay/LaserBeam.h"
#include "game/gameplay/Visuals.h"

namespace zorva {

// What the simulation asks the presentation layer to make: the visuals of an
// entity with a "visuals" component and the visual of a continuous beam. The
// in-level visuals fill one at start-up and every level world's visual
// component processor holds a copy, through which gameplay code reaches it
// (LaserBeam::create). An empty factory makes nothing: the simulation then
// runs unseen, as in headless tests and tools.
struct GameplayPresentation {
    VisualsFactory visuals;
    LaserBeam::Factory laserBeams;
};

} // namespace zorva

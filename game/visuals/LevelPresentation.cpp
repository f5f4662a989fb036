#include "game/visuals/LevelPresentation.h"

#include "game/visuals/LaserBeamQuads.h"

namespace zorva {

GameplayPresentation levelPresentation() {
    GameplayPresentation presentation;
    presentation.laserBeams = laserBeamQuadsFactory();
    return presentation;
}

} // namespace zorva

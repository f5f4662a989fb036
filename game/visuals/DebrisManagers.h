#pragma once

#include <memory>

#include "game/gameplay/IDebrisManager.h"

namespace grelt {
class World;
}

namespace zorva {

// The debris manager of a level in the world: pieces of debris and asteroid
// chips with rigid bodies in the group "no_collision", tagged
// "EXPLOSION_DEBRIS" and aged through their "lifetime" data value (the tag
// and the value are the only bookkeeping, so whatever a level or script
// tags that way ages and goes the same way). Made once per level: when the
// level starts without high-quality graphics (isHighQualityGraphics), a
// manager that spawns nothing for the whole level.
//
// Piece meshes are under "data/objects/stuff/broken_details/debris/" (BD9
// to BD20) and "data/objects/asteroids/" (microasteroid1 and 2); a mesh that
// is not loaded leaves a bare piece that still ages and goes. Orientations
// are Euler angles in degrees taken from the components of a random unit
// vector, so pieces start within a degree of unturned. Main thread only.
std::unique_ptr<IDebrisManager> createDebrisManager(grelt::World& world);

} // namespace zorva

#pragma once

#include "game/level/OutroWonCinematic.h"

namespace grelt {
class World;
}

namespace zorva {

// The outro of a lost ship: a look-at camera takes the view where it was
// and turns to the wreck; then, as after a won mission, the screen fades to
// black after 2 s in 1 s and the outro completes. The camera stays with the
// world.
class OutroFailCinematic : public OutroWonCinematic {
public:
    explicit OutroFailCinematic(grelt::World& world);
};

} // namespace zorva

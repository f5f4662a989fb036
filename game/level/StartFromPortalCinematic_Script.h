#pragma once

#include "game/level/StartFromPortalCinematic.h"

namespace Sqrat {
class Object;
}

namespace grelt {
class World;
}

namespace zorva {

// The portal intro as a mission script's intro table configures it:
// "cam_initial_pos", "cam_initial_orient" (radians) and "portal_pos";
// missing vectors read (0, 0, 0).
class StartFromPortalCinematic_Script : public StartFromPortalCinematic {
public:
    StartFromPortalCinematic_Script(grelt::World& world, const Sqrat::Object& intro);
};

} // namespace zorva

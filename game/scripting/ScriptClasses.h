#pragma once

#include "game/app/GameWorlds.h"

namespace Sqrat {
class Table;
}

namespace zorva::scripting {

// The game's bound classes, each slotted into "zorva" under its name, in
// the order the script API registers them (the explosion classes, the
// respawn parameters, the camera shaker, the level's interface and scene,
// the entity factory and helpers, the world's processors each followed by
// its getter, the creation parameters, the player's camera and the
// inventory). Value classes own their object; handle classes refer to one
// owned by the level or its world and are refused once it has gone. The
// processor getters and the AI's handles act on the world `world` gives at
// each call.
void registerScriptClasses(Sqrat::Table& zorva, const WorldSource& world);

} // namespace zorva::scripting

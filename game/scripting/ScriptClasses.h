#pragma once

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
// owned by the level or its world and are refused once it has gone.
void registerScriptClasses(Sqrat::Table& zorva);

} // namespace zorva::scripting

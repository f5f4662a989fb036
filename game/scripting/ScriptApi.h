#pragma once

#include "game/app/GameWorlds.h"
#include "squirrel.h"

namespace Sqrat {
class Table;
}

namespace zorva::scripting {

// The game's script faces, all in one pass over a machine whose engine table
// "grelt" is already in place and before any game script compiles: a new
// table "zorva" in the root table, the math functions, then the game's
// functions, the nine enumerations (in the constant table, so scripts write
// MissionKind.FREE_HUNT), the currency class and the bound classes.
//
// Every function acts on the world `world` gives and the installed game
// services at the moment of the call (the game hands the engine's current
// world), so the same names serve the menus, the hangar and the levels. Outside a level the level-only answers
// (ExplMgr, the processor getters) are null. Handles given to scripts are
// checked at each use: one kept past its level or world is a script error.
void registerScriptApi(HSQUIRRELVM vm, const WorldSource& world);

// CreateBlackback, CreateLookAt, CreatePitchQuat, TranslateString,
// FormatNumber and QuatToEuler; a blackback is made in the world `world`
// serves.
void registerMathFunctions(Sqrat::Table& zorva, const WorldSource& world);
// Everything else, in the order the scripts have always seen it.
void registerGameApi(Sqrat::Table& zorva, const WorldSource& world);

} // namespace zorva::scripting

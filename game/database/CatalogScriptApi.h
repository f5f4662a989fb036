#pragma once

#include "squirrel.h"

namespace Sqrat {
class Table;
}

namespace zorva {

// The script faces of what the catalogs read from the boot script. The
// game's script API registers them among its own; tools that only read the
// boot script's tables register them alone (registerCatalogScriptTypes).
//
// The enumerations WeaponKind, ItemType, ItemFlag, ShipUpgrade,
// CurrencyKind, MissionType and MissionKind in the constant table, so
// scripts write MissionKind.FREE_HUNT and the compiler puts in 2.
void registerCatalogEnumerations(HSQUIRRELVM vm);
// The class GameCurrency, in no table: scripts get instances from
// MakeCurrency.
void registerCurrencyClass(HSQUIRRELVM vm);
// zorva.MakeCurrency(amount, kind).
void registerCurrencyFunction(Sqrat::Table& zorva);
// The class zorva.TrailsCreationParams, built without arguments.
void registerTrailsClass(Sqrat::Table& zorva);

// All of the above; the table "zorva" is made when the root table has none
// yet. Register before compiling any script that uses these names.
void registerCatalogScriptTypes(HSQUIRRELVM vm);

// The root table's "zorva", where the game's script names live; made when
// there is none yet.
Sqrat::Table zorvaScriptTable(HSQUIRRELVM vm);

} // namespace zorva

#pragma once

#include "game/app/GameWorlds.h"
#include "squirrel.h"

namespace zorva {

// The AI's names in the script table "zorva":
//   zorva.GetAICargoShip(entity)      an AICargoShip, or null when the
//                                     entity's behaviour is not a cargo ship
//   AICargoShip.setThrust(thrust)
//   zorva.GetTurretController(entity) a TurretController, or null when the
//                                     entity has no turret controller
//   TurretController.getTurret() (its ColonialTurret, or null), .getEntity(),
//   .setRotationLimits(lower, upper) (degrees), .setTarget(entity) (the null
//   entity holds fire)
//   zorva.ColonialTurret(entity, path) a turret built at the entity in the
//                                     engine's current world from a
//                                     description file in the data tree
//                                     (any other path is a script error);
//                                     owned by the script
//   ColonialTurret.onUpdate(dt), .setTarget(entity), .isAlive(),
//   .getPosition(), .setGodMode(on), .getHealthProxy()
// What a script gets from a getter holds only the entity and finds the object
// again on every call, so one kept past its ship or turret does nothing; a
// turret a script built does nothing once its world is gone. Neither kind
// can be cloned, and scripts cannot construct the handle classes. Registered
// once, before the boot script runs: the game's registration slots the two
// classes and the two getters each into its own place in its order. The
// getters and the handles look for the entity in the world `world` gives at
// each call.
void registerAiHandleClasses(HSQUIRRELVM vm, const WorldSource& world);
void registerAiHandleGetters(HSQUIRRELVM vm, const WorldSource& world);
// Both of the above, classes first.
void registerAiScriptApi(HSQUIRRELVM vm, const WorldSource& world);

} // namespace zorva

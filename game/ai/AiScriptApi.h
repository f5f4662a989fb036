#pragma once

#include "squirrel.h"

namespace zorva {

// The AI's names in the script table "zorva":
//   zorva.GetAICargoShip(entity)      an AICargoShip, or null when the
//                                     entity's behaviour is not a cargo ship
//   AICargoShip.setThrust(thrust)
//   zorva.GetTurretController(entity) a TurretController, or null when the
//                                     entity has no turret controller
//   TurretController.getEntity(), .setRotationLimits(lower, upper) (degrees),
//   .setTarget(entity) (the null entity holds fire)
// What a script gets holds only the entity and finds the object again on
// every call, so one kept past its ship or turret does nothing. Registered
// once, before the boot script runs: the game's registration slots the two
// classes and the two getters each into its own place in its order.
void registerAiHandleClasses(HSQUIRRELVM vm);
void registerAiHandleGetters(HSQUIRRELVM vm);
// Both of the above, classes first.
void registerAiScriptApi(HSQUIRRELVM vm);

} // namespace zorva

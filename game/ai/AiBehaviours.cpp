/*
 * Hands the type info of each AI behaviour class in this list to the registry of native types,
 * which makes the class available by name. The list is written out by hand: a new behaviour needs
 * its header included above and its own line in the function.
 */
#include "game/ai/AiBehaviours.h"

#include "game/ai/AIBoss_Atria.h"
#include "game/ai/AIBoss_CatsEye.h"
#include "game/ai/AIBoss_Daar.h"
#include "game/ai/AIBoss_Flamy.h"
#include "game/ai/AIBoss_Kongelar.h"
#include "game/ai/AIBoss_Revada.h"
#include "game/ai/AICapitalShip_Type1.h"
#include "game/ai/AICargoShip.h"
#include "game/ai/AIDaarElite.h"
#include "game/ai/AIDroneCarrier.h"
#include "game/ai/AIDumbShip.h"
#include "game/ai/AIMediumDroneSpawner.h"
#include "game/ai/AITurretDefender.h"
#include "game/app/NativeTypes.h"

namespace zorva {

void registerAiBehaviours(NativeTypes& types) {
    types.registerType(AIDumbShip::MyTypeInfo);
    types.registerType(AICapitalShip_Type1::MyTypeInfo);
    types.registerType(AIBoss_Revada::MyTypeInfo);
    types.registerType(AICargoShip::MyTypeInfo);
    // The name comes from the type info itself, here "AITurretDefender", so that string is what
    // data must spell.
    types.registerType(AITurretDefender::MyTypeInfo);
    types.registerType(AIBoss_CatsEye::MyTypeInfo);
    types.registerType(AIDaarElite::MyTypeInfo);
    types.registerType(AIBoss_Flamy::MyTypeInfo);
    types.registerType(AIBoss_Atria::MyTypeInfo);
    types.registerType(AIBoss_Kongelar::MyTypeInfo);
    types.registerType(AIDroneCarrier::MyTypeInfo);
    types.registerType(AIMediumDroneSpawner::MyTypeInfo);
    types.registerType(AIBoss_Daar::MyTypeInfo);
}

} // namespace zorva

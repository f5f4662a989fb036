#include "game/ai/AiBehaviours.h"

#include "game/ai/AIDumbShip.h"
#include "game/app/NativeTypes.h"

namespace zorva {

void registerAiBehaviours(NativeTypes& types) { types.registerType(AIDumbShip::MyTypeInfo); }

} // namespace zorva

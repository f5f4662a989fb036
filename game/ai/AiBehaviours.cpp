#include "game/ai/AiBehaviours.h"

#include "game/ai/AIDumbShip.h"
#include "game/app/RObject.h"

namespace zorva {

void registerAiBehaviours() { RObject::registerType(AIDumbShip::MyTypeInfo); }

} // namespace zorva

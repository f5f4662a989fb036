#pragma once

#include "engine/controller/EngineController.h"

namespace grelt {
class World;
}

namespace zorva {

// The world the HUD marks and reads: the engine's current one; null while
// the engine is down.
inline grelt::World* levelWorld() { return grelt::svc().isInitialized() ? grelt::svc().world() : nullptr; }

} // namespace zorva

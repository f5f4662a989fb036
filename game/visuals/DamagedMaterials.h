#pragma once

#include "engine/core/Entity.h"

namespace grelt {
class World;
}

namespace zorva {

// Shows a dying ship's wear: each part of the entity's static mesh whose
// material "<name>_damaged" is in the material library the entity's data
// names ("mtl_lib") takes that material; every other part keeps its own.
// Nothing without "mtl_lib", with the library not loaded, or without a
// static mesh. Main thread only.
void switchToDamagedMaterials(grelt::World& world, grelt::Entity entity);

} // namespace zorva

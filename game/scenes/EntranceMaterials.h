#pragma once

#include "engine/core/Entity.h"
#include "engine/core/Id.h"

namespace grelt {
class World;
}

namespace zorva {

// The material library of the galaxy map's views and entrances.
inline constexpr const char* kGalaxyMapMaterials = "data/materials/galaxy_map_materials.mtl";

// A unit quad of the library's material; the bare quad when the library
// or the material is missing.
void setupGalaxyMapQuad(grelt::World& world, grelt::Entity entity, const char* material);
// Copies the library's material onto the entity's mesh; nothing when the
// library or the material is missing (an empty name included).
void copyGalaxyMapMaterial(grelt::World& world, grelt::Entity entity, grelt::Id material);

} // namespace zorva

/*
 * Swaps a ship's mesh parts to their worn look in one pass: a path stored on the entity leads to a
 * material library, and the name of the material a part has now leads to its replacement there.
 */
#include "game/visuals/DamagedMaterials.h"

#include <cstddef>
#include <string>

#include "engine/core/Id.h"
#include "engine/resources/MaterialLib.h"
#include "engine/resources/ResourceManager.h"
#include "engine/scene/StaticMeshComponentProcessor.h"
#include "engine/world/World.h"
#include "game/app/DataComponentProcessor.h"

namespace zorva {

void switchToDamagedMaterials(grelt::World& world, grelt::Entity entity) {
    auto* data = world.findProcessor<DataComponentProcessor>();
    const char* libraryPath = data != nullptr ? data->getString(entity, grelt::Id("mtl_lib")) : nullptr;
    const grelt::ResourceManager* resources = grelt::ResourceManager::installed();
    if (libraryPath == nullptr || resources == nullptr) return;
    // The cast checks nothing, so the path under "mtl_lib" must name a material library and no
    // other kind of resource.
    const auto* library = static_cast<const grelt::MaterialLib*>(resources->getResource(grelt::Id(libraryPath)));
    auto& meshes = world.staticMesh();
    if (library == nullptr || !meshes.has(entity)) return;
    const std::size_t parts = meshes.getMeshPartsCount(entity);
    for (std::size_t part = 0; part < parts; ++part) {
        const grelt::Material* current = meshes.getMaterial(entity, part);
        if (current == nullptr) continue;
        // The name is built from the part's present material: for "hull" the library is asked for
        // "hull_damaged".
        if (const grelt::Material* damaged = library->getMaterial(grelt::Id(current->getName() + "_damaged"))) {
            meshes.setMaterial(entity, part, *damaged);
        }
    }
}

} // namespace zorva

/*
 * Puts materials of the galaxy map's library on entities, either by setting up a quad or by
 * copying a material onto a mesh that is already there.
 */
#include "game/scenes/EntranceMaterials.h"

#include "engine/resources/MaterialLib.h"
#include "engine/resources/ResourceManager.h"
#include "engine/scene/StaticMeshComponentProcessor.h"
#include "engine/world/World.h"
#include "game/visuals/QuadBuilders.h"

namespace zorva {

void setupGalaxyMapQuad(grelt::World& world, grelt::Entity entity, const char* material) {
    setupQuadWithMaterial(world, entity, grelt::Id(kGalaxyMapMaterials), grelt::Id(material));
}

void copyGalaxyMapMaterial(grelt::World& world, grelt::Entity entity, grelt::Id material) {
    grelt::ResourceManager* resources = grelt::ResourceManager::installed();
    const auto* lib = resources != nullptr
                          ? static_cast<const grelt::MaterialLib*>(resources->getResource(grelt::Id(kGalaxyMapMaterials)))
                          : nullptr;
    const grelt::Material* found = lib != nullptr && !material.empty() ? lib->getMaterial(material) : nullptr;
    // A lookup that failed above arrives here as null and the mesh keeps the material it had; an
    // entity without a static mesh is left alone too.
    if (found != nullptr && world.staticMesh().has(entity)) world.staticMesh().setMaterial(entity, *found);
}

} // namespace zorva

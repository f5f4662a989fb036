/*
 * Ties file suffixes to the holder classes that load them. What is registered is a maker, not a
 * holder: a new holder is built each time the maker runs.
 */
#include "engine/resources/RenderResourceHolders.h"

#include <memory>

#include "engine/resources/AnimatedMeshHolder.h"
#include "engine/resources/GpuProgramHolder.h"
#include "engine/resources/MaterialLibHolder.h"
#include "engine/resources/MeshHolder.h"
#include "engine/resources/ResourceManager.h"
#include "engine/resources/TextureHolder.h"

namespace grelt {

namespace {

template <class Holder>
void add(ResourceManager& resources, RenderManager& render, const char* suffix) {
    // The maker copies these two pointers and runs later, so both objects must still exist
    // whenever a holder is made.
    ResourceManager* manager = &resources;
    RenderManager* renderer = &render;
    resources.holders().registerSuffix(suffix, [manager, renderer] {
        return std::make_shared<Holder>(*manager, *renderer);
    });
}

} // namespace

void registerRenderResourceHolders(ResourceManager& resources, RenderManager& render) {
    add<TextureHolder>(resources, render, ".texture");
    add<GpuProgramHolder>(resources, render, ".shader");
    add<MaterialLibHolder>(resources, render, ".mtl");
    add<MeshHolder>(resources, render, ".mesh");
    add<AnimatedMeshHolder>(resources, render, ".anim");
}

} // namespace grelt

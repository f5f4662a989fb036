/*
 * Turns the JSON of mesh, sprite and animated-mesh components into processor entries. Each loader
 * takes the resource path from the data, looks up its processor in the world and adds the entity
 * there under the path's Id. When the path or the processor is missing, the component is skipped
 * without an error. registerMeshComponents supplies the factories that make these loaders and two
 * of the processors.
 */
#include "engine/scene/MeshComponentLoaders.h"

#include <json/value.h>

#include "engine/scene/AnimatedMeshComponentProcessor.h"
#include "engine/scene/Sprite2DComponentProcessor.h"
#include "engine/scene/StaticMeshComponentProcessor.h"
#include "engine/world/ComponentTypes.h"
#include "engine/world/World.h"
#include "engine/world/WorldBuiltins.h"

namespace grelt {

namespace {

// The object test comes first because JsonCpp does not accept a string key on values such as
// arrays or numbers. A missing key reads as a null value, so {} and {"path": 5} both give nullptr.
// The result points into data and lives no longer than it.
const Json::Value* pathOf(const Json::Value& data) {
    if (!data.isObject() || !data["path"].isString()) {
        return nullptr;
    }
    return &data["path"];
}

} // namespace

void MeshComponentLoader::loadComponent(const Json::Value& data, Entity entity, World& world) {
    // The cast gives null both for an empty slot and for a processor of another type, so the test
    // below covers the two cases.
    auto* processor = dynamic_cast<StaticMeshComponentProcessor*>(world.builtin(BuiltinProcessor::StaticMesh));
    if (const Json::Value* path = pathOf(data); path != nullptr && processor != nullptr) {
        processor->add(entity, Id(path->asString()));
    }
}

void Sprite2DComponentLoader::loadComponent(const Json::Value& data, Entity entity, World& world) {
    auto* processor = dynamic_cast<Sprite2DComponentProcessor*>(world.builtin(BuiltinProcessor::Sprite2D));
    if (const Json::Value* path = pathOf(data); path != nullptr && processor != nullptr) {
        processor->add(entity, Id(path->asString()));
    }
}

void AnimatedMeshComponentLoader::loadComponent(const Json::Value& data, Entity entity, World& world) {
    auto* processor = world.findProcessor<AnimatedMeshComponentProcessor>();
    const Json::Value* path = pathOf(data);
    if (path == nullptr || processor == nullptr) {
        return;
    }
    // Reading a key is allowed here because pathOf has already proved data to be an object. An
    // absent index, a string or 1.5 fails isInt and becomes 0.
    const Json::Value& index = data["index"];
    processor->add(entity, Id(path->asString()), index.isInt() ? index.asInt() : 0);
}

void registerMeshComponents(WorldBuiltins& builtins, ResourceManager& resources, RenderManager& render) {
    // The factories run later, once per world, so they keep their own copies of these pointers.
    ResourceManager* resourcesPtr = &resources;
    RenderManager* renderPtr = &render;
    builtins.setProcessor(BuiltinProcessor::StaticMesh, [resourcesPtr](World& world) {
        return std::make_unique<StaticMeshComponentProcessor>(world, *resourcesPtr);
    });
    builtins.setProcessor(BuiltinProcessor::Sprite2D, [resourcesPtr, renderPtr](World& world) {
        return std::make_unique<Sprite2DComponentProcessor>(world, *resourcesPtr, *renderPtr);
    });
    builtins.addLoader(Id(component_types::kMesh), [] { return std::make_unique<MeshComponentLoader>(); });
    builtins.addLoader(Id(component_types::kSprite2D), [] { return std::make_unique<Sprite2DComponentLoader>(); });
    builtins.addLoader(Id(component_types::kAnimatedMesh),
                       [] { return std::make_unique<AnimatedMeshComponentLoader>(); });
}

} // namespace grelt

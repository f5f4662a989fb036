/*
 * Connects particle effects to the resource manager and to worlds by registering factories. One
 * makes a holder for ".vfx" resources, one makes a world's particle processor, and one makes the
 * loader that turns entity data into a call on that processor. The factories capture plain
 * pointers, so they keep neither the managers nor the builtins alive.
 */
#include "engine/particles/ParticleComponents.h"

#include <memory>

#include <json/value.h>

#include "engine/particles/ParticleSystemComponentProcessor.h"
#include "engine/particles/ParticleSystemHolder.h"
#include "engine/resources/ResourceManager.h"
#include "engine/world/ComponentTypes.h"
#include "engine/world/World.h"
#include "engine/world/WorldBuiltins.h"

namespace grelt {

void VfxComponentLoader::loadComponent(const Json::Value& data, Entity entity, World& world) {
    auto* processor = dynamic_cast<ParticleSystemComponentProcessor*>(world.builtin(BuiltinProcessor::ParticleSystem));
    // The cast gives null both for an empty slot and for a processor of another type.
    if (processor == nullptr || !data.isObject()) {
        return;
    }
    const Json::Value& path = data["path"];
    if (path.isString()) {
        // The temporary string lives until the end of this statement, so the view stays valid for
        // the whole call.
        processor->addWithResource(entity, Id(std::string_view(path.asString())));
    }
}

void registerParticleResourceHolders(ResourceManager& resources, RenderManager& render) {
    ResourceManager* manager = &resources;
    RenderManager* renderer = &render;
    resources.holders().registerSuffix(".vfx", [manager, renderer] {
        return std::make_shared<ParticleSystemHolder>(*manager, *renderer);
    });
}

void registerParticleComponents(WorldBuiltins& builtins, ResourceManager& resources, RenderManager& render) {
    ResourceManager* manager = &resources;
    RenderManager* renderer = &render;
    const WorldBuiltins* table = &builtins;
    builtins.setProcessor(BuiltinProcessor::ParticleSystem, [manager, renderer, table](World& world) {
        return std::make_unique<ParticleSystemComponentProcessor>(world, *renderer, *manager, [table] {
            // Looked up on each call, so a frame time function set after registration still takes
            // effect.
            return table->frameTime() ? table->frameTime()() : 0.0f;
        });
    });
    builtins.addLoader(Id(component_types::kVfx), [] { return std::make_unique<VfxComponentLoader>(); });
}

void drawWorldParticles(RenderManager&, World& world) {
    if (auto* processor =
            dynamic_cast<ParticleSystemComponentProcessor*>(world.builtin(BuiltinProcessor::ParticleSystem))) {
        processor->render();
    }
}

} // namespace grelt

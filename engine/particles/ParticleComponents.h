#pragma once

#include "engine/world/EntityComponentLoader.h"

namespace grelt {

class RenderManager;
class ResourceManager;
class World;
class WorldBuiltins;

// "vfx": {"path": ".vfx" resource}: the entity gets its own copy of the
// loaded effect; nothing without "path" or when the effect is not loaded.
class VfxComponentLoader final : public EntityComponentLoader {
public:
    void loadComponent(const Json::Value& data, Entity entity, World& world) override;
};

// Teaches the resource manager ".vfx" effects. Call once at start-up,
// before the first package load; both managers must outlive every load.
void registerParticleResourceHolders(ResourceManager& resources, RenderManager& render);

// Puts the particle processor into its built-in slot (stepped by the
// builtins' frame time) and registers the "vfx" loader. The builtins and
// both managers must outlive every world built from them.
void registerParticleComponents(WorldBuiltins& builtins, ResourceManager& resources, RenderManager& render);

// The render manager's particle hook: draws the world's particle systems
// when it has a particle processor.
void drawWorldParticles(RenderManager& render, World& world);

} // namespace grelt

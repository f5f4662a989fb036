#pragma once

#include "engine/world/EntityComponentLoader.h"

namespace grelt {

class RenderManager;
class ResourceManager;
class WorldBuiltins;

// "mesh": {"path": ".mesh" resource}; nothing without "path".
class MeshComponentLoader final : public EntityComponentLoader {
public:
    void loadComponent(const Json::Value& data, Entity entity, World& world) override;
};

// "sprite_2d": {"path": ".texture" resource}; nothing without "path".
class Sprite2DComponentLoader final : public EntityComponentLoader {
public:
    void loadComponent(const Json::Value& data, Entity entity, World& world) override;
};

// "animated_mesh": {"path": ".anim" resource, "index": optional integer};
// only for worlds whose scene added the animated-mesh processor.
class AnimatedMeshComponentLoader final : public EntityComponentLoader {
public:
    void loadComponent(const Json::Value& data, Entity entity, World& world) override;
};

// Puts the static-mesh and sprite processors into their built-in slots and
// registers the "mesh", "sprite_2d" and "animated_mesh" loaders. The
// processors reach resources and the back end through the two managers,
// which must outlive every world built from these builtins.
void registerMeshComponents(WorldBuiltins& builtins, ResourceManager& resources, RenderManager& render);

} // namespace grelt

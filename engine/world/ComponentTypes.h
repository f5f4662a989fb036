#pragma once

// The component type names of entity descriptions ("type" of a component
// object) that the engine itself loads. Each library that owns a component
// registers its loader under its name, in its own registration function:
//
//   builtins.addLoader(Id(component_types::kMesh), [] { return std::make_unique<MeshComponentLoader>(); });
//
// so a world built afterwards reads that component from every description.
namespace grelt::component_types {

inline constexpr const char* kSceneGraph = "scenegraph";
inline constexpr const char* kTags = "tags";
inline constexpr const char* kMesh = "mesh";
inline constexpr const char* kVfx = "vfx";
inline constexpr const char* kPhysics = "physics";
inline constexpr const char* kSprite2D = "sprite_2d";
inline constexpr const char* kAnimatedMesh = "animated_mesh";

} // namespace grelt::component_types

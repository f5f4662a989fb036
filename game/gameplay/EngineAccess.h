#pragma once

#include <LinearMath/btVector3.h>
#include <glm/vec3.hpp>

#include "engine/physics/PhysicsComponentProcessor.h"
#include "engine/scene/SceneGraphComponentProcessor.h"
#include "engine/world/World.h"

namespace zorva {

// What the gameplay components reach of the engine's world, and the one
// conversion each way between glm and Bullet vectors.

// A built-in processor of the world by its slot, or null when the world has
// none.
template <class P>
P* builtinOf(const grelt::World& world, grelt::BuiltinProcessor slot) {
    return static_cast<P*>(world.builtin(slot));
}

// The world's builtin processors, or null when the world has none.
inline grelt::SceneGraphComponentProcessor* sceneGraphOf(const grelt::World& world) {
    return static_cast<grelt::SceneGraphComponentProcessor*>(world.builtin(grelt::BuiltinProcessor::SceneGraph));
}

inline grelt::PhysicsComponentProcessor* physicsOf(const grelt::World& world) {
    return static_cast<grelt::PhysicsComponentProcessor*>(world.builtin(grelt::BuiltinProcessor::Physics));
}

inline btVector3 toBullet(const glm::vec3& v) { return btVector3(v.x, v.y, v.z); }
inline glm::vec3 fromBullet(const btVector3& v) { return glm::vec3(v.x(), v.y(), v.z()); }

} // namespace zorva

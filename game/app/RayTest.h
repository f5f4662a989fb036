#pragma once

#include <functional>

#include <glm/vec3.hpp>

#include "engine/core/Entity.h"

namespace grelt {
class PhysicsComponentProcessor;
}

namespace zorva::utils {

// What a ray met first; all zero (null entity) when it met nothing.
struct RayHit {
    grelt::Entity entity;
    glm::vec3 point{0.0f};
    // The hit point in the hit body's own space.
    glm::vec3 localPoint{0.0f};
    glm::vec3 normal{0.0f};
    // From the ray's start to the hit point.
    float distance = 0.0f;
};

// The closest hit, from `from` to `to` in the given physics world, on an
// entity's body that `accept` accepts. Objects that are no entity's body
// (sensors, debris without an entity) are passed over, so a hit behind one
// is still found. Equally distant hits: the first one Bullet reports wins.
RayHit rayTestClosest(const grelt::PhysicsComponentProcessor& physics, const glm::vec3& from, const glm::vec3& to,
                      const std::function<bool(grelt::Entity)>& accept);

} // namespace zorva::utils

#pragma once

#include <glm/gtc/quaternion.hpp>
#include <glm/vec2.hpp>
#include <glm/vec3.hpp>

namespace grelt::utils::math {

// Shortest-arc rotation taking the direction of `from` to that of `to`.
// Opposite vectors give the identity, not a half turn.
glm::quat fromToRotation(const glm::vec3& from, const glm::vec3& to);

// (length, angle in radians from +x).
glm::vec2 toPolar(const glm::vec2& v);

// Normal density at x.
float gaussian(float x, float mean, float sigma);

} // namespace grelt::utils::math

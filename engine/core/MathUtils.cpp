/*
 * Computes rotations between directions, polar coordinates and the normal curve, keeping no state.
 */
#include "engine/core/MathUtils.h"

#include <cmath>
#include <glm/geometric.hpp>

namespace grelt::utils::math {

glm::quat fromToRotation(const glm::vec3& from, const glm::vec3& to) {
    const glm::vec3 axis = glm::cross(from, to);
    // Adding the lengths' product halves the angle: +x to +y gives w = z = 1, normalised to 0.707,
    // a quarter turn.
    const float w = glm::dot(from, to) + std::sqrt(glm::dot(from, from) * glm::dot(to, to));
    glm::quat q(w, axis.x, axis.y, axis.z);
    const float length = std::sqrt(q.x * q.x + q.y * q.y + q.z * q.z + q.w * q.w);
    // Negated so that NaN, like a zero vector, yields the identity.
    if (!(length > 0.0f)) {
        return glm::quat(1.0f, 0.0f, 0.0f, 0.0f);
    }
    return glm::quat(q.w / length, q.x / length, q.y / length, q.z / length);
}

glm::vec2 toPolar(const glm::vec2& v) {
    return glm::vec2(std::sqrt(v.x * v.x + v.y * v.y), std::atan2(v.y, v.x));
}

float gaussian(float x, float mean, float sigma) {
    const float d = x - mean;
    return 1.0f / (sigma * 2.5066283f) * std::exp(-0.5f * d * d / sigma / sigma);
}

} // namespace grelt::utils::math

#include "game/app/Geometry.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include <glm/geometric.hpp>
#include <glm/gtc/constants.hpp>
#include <glm/mat3x3.hpp>

#include "engine/core/Random.h"

namespace zorva::utils {

glm::vec3 randomUnitVector() {
    for (;;) {
        const float x = grelt::utils::randFloatRange(-1.0f, 1.0f);
        const float y = grelt::utils::randFloatRange(-1.0f, 1.0f);
        const float z = grelt::utils::randFloatRange(-1.0f, 1.0f);
        const glm::vec3 v(x, y, z);
        // The zero vector has no direction; normalising it would give NaNs.
        if (glm::dot(v, v) > 0.0f) {
            return glm::normalize(v);
        }
    }
}

glm::quat createLookAt(const glm::vec3& eye, const glm::vec3& target, const glm::vec3& up) {
    const glm::vec3 f = glm::normalize(target - eye);
    const glm::vec3 s = glm::normalize(glm::cross(f, up));
    const glm::vec3 u = glm::cross(s, f);
    return glm::quat_cast(glm::mat3(s, u, -f));
}

glm::quat rotationBetween(const glm::vec3& fromIn, const glm::vec3& toIn) {
    const glm::vec3 from = glm::normalize(fromIn);
    const glm::vec3 to = glm::normalize(toIn);
    const float d = glm::dot(from, to);
    if (d < -0.999f) {
        glm::vec3 axis = glm::cross(glm::vec3(0.0f, 0.0f, 1.0f), from);
        if (glm::dot(axis, axis) < 0.01f) {
            axis = glm::cross(glm::vec3(1.0f, 0.0f, 0.0f), from);
        }
        axis = glm::normalize(axis);
        // cos(pi/2) in single precision is not 0 but -4.371139e-8; callers
        // compare against that value.
        const float w = std::cos(glm::half_pi<float>());
        return glm::quat(w, axis.x, axis.y, axis.z);
    }
    const float s = std::sqrt(2.0f * (1.0f + d));
    const glm::vec3 v = glm::cross(from, to) / s;
    return glm::quat(s * 0.5f, v.x, v.y, v.z);
}

FacingRange sweptFacing(const glm::vec3& headingBefore, const glm::vec3& towardBefore, const glm::vec3& heading,
                        const glm::vec3& toward) {
    // The line held still: the heading as it was, turned the way the line
    // turned since, then swept along the great circle to where it is now.
    const glm::vec3 from = rotationBetween(towardBefore, toward) * headingBefore;
    const float atStart = glm::dot(from, toward);
    const float atEnd = glm::dot(heading, toward);
    FacingRange range{std::min(atStart, atEnd), std::max(atStart, atEnd)};
    const glm::vec3 normal = glm::cross(from, heading);
    const float turn = glm::length(normal);
    if (!(turn > 1.0e-6f)) {
        return range;
    }
    const glm::vec3 axis = normal / turn;
    // The line's nearest direction in the plane of the turn: the dot product
    // peaks there, if the arc (shorter than a half turn) passes it.
    const glm::vec3 inPlane = toward - glm::dot(toward, axis) * axis;
    const float reach = glm::length(inPlane);
    if (!(reach > 1.0e-6f)) {
        return range;
    }
    const glm::vec3 peak = inPlane / reach;
    if (glm::dot(glm::cross(from, peak), axis) >= 0.0f && glm::dot(glm::cross(peak, heading), axis) >= 0.0f) {
        range.most = std::max(range.most, std::min(reach, 1.0f));
    }
    return range;
}

bool pointInRect(const glm::vec2& point, const Rect& rect) {
    return point.x >= rect.x && point.x <= rect.x + rect.width && point.y >= rect.y &&
           point.y <= rect.y + rect.height;
}

bool vec3Equal(const glm::vec3& a, const glm::vec3& b) {
    constexpr float epsilon = std::numeric_limits<float>::epsilon();
    return std::fabs(a.x - b.x) < epsilon && std::fabs(a.y - b.y) < epsilon && std::fabs(a.z - b.z) < epsilon;
}

bool pointInEllipse(const glm::vec2& point, const glm::vec2& size, const glm::vec2& centre) {
    const glm::vec2 q = (point - centre) / (size * 0.5f);
    return q.x * q.x + q.y * q.y <= 1.0f;
}

glm::vec3 cubicBezier(const glm::vec3& p0, const glm::vec3& p1, const glm::vec3& p2, const glm::vec3& p3, float t) {
    const float u = 1.0f - t;
    return u * u * u * p0 + 3.0f * u * u * t * p1 + 3.0f * u * t * t * p2 + t * t * t * p3;
}

glm::vec3 quadraticBezier(const glm::vec3& p0, const glm::vec3& p1, const glm::vec3& p2, float t) {
    const float u = 1.0f - t;
    return u * u * p0 + 2.0f * u * t * p1 + t * t * p2;
}

} // namespace zorva::utils

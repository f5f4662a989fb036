/*
 * Keeps a sphere's radius large enough for the points given and finds where a ray meets it. The
 * radius of -1 lets even a point at the centre register, as distance 0.
 */
#include "engine/core/BoundingSphere.h"

#include <cmath>
#include <glm/geometric.hpp>

namespace grelt {

namespace {
constexpr float kEpsilon = 1.1920929e-7f;
}

void BoundingSphere::reset() {
    m_centre = glm::vec3(0.0f);
    m_radius = -1.0f;
}

void BoundingSphere::updateBounds(const glm::vec3& point) {
    const float distance = glm::length(point - m_centre);
    if (distance > m_radius) {
        m_radius = distance;
    }
}

bool BoundingSphere::intersectsRay(const glm::vec3& origin, const glm::vec3& direction, glm::vec3& hitPoint) const {
    if (!isValid()) {
        return false;
    }
    const glm::vec3 toCentre = m_centre - origin;
    const float tca = glm::dot(toCentre, direction);
    const float d2 = glm::dot(toCentre, toCentre) - tca * tca;
    const float r2 = m_radius * m_radius;
    if (d2 > r2) {
        return false;
    }
    const float thc = std::sqrt(r2 - d2);
    // Centre 5 ahead, radius 2: t is 5 - 2 = 3. From inside, centre 1 ahead, it is 1 + 2 = 3.
    const float t = tca > thc + kEpsilon ? tca - thc : tca + thc;
    if (!(t > kEpsilon)) {
        return false;
    }
    hitPoint = origin + direction * t;
    return true;
}

} // namespace grelt

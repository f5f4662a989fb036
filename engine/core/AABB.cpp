/*
 * Grows an axis-aligned box corner by corner: reset inverts it, updateBounds stretches it, and a
 * single point leaves it flat, hence invalid.
 */
#include "engine/core/AABB.h"

#include <glm/common.hpp>
#include <limits>

namespace grelt {

void AABB::reset() {
    const float big = std::numeric_limits<float>::max();
    m_min = glm::vec3(big);
    m_max = glm::vec3(-big);
}

void AABB::updateBounds(const glm::vec3& point) {
    m_min = glm::min(m_min, point);
    m_max = glm::max(m_max, point);
}

bool AABB::isValid() const {
    return m_min.x < m_max.x && m_min.y < m_max.y && m_min.z < m_max.z;
}

} // namespace grelt

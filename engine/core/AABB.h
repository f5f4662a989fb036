#pragma once

#include "engine/core/BoundingVolume.h"

#include <glm/vec3.hpp>

namespace grelt {

// Axis-aligned box. A reset box has its minimum at +FLT_MAX and maximum at
// -FLT_MAX, so the first point sets both corners.
class AABB final : public BoundingVolume {
public:
    AABB() { reset(); }
    AABB(const glm::vec3& minPoint, const glm::vec3& maxPoint) : m_min(minPoint), m_max(maxPoint) {}

    void reset() override;
    void updateBounds(const glm::vec3& point) override;
    // Strictly positive extent on all three axes.
    bool isValid() const override;

    const glm::vec3& minPoint() const { return m_min; }
    const glm::vec3& maxPoint() const { return m_max; }

private:
    glm::vec3 m_min{0.0f};
    glm::vec3 m_max{0.0f};
};

} // namespace grelt

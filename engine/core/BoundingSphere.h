#pragma once

#include "engine/core/BoundingVolume.h"

#include <glm/vec3.hpp>

namespace grelt {

// Sphere around a fixed centre; adding points only grows the radius.
// A reset sphere has radius -1 and is not valid.
class BoundingSphere final : public BoundingVolume {
public:
    BoundingSphere() = default;
    BoundingSphere(const glm::vec3& centre, float radius) : m_centre(centre), m_radius(radius) {}

    void reset() override;
    void updateBounds(const glm::vec3& point) override;
    bool isValid() const override { return m_radius > 0.0f; }

    void setPosition(const glm::vec3& centre) { m_centre = centre; }
    void setRadius(float radius) { m_radius = radius; }
    const glm::vec3& getPosition() const { return m_centre; }
    float getRadius() const { return m_radius; }

    // Ray from origin along a unit direction. Hits the near side, or the far
    // side when the origin is inside; a hit must lie ahead of the origin.
    bool intersectsRay(const glm::vec3& origin, const glm::vec3& direction, glm::vec3& hitPoint) const;

private:
    glm::vec3 m_centre{0.0f};
    float m_radius = -1.0f;
};

} // namespace grelt

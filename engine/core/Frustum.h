#pragma once

#include <array>
#include <glm/mat4x4.hpp>
#include <glm/vec3.hpp>
#include <glm/vec4.hpp>

namespace grelt {

class AABB;
class BoundingSphere;

// Six planes (normal xyz, distance w; inside where normal . p + w > 0)
// extracted from a view-projection matrix, in the order of Plane.
class Frustum {
public:
    enum Plane { Left = 0, Right, Top, Bottom, Far, Near, PlaneCount };

    // All 24 values zero: every test answers "inside".
    Frustum() = default;
    explicit Frustum(const glm::mat4& viewProjection);

    // False when the sphere lies wholly outside one plane.
    bool sphereInFrustum(const BoundingSphere& sphere) const;
    bool sphereInFrustum(const glm::vec3& centre, float radius) const;

    // False when the box lies wholly outside one plane (tests the corner
    // farthest along each plane's normal). An empty box is never inside.
    bool boxInFrustum(const AABB& box) const;
    bool boxInFrustum(const glm::vec3& minPoint, const glm::vec3& maxPoint) const;

    const glm::vec4& getPlane(Plane plane) const { return m_planes[plane]; }

private:
    std::array<glm::vec4, PlaneCount> m_planes{};
};

} // namespace grelt

/*
 * Derives six clip planes from the rows of a matrix and tests spheres and boxes against them one
 * plane at a time. A shape is rejected as soon as one plane has it wholly outside, so a shape near
 * a frustum corner can pass although it lies outside.
 */
#include "engine/core/Frustum.h"

#include "engine/core/AABB.h"
#include "engine/core/BoundingSphere.h"

#include <glm/geometric.hpp>

namespace grelt {

Frustum::Frustum(const glm::mat4& m) {
    // glm matrices are indexed by column first, so a row takes one element from each column.
    auto row = [&m](int i) { return glm::vec4(m[0][i], m[1][i], m[2][i], m[3][i]); };
    // Clip space keeps -w <= x <= w, so the left plane is w + x >= 0 and the right one w - x >= 0.
    m_planes[Left] = row(3) + row(0);
    m_planes[Right] = row(3) - row(0);
    m_planes[Top] = row(3) - row(1);
    m_planes[Bottom] = row(3) + row(1);
    m_planes[Far] = row(3) - row(2);
    m_planes[Near] = row(3) + row(2);
    for (auto& plane : m_planes) {
        // Dividing w along with the normal turns the plane equation into a true distance, which
        // the comparison with a sphere's radius needs.
        const float length = glm::length(glm::vec3(plane));
        if (length > 0.0f) {
            plane /= length;
        }
    }
}

bool Frustum::sphereInFrustum(const BoundingSphere& sphere) const {
    return sphereInFrustum(sphere.getPosition(), sphere.getRadius());
}

bool Frustum::sphereInFrustum(const glm::vec3& centre, float radius) const {
    for (const auto& plane : m_planes) {
        if (glm::dot(glm::vec3(plane), centre) + plane.w < -radius) {
            return false;
        }
    }
    return true;
}

bool Frustum::boxInFrustum(const AABB& box) const {
    return boxInFrustum(box.minPoint(), box.maxPoint());
}

bool Frustum::boxInFrustum(const glm::vec3& minPoint, const glm::vec3& maxPoint) const {
    if (minPoint.x > maxPoint.x || minPoint.y > maxPoint.y || minPoint.z > maxPoint.z) {
        return false;
    }
    for (const auto& plane : m_planes) {
        // For a normal of (1, 0, -1) this picks max x, max y and min z.
        const glm::vec3 farthest(plane.x >= 0.0f ? maxPoint.x : minPoint.x,
                                 plane.y >= 0.0f ? maxPoint.y : minPoint.y,
                                 plane.z >= 0.0f ? maxPoint.z : minPoint.z);
        if (glm::dot(glm::vec3(plane), farthest) + plane.w < 0.0f) {
            return false;
        }
    }
    return true;
}

} // namespace grelt

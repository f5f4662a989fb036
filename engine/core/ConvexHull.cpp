/*
 * Feeds the points of the given parts into one temporary Bullet hull shape, has btShapeHull reduce
 * it to a simpler hull and appends that hull's vertices to the output.
 */
#include "engine/core/ConvexHull.h"

#include <BulletCollision/CollisionShapes/btConvexHullShape.h>
#include <BulletCollision/CollisionShapes/btShapeHull.h>
#include <cstring>
#include <memory>

namespace grelt {

void computeConvexHull(std::span<const HullPointSet> parts, std::vector<glm::vec4>& out, Allocator& allocator) {
    bool anyPoint = false;
    for (const auto& part : parts) {
        anyPoint = anyPoint || (part.data && part.count > 0);
    }
    if (!anyPoint) {
        return;
    }
    // Given back however the hull's making ends: Bullet's points and the
    // output can run out of memory.
    const auto release = [&allocator](auto* object) { allocDelete(allocator, object); };
    const std::unique_ptr<btConvexHullShape, decltype(release)> shape(allocNew<btConvexHullShape>(allocator), release);
    for (const auto& part : parts) {
        if (!part.data) {
            continue;
        }
        const auto* bytes = static_cast<const unsigned char*>(part.data);
        for (std::size_t i = 0; i < part.count; ++i) {
            float p[3];
            // Copied bytewise because a strided vertex buffer need not be aligned for float.
            std::memcpy(p, bytes + i * part.strideBytes, sizeof(p));
            // The false puts off the bounding box update, which then runs once per part below
            // instead of once per point.
            shape->addPoint(btVector3(p[0], p[1], p[2]), false);
        }
        shape->recalcLocalAabb();
    }
    // Declared after the shape so that it is destroyed first, since it refers to that shape.
    const std::unique_ptr<btShapeHull, decltype(release)> hull(allocNew<btShapeHull>(allocator, shape.get()), release);
    if (hull->buildHull(shape->getMargin())) {
        const btVector3* vertices = hull->getVertexPointer();
        for (int i = 0; i < hull->numVertices(); ++i) {
            out.emplace_back(vertices[i].x(), vertices[i].y(), vertices[i].z(), 0.0f);
        }
    }
}

} // namespace grelt

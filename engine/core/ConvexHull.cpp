#include "engine/core/ConvexHull.h"

#include <BulletCollision/CollisionShapes/btConvexHullShape.h>
#include <BulletCollision/CollisionShapes/btShapeHull.h>
#include <cstring>

namespace grelt {

void computeConvexHull(std::span<const HullPointSet> parts, std::vector<glm::vec4>& out, Allocator& allocator) {
    bool anyPoint = false;
    for (const auto& part : parts) {
        anyPoint = anyPoint || (part.data && part.count > 0);
    }
    if (!anyPoint) {
        return;
    }
    auto* shapeMemory = allocator.alloc(sizeof(btConvexHullShape), 16);
    if (!shapeMemory) {
        return;
    }
    auto* shape = new (shapeMemory) btConvexHullShape();
    for (const auto& part : parts) {
        if (!part.data) {
            continue;
        }
        const auto* bytes = static_cast<const unsigned char*>(part.data);
        for (std::size_t i = 0; i < part.count; ++i) {
            float p[3];
            std::memcpy(p, bytes + i * part.strideBytes, sizeof(p));
            shape->addPoint(btVector3(p[0], p[1], p[2]), false);
        }
        shape->recalcLocalAabb();
    }
    auto* hullMemory = allocator.alloc(sizeof(btShapeHull), 16);
    if (hullMemory) {
        auto* hull = new (hullMemory) btShapeHull(shape);
        if (hull->buildHull(shape->getMargin())) {
            const btVector3* vertices = hull->getVertexPointer();
            for (int i = 0; i < hull->numVertices(); ++i) {
                out.emplace_back(vertices[i].x(), vertices[i].y(), vertices[i].z(), 0.0f);
            }
        }
        hull->~btShapeHull();
        allocator.dealloc(hullMemory);
    }
    shape->~btConvexHullShape();
    allocator.dealloc(shapeMemory);
}

} // namespace grelt

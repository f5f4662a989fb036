#pragma once

#include <memory>
#include <span>

#include <glm/vec4.hpp>

#include "engine/core/AABB.h"
#include "engine/core/BoundingSphere.h"

class btTriangleIndexVertexArray;

namespace grelt {

// What the physics component needs of a loaded mesh to shape a body. The
// mesh side (a loaded static mesh resource) fills one of these when asked
// for a mesh path; the physics side reads it only while it builds the shape,
// except for the triangle arrays, which mesh shapes keep using.
struct PhysicsMeshSource {
    // Over every vertex position. A box shape takes half the box's size and
    // is centred on the body; a sphere takes the sphere's radius.
    AABB bounds;
    BoundingSphere boundingSphere;
    // Points of a (simplified) convex hull of all positions, x, y, z with
    // the fourth component unused; copied into the hull shape.
    std::span<const glm::vec4> hullPoints;
    // Every triangle of every part. Its indexed-mesh descriptors are copied;
    // the vertex and index arrays they point at are shared, not copied.
    const btTriangleIndexVertexArray* triangles = nullptr;
    // Keeps the triangle arrays above alive. A body with a mesh shape holds
    // it until the body is released, so the mesh may be unloaded at any time.
    std::shared_ptr<const void> keepAlive;
};

}  // namespace grelt

#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include <glm/vec3.hpp>

#include "engine/core/AABB.h"
#include "engine/core/BoundingSphere.h"
#include "engine/core/Id.h"
#include "engine/render/IRenderBackend.h"
#include "engine/render/VertexData.h"

namespace grelt {

// CPU-side geometry as the mesh readers produce it on a loader thread.
struct MeshResourceData {
    struct Part {
        explicit Part(const VertexFormat& format) : vertices(format) {}
        VertexData vertices;
        // Three per triangle; empty for a part drawn without indices.
        std::vector<std::uint16_t> indices;
        std::string materialName;
    };
    std::vector<std::unique_ptr<Part>> parts;
};

// One drawable part on the GPU.
struct MeshPartGpu {
    VertexBufferHandle vertexBuffer = kInvalidHandle;
    // 0 when the part has no indices.
    IndexBufferHandle indexBuffer = kInvalidHandle;
    // Indices of an indexed part, else vertices.
    std::uint32_t elementCount = 0;
};

// Every triangle of every part, duplicates kept, for mesh collision shapes:
// vertex i of triangle t is vertices[indices[3t + i]].
struct PhysicsTriangleMesh {
    std::vector<glm::vec3> vertices;
    std::vector<std::uint32_t> indices;

    std::size_t getTriangleCount() const { return indices.size() / 3; }
};

// A loaded static mesh. Physics shapes built from it hold the triangle mesh
// through its shared handle, so they stay valid after the mesh is unloaded.
struct MeshResource {
    std::shared_ptr<const PhysicsTriangleMesh> physicsMesh;
    std::vector<MeshPartGpu> parts;
    std::vector<Id> partMaterialNames;
    // The empty Id when the description names no library.
    Id materialLib;
    AABB bounds;
    BoundingSphere boundingSphere;
    std::vector<glm::vec3> hullPoints;

    const AABB& getBounds() const { return bounds; }
    const BoundingSphere& getBoundingSphere() const { return boundingSphere; }
    const std::vector<glm::vec3>& getHullPoints() const { return hullPoints; }
    // The keep-alive handle of the triangle mesh.
    std::shared_ptr<const PhysicsTriangleMesh> getPhysicsTriangleMesh() const { return physicsMesh; }
};

} // namespace grelt

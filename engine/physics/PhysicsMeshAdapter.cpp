#include "engine/physics/PhysicsMeshAdapter.h"

#include <algorithm>
#include <climits>
#include <cstdint>
#include <vector>

#include <BulletCollision/CollisionShapes/btTriangleIndexVertexArray.h>

#include "engine/resources/MeshHolder.h"
#include "engine/resources/MeshResource.h"
#include "engine/resources/ResourceManager.h"

namespace grelt {

struct PhysicsMeshAdapter::Entry {
    // Identity of the loaded mesh this entry was built from: the resource
    // and its triangle data. Holding the data keeps its address from being
    // reused, so a reloaded mesh can never pass for the old one.
    const MeshResource* resource = nullptr;
    std::shared_ptr<const PhysicsTriangleMesh> triangleData;
    AABB bounds;
    BoundingSphere boundingSphere;
    std::vector<glm::vec4> hullPoints;
    // Over triangleData; null when the mesh has no usable triangles. Made and
    // freed through Bullet's allocation hooks.
    std::unique_ptr<btTriangleIndexVertexArray> triangles;
};

namespace {

// The physics triangles come from a mesh file: every index must name a
// vertex, and Bullet counts in int.
bool usableTriangles(const PhysicsTriangleMesh& mesh) {
    if (mesh.indices.empty() || mesh.indices.size() % 3 != 0 || mesh.vertices.empty()) {
        return false;
    }
    if (mesh.vertices.size() > static_cast<std::size_t>(INT_MAX) ||
        mesh.getTriangleCount() > static_cast<std::size_t>(INT_MAX)) {
        return false;
    }
    const std::uint32_t highest = *std::max_element(mesh.indices.begin(), mesh.indices.end());
    return highest < mesh.vertices.size();
}

std::unique_ptr<btTriangleIndexVertexArray> triangleArrayOver(const PhysicsTriangleMesh& mesh) {
    btIndexedMesh part;
    part.m_numTriangles = static_cast<int>(mesh.getTriangleCount());
    part.m_triangleIndexBase = reinterpret_cast<const unsigned char*>(mesh.indices.data());
    part.m_triangleIndexStride = static_cast<int>(3 * sizeof(std::uint32_t));
    part.m_numVertices = static_cast<int>(mesh.vertices.size());
    part.m_vertexBase = reinterpret_cast<const unsigned char*>(mesh.vertices.data());
    part.m_vertexStride = static_cast<int>(sizeof(glm::vec3));
    part.m_indexType = PHY_INTEGER;
    part.m_vertexType = PHY_FLOAT;
    auto array = std::make_unique<btTriangleIndexVertexArray>();
    array->addIndexedMesh(part, PHY_INTEGER);
    return array;
}

const MeshResource* loadedMesh(ResourceManager& resources, Id meshPath) {
    const std::shared_ptr<IResourceHolder> holder = resources.getHolder(meshPath);
    // Another kind of resource under the path is not a mesh, whatever its
    // pointer would say.
    if (dynamic_cast<MeshHolder*>(holder.get()) == nullptr) {
        return nullptr;
    }
    return static_cast<const MeshResource*>(holder->getResource());
}

}  // namespace

PhysicsMeshAdapter::PhysicsMeshAdapter(ResourceManager& resources) : resources_(resources) {}

PhysicsMeshAdapter::~PhysicsMeshAdapter() = default;

std::optional<PhysicsMeshSource> PhysicsMeshAdapter::find(Id meshPath) {
    const MeshResource* mesh = loadedMesh(resources_, meshPath);
    auto cached = cache_.find(meshPath);
    if (mesh == nullptr) {
        if (cached != cache_.end()) {
            cache_.erase(cached);
        }
        return std::nullopt;
    }

    std::shared_ptr<const Entry> entry;
    const std::shared_ptr<const PhysicsTriangleMesh> data = mesh->getPhysicsTriangleMesh();
    if (cached != cache_.end() && cached->second->resource == mesh && data != nullptr &&
        cached->second->triangleData == data) {
        entry = cached->second;
    } else {
        auto built = std::make_shared<Entry>();
        built->resource = mesh;
        built->triangleData = data;
        built->bounds = mesh->getBounds();
        built->boundingSphere = mesh->getBoundingSphere();
        built->hullPoints.reserve(mesh->getHullPoints().size());
        for (const glm::vec3& point : mesh->getHullPoints()) {
            built->hullPoints.emplace_back(point, 0.0f);
        }
        if (data != nullptr && usableTriangles(*data)) {
            built->triangles = triangleArrayOver(*data);
        }
        entry = std::move(built);
        // Without triangle data there is nothing that pins the resource's
        // identity, so such an entry is not kept.
        if (data != nullptr) {
            cache_[meshPath] = entry;
        } else if (cached != cache_.end()) {
            cache_.erase(cached);
        }
    }

    PhysicsMeshSource source;
    source.bounds = entry->bounds;
    source.boundingSphere = entry->boundingSphere;
    source.hullPoints = entry->hullPoints;
    source.triangles = entry->triangles.get();
    source.keepAlive = entry;
    return source;
}

PhysicsComponentProcessor::MeshLookup PhysicsMeshAdapter::lookup() {
    return [this](Id meshPath) { return find(meshPath); };
}

}  // namespace grelt

#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <BulletCollision/CollisionShapes/btTriangleMesh.h>
#include <gtest/gtest.h>
#include <glm/geometric.hpp>
#include <glm/vec3.hpp>
#include <glm/vec4.hpp>

#include "engine/core/Allocator.h"
#include "engine/core/ConvexHull.h"
#include "engine/core/JsonUtils.h"
#include "engine/physics/PhysicsAllocator.h"
#include "engine/physics/PhysicsComponentProcessor.h"
#include "engine/physics/PhysicsComponents.h"
#include "engine/physics/PhysicsMeshSource.h"
#include "engine/scene/SceneComponents.h"
#include "engine/scene/SceneGraphComponentProcessor.h"
#include "engine/world/World.h"
#include "engine/world/WorldBuiltins.h"

namespace grelt::test {

// A mesh as the mesh side would hold it: positions, a Bullet triangle mesh
// over them, bounds and hull points.
struct TestMesh {
    std::vector<glm::vec3> positions;
    std::unique_ptr<btTriangleMesh> triangles = std::make_unique<btTriangleMesh>();
    std::vector<glm::vec4> hull;
    AABB bounds;
    BoundingSphere sphere;
};

// Eight corners and twelve triangles of the box from `low` to `high`; the
// bounding sphere is centred on the box with the radius the caller gives
// (or the half diagonal).
inline std::shared_ptr<TestMesh> makeBoxMesh(const glm::vec3& low, const glm::vec3& high, float radius = -1.0f) {
    auto mesh = std::make_shared<TestMesh>();
    for (int i = 0; i < 8; ++i) {
        mesh->positions.emplace_back((i & 1) ? high.x : low.x, (i & 2) ? high.y : low.y, (i & 4) ? high.z : low.z);
    }
    static constexpr int kFaces[12][3] = {{0, 2, 1}, {1, 2, 3}, {4, 5, 6}, {5, 7, 6}, {0, 1, 4}, {1, 5, 4},
                                          {2, 6, 3}, {3, 6, 7}, {0, 4, 2}, {2, 4, 6}, {1, 3, 5}, {3, 7, 5}};
    for (const auto& face : kFaces) {
        const auto corner = [&](int i) {
            const glm::vec3& p = mesh->positions[static_cast<std::size_t>(face[i])];
            return btVector3(p.x, p.y, p.z);
        };
        mesh->triangles->addTriangle(corner(0), corner(1), corner(2));
    }
    for (const glm::vec3& p : mesh->positions) {
        mesh->bounds.updateBounds(p);
    }
    const glm::vec3 centre = (low + high) * 0.5f;
    mesh->sphere = BoundingSphere(centre, radius >= 0.0f ? radius : glm::length(high - centre));
    const HullPointSet points{mesh->positions.data(), mesh->positions.size(), sizeof(glm::vec3)};
    computeConvexHull(std::span<const HullPointSet>(&points, 1), mesh->hull, physicsAllocator());
    return mesh;
}

// The mesh side's answer for a loaded mesh; the keep-alive handle shares
// ownership of the whole test mesh.
inline PhysicsMeshSource sourceOf(const std::shared_ptr<TestMesh>& mesh) {
    PhysicsMeshSource source;
    source.bounds = mesh->bounds;
    source.boundingSphere = mesh->sphere;
    source.hullPoints = mesh->hull;
    source.triangles = mesh->triangles.get();
    source.keepAlive = mesh;
    return source;
}

// Bullet's allocations must go through the engine allocator before any
// Bullet object (test meshes included) is made.
class PhysicsTest : public ::testing::Test {
protected:
    PhysicsTest() {
        createAllocator();
        installBulletAllocator();
    }

    // A table with the scene graph, the default camera and physics; meshes
    // are looked up in `meshes` by path.
    WorldBuiltins makeBuiltins(const std::string& settingsJson = "{}", float frameSeconds = 1.0f / 60.0f) {
        WorldBuiltins builtins;
        registerSceneComponents(builtins);
        PhysicsComponentProcessor::Environment environment;
        environment.settings = [settingsJson] { return PhysicsSettings::fromJson(JsonUtils::fromString(settingsJson)); };
        environment.meshes = [this](Id path) -> std::optional<PhysicsMeshSource> {
            auto it = meshes.find(path.getId());
            if (it == meshes.end() || !it->second) {
                return std::nullopt;
            }
            return sourceOf(it->second);
        };
        environment.frameTime = [frameSeconds] { return frameSeconds; };
        registerPhysicsComponents(builtins, std::move(environment));
        return builtins;
    }

    void addMesh(const char* path, std::shared_ptr<TestMesh> mesh) { meshes[Id(path).getId()] = std::move(mesh); }

    std::map<std::uint32_t, std::shared_ptr<TestMesh>> meshes;
};

}  // namespace grelt::test

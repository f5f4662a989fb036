#pragma once

#include <cstdint>
#include <unordered_map>
#include <vector>

#include <glm/vec3.hpp>

#include "engine/core/Entity.h"
#include "engine/core/Id.h"
#include "engine/render/RenderOperation.h"
#include "engine/render/RenderPass.h"
#include "engine/render/VertexData.h"
#include "game/gameplay/ProjectilePool.h"

namespace grelt {
class RenderManager;
class ResourceManager;
class World;
} // namespace grelt

namespace zorva {

// Draws projectiles of render kind 0 ("projectile_render") as textured
// quads: a body of two unit squares crossing along the flight, and a front
// square across it. Every projectile gets a quad entity (a child of the
// projectile, rolled at random, scaled by its look) that only carries the
// transform; the quads of all projectiles are rebuilt in world space into
// one dynamic vertex buffer each frame and drawn with two operations per
// look that has projectiles, however many there are.
//
// A look ("body_texture", "front_texture", "scale", "front_dist",
// "front_size" of the script's "GetProjectileRenderData") is read on the
// first projectile of its render id and kept for the renderer's life. A
// texture that is not loaded draws white; a "scale" that is not a vec3
// reads as (0, 0, 0). The buffer grows to the largest frame and never
// shrinks. Main thread only.
class ProjectilesRender_Quads final : public ProjectilePool::IProjectilesRender {
public:
    struct Look {
        grelt::RenderPass bodyPass;
        grelt::RenderPass frontPass;
        // x and y across the flight, z along it.
        glm::vec3 scale{0.0f};
        // Where the front square sits along the look's local Z.
        float frontDistance = 0.0f;
        // Half the side of the front square.
        float frontSize = 0.0f;
        // Projectile entity -> its quad entity.
        std::unordered_map<grelt::Entity, grelt::Entity> projectiles;
    };

    static constexpr std::uint32_t kBodyVertices = 12;
    static constexpr std::uint32_t kFrontVertices = 6;

    ProjectilesRender_Quads(grelt::World& world, grelt::RenderManager& render, grelt::ResourceManager& resources);
    ~ProjectilesRender_Quads() override;

    // Half the look's length: moved forward by it, the look's tail starts
    // at the spawn position.
    float add(const ProjectileWeaponDescription& shot, grelt::Entity entity) override;
    void remove(grelt::Id renderId, grelt::Entity entity) override;
    void draw(grelt::RenderQueue& queue) override;

    // This frame's operations and vertices, as the last draw made them.
    const std::vector<grelt::RenderOperation>& getOperations() const { return m_operations; }
    const grelt::VertexData& getVertices() const { return m_vertices; }
    grelt::VertexBufferHandle getVertexBuffer() const { return m_vertexBuffer; }
    std::uint32_t getVertexBufferCapacity() const { return m_vertexBufferCapacity; }
    // Draws that wrote vertices into the buffer.
    std::uint64_t getUploadCount() const { return m_uploads; }
    // Null for a render id without a look yet.
    const Look* findLook(grelt::Id renderId) const;

private:
    Look& lookFor(const ProjectileWeaponDescription& shot);
    grelt::RenderPass makePass(const std::string& texturePath) const;

    grelt::World& m_world;
    grelt::RenderManager& m_render;
    grelt::ResourceManager& m_resources;
    std::unordered_map<grelt::Id, Look> m_looks;
    std::vector<grelt::RenderOperation> m_operations;
    grelt::VertexData m_vertices;
    grelt::VertexBufferHandle m_vertexBuffer = grelt::kInvalidHandle;
    std::uint32_t m_vertexBufferCapacity = 0;
    std::uint64_t m_uploads = 0;
};

} // namespace zorva

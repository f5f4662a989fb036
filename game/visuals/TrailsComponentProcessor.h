#pragma once

#include <cstddef>
#include <cstdint>
#include <deque>
#include <string>
#include <vector>

#include <glm/vec3.hpp>
#include <glm/vec4.hpp>

#include "engine/core/Entity.h"
#include "engine/render/IRenderBackend.h"
#include "engine/render/RenderPass.h"
#include "engine/world/ComponentDataStore.h"
#include "engine/world/EntityComponentLoader.h"
#include "engine/world/EntityComponentProcessor.h"
#include "game/database/TrailsCreationParams.h"

namespace grelt {
class RenderManager;
class ResourceManager;
class World;
} // namespace grelt

namespace zorva {

// Ribbon trails behind moving entities. A trail keeps the entity's recent
// positions, a new point each time the entity has travelled emitNextAtDist
// (the newest point follows the entity in between), at most pointsCount of
// them, and is drawn as one camera-facing triangle strip that narrows and
// fades from the entity back to the oldest point.
//
// All trails of a world are written into one vertex array and drawn from one
// dynamic vertex buffer, uploaded once a frame. Each trail reserves room for
// its longest strip when it is added, so drawing never allocates; the array
// and the buffer grow when a new trail needs more and never shrink.
//
// A trail whose texture is not loaded when it is added is drawn with a white
// texture. Main thread only.
class TrailsComponentProcessor final : public grelt::EntityComponentProcessor {
public:
    struct Data {
        grelt::RenderPass pass;
        glm::vec4 startColor{0.0f};
        glm::vec4 endColor{0.0f};
        float startWidth = 1.0f;
        float endWidth = 0.0f;
        float emitNextAtDist = 1.0f;
        std::string texturePath;
        // Oldest first.
        std::deque<glm::vec3> points;
        std::size_t maxPoints = 0;
        grelt::Entity entity;
        glm::vec3 lastEmitted{0.0f};
        bool enabled = true;
    };

    // Position (3), texture coordinate (2), colour (4).
    static constexpr std::size_t kFloatsPerVertex = 9;
    // The most points a trail keeps: its whole strip is reserved when it is
    // added, so a larger count (from an entity file or a script) is reported
    // and lowered to this.
    static constexpr std::int32_t kMaxPointsCount = 1000;

    TrailsComponentProcessor(grelt::World& world, grelt::RenderManager& render, grelt::ResourceManager& resources);
    ~TrailsComponentProcessor() override;

    void update(float frameTime) override;
    void draw(grelt::RenderQueue& queue) override;
    bool has(grelt::Entity entity) const override { return m_store.has(entity); }
    // Gives the trail's reservation back.
    void remove(grelt::Entity entity) override;

    void add(grelt::Entity entity, const TrailsCreationParams& params);
    // Null when the entity has no trail.
    Data* find(grelt::Entity entity) { return m_store.find(entity); }

    std::size_t getReservedVertices() const { return m_reserved; }
    std::size_t getVertexCapacity() const { return m_vertices.size() / kFloatsPerVertex; }
    std::size_t getBufferCapacity() const { return m_bufferCapacity; }
    grelt::VertexBufferHandle getVertexBuffer() const { return m_buffer; }

private:
    void reserve(std::size_t vertices);

    grelt::World& m_world;
    grelt::RenderManager& m_render;
    grelt::ResourceManager& m_resources;
    grelt::ComponentDataStore<Data> m_store;
    std::vector<float> m_vertices;
    std::size_t m_reserved = 0;
    grelt::VertexBufferHandle m_buffer = grelt::kInvalidHandle;
    std::size_t m_bufferCapacity = 0;
};

// The component "trails": {"startColor": [r, g, b, a], "endColor": [...],
// "startWidth", "endWidth", "emitNextAtDist", "pointsCount", "texture"};
// every key is optional. A key of the wrong type keeps its default and is
// reported; a component that is not an object is left out.
class TrailsComponentLoader final : public grelt::EntityComponentLoader {
public:
    void loadComponent(const Json::Value& data, grelt::Entity entity, grelt::World& world) override;
};

} // namespace zorva

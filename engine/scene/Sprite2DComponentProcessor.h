#pragma once

#include <glm/vec2.hpp>
#include <glm/vec4.hpp>

#include "engine/core/Id.h"
#include "engine/render/RenderOperation.h"
#include "engine/render/RenderPass.h"
#include "engine/world/ComponentDataStore.h"
#include "engine/world/EntityComponentProcessor.h"

namespace grelt {

class RenderManager;
class ResourceManager;
class World;

// Textured, tinted screen-space quads in pixels (origin top left, y down)
// placed by the entity's scene-graph node. Size = texture size x the node's
// scale; the node's world z is the 2D draw order. All sprites share one
// six-vertex quad, made on the first draw.
class Sprite2DComponentProcessor : public EntityComponentProcessor {
public:
    struct Data {
        RenderPass pass;
        RenderOperation operation;
        glm::vec2 anchor{0.5f, 0.5f};
        glm::vec2 textureSize{0.0f};
        glm::vec2 screenPosition{0.0f};
        Id texture;
        Entity entity;
        float rotation = 0.0f;
        bool visible = true;
    };

    Sprite2DComponentProcessor(World& world, ResourceManager& resources, RenderManager& render);
    ~Sprite2DComponentProcessor() override;

    void update(float) override {}
    void draw(RenderQueue& queue) override;
    bool has(Entity entity) const override { return store_.has(entity); }
    void remove(Entity entity) override { store_.remove(entity); }

    void add(Entity entity, Id texture);
    // An unloaded texture changes nothing.
    void setTexture(Entity entity, Id texture);
    void setAnchorPoint(Entity entity, const glm::vec2& anchor);
    void setZIdx(Entity entity, float z);
    // Also every scene-graph child that has a sprite, recursively.
    void setVisible(Entity entity, bool visible);
    void setSize(Entity entity, const glm::vec2& size);
    void setWidth(Entity entity, float width);
    void setHeight(Entity entity, float height);
    glm::vec2 getSize(Entity entity) const;
    float getWidth(Entity entity) const { return getSize(entity).x; }
    float getHeight(Entity entity) const { return getSize(entity).y; }
    void setRotation(Entity entity, float degrees);
    void setDiffuseColor(Entity entity, const glm::vec4& color);
    void setBlendMode(Entity entity, BlendingMode mode);
    glm::vec2 getScreenPosition(Entity entity);

    bool isVisible(Entity entity) const;
    const ComponentDataStore<Data>& store() const { return store_; }
    VertexBufferHandle quadBuffer() const { return quad_; }

private:
    void computeTransform(Data& data);

    World& world_;
    ResourceManager& resources_;
    RenderManager& render_;
    ComponentDataStore<Data> store_;
    VertexBufferHandle quad_ = kInvalidHandle;
};

} // namespace grelt

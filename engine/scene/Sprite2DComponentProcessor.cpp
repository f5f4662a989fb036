/*
 * Keeps one record per sprite with its render pass, texture size, anchor and rotation, while
 * position and scale stay in the entity's scene-graph node. The size setters write a scale to that
 * node, and computeTransform multiplies it by the texture size to get pixels back. Drawing
 * recomputes and queues the visible records, so changes show at the next draw without an update
 * step. Setters ignore an entity without a sprite, except setZIdx, which goes straight to the
 * node.
 */
#include "engine/scene/Sprite2DComponentProcessor.h"

#include <cmath>

#include "engine/render/RenderManager.h"
#include "engine/render/RenderQueue.h"
#include "engine/render/VertexData.h"
#include "engine/resources/ResourceManager.h"
#include "engine/resources/TextureHolder.h"
#include "engine/scene/SceneGraphComponentProcessor.h"
#include "engine/world/World.h"

namespace grelt {

namespace {

const Id kDiffuseMap("diffuseMap");
const Id kMaterialDiffuse("material_diffuse");

// Guards the scale setters against a sprite without a texture yet.
float ratio(float size, float textureSize) { return textureSize != 0.0f ? size / textureSize : 0.0f; }

} // namespace

Sprite2DComponentProcessor::Sprite2DComponentProcessor(World& world, ResourceManager& resources, RenderManager& render)
    : world_(world), resources_(resources), render_(render) {}

// The quad belongs to this processor, so render_ must outlive it; without a backend there is
// nothing to free the handle with.
Sprite2DComponentProcessor::~Sprite2DComponentProcessor() {
    if (quad_ != kInvalidHandle) {
        if (IRenderBackend* backend = render_.getBackend()) {
            backend->destroyVertexBuffer(quad_);
        }
    }
}

// A second add for the same entity is ignored and keeps the first texture. If the texture is not
// found the record still exists, but with a texture size of 0 the sprite has no area.
void Sprite2DComponentProcessor::add(Entity entity, Id texture) {
    if (store_.has(entity)) {
        return;
    }
    Data data;
    data.entity = entity;
    // Sprites are layered by the z in their operation, not by depth. With culling off, a sprite
    // mirrored by a negative width still shows.
    data.pass.setDepthTest(false);
    data.pass.setDepthWrite(false);
    data.pass.setBackFaceCulling(false);
    data.pass.setBlending(BlendingMode::ALPHA);
    data.pass.group = RenderPassGroup::UNDEFINED;
    data.pass.setParam(kMaterialDiffuse, glm::vec4(1.0f));
    data.pass.program = render_.getEmbedResources().coloredProgram;
    data.operation.worldTransform = world_.sceneGraph<SceneGraphComponentProcessor>().getWorldTransform(entity);
    data.operation.type = PrimitiveType::TRIANGLES;
    data.operation.count = 6;
    store_.add(entity, std::move(data));
    // Has to follow store_.add, because setTexture looks the record up in the store.
    setTexture(entity, texture);
}

// The node's scale is left alone, so the size follows the new texture: at scale 0.5, going from
// 128 to 256 pixels wide turns 64 into 128 on screen.
void Sprite2DComponentProcessor::setTexture(Entity entity, Id texture) {
    Data* data = store_.find(entity);
    if (data == nullptr || data->texture == texture) {
        return;
    }
    const auto* resource = static_cast<const Texture*>(resources_.getResource(texture));
    if (resource == nullptr) {
        return;
    }
    data->pass.setParam(kDiffuseMap, resource->handle);
    data->textureSize = glm::vec2(static_cast<float>(resource->width), static_cast<float>(resource->height));
    // Stored only on success, so a failed lookup can be retried with the same id instead of
    // stopping at the equality test.
    data->texture = texture;
}

void Sprite2DComponentProcessor::setAnchorPoint(Entity entity, const glm::vec2& anchor) {
    if (Data* data = store_.find(entity)) {
        data->anchor = anchor;
    }
}

void Sprite2DComponentProcessor::setZIdx(Entity entity, float z) {
    auto& sceneGraph = world_.sceneGraph<SceneGraphComponentProcessor>();
    glm::vec3 position = sceneGraph.getLocalPosition(entity);
    position.z = z;
    sceneGraph.setPosition(entity, position);
}

// The walk passes only through children that have a sprite; a child without one is skipped along
// with whatever hangs below it.
void Sprite2DComponentProcessor::setVisible(Entity entity, bool visible) {
    Data* data = store_.find(entity);
    if (data == nullptr) {
        return;
    }
    data->visible = visible;
    // Copy: the recursion does not change the hierarchy, but keep the walk
    // independent of the scene graph's storage.
    const std::vector<Entity> children = world_.sceneGraph<SceneGraphComponentProcessor>().getChildren(entity);
    for (Entity child : children) {
        if (store_.has(child)) {
            setVisible(child, visible);
        }
    }
}

bool Sprite2DComponentProcessor::isVisible(Entity entity) const {
    const Data* data = store_.find(entity);
    return data != nullptr && data->visible;
}

// Turns pixels into a scale: 50 wide on a 200-pixel texture gives 0.25. Before a texture is set
// the ratio is 0, so the size must be set again afterwards.
void Sprite2DComponentProcessor::setSize(Entity entity, const glm::vec2& size) {
    const Data* data = store_.find(entity);
    if (data == nullptr) {
        return;
    }
    world_.sceneGraph<SceneGraphComponentProcessor>().setScale(
        entity, glm::vec3(ratio(size.x, data->textureSize.x), ratio(size.y, data->textureSize.y), 1.0f));
}

void Sprite2DComponentProcessor::setWidth(Entity entity, float width) {
    const Data* data = store_.find(entity);
    if (data == nullptr) {
        return;
    }
    auto& sceneGraph = world_.sceneGraph<SceneGraphComponentProcessor>();
    const glm::vec3 scale = sceneGraph.getLocalScale(entity);
    sceneGraph.setScale(entity, glm::vec3(ratio(width, data->textureSize.x), scale.y, 1.0f));
}

void Sprite2DComponentProcessor::setHeight(Entity entity, float height) {
    const Data* data = store_.find(entity);
    if (data == nullptr) {
        return;
    }
    auto& sceneGraph = world_.sceneGraph<SceneGraphComponentProcessor>();
    const glm::vec3 scale = sceneGraph.getLocalScale(entity);
    sceneGraph.setScale(entity, glm::vec3(scale.x, ratio(height, data->textureSize.y), 1.0f));
}

// Uses the node's local scale, so a scaled parent changes the drawn size but not this result.
glm::vec2 Sprite2DComponentProcessor::getSize(Entity entity) const {
    const Data* data = store_.find(entity);
    if (data == nullptr) {
        return glm::vec2(0.0f);
    }
    const glm::vec3 scale = world_.sceneGraph<SceneGraphComponentProcessor>().getLocalScale(entity);
    return glm::vec2(data->textureSize.x * scale.x, data->textureSize.y * scale.y);
}

void Sprite2DComponentProcessor::setRotation(Entity entity, float degrees) {
    if (Data* data = store_.find(entity)) {
        data->rotation = degrees;
    }
}

void Sprite2DComponentProcessor::setDiffuseColor(Entity entity, const glm::vec4& color) {
    if (Data* data = store_.find(entity)) {
        data->pass.setParam(kMaterialDiffuse, color);
    }
}

void Sprite2DComponentProcessor::setBlendMode(Entity entity, BlendingMode mode) {
    if (Data* data = store_.find(entity)) {
        data->pass.setBlending(mode);
    }
}

void Sprite2DComponentProcessor::computeTransform(Data& data) {
    glm::mat4 m = world_.sceneGraph<SceneGraphComponentProcessor>().getWorldTransform(data.entity);
    // Read before m[3][2] is cleared below; from here on z survives only as the draw order.
    data.operation.z = m[3][2];
    const float width = data.textureSize.x * m[0][0];
    const float height = data.textureSize.y * m[1][1];
    if (data.rotation == 0.0f) {
        m[0][0] = width;
        m[1][1] = height;
    } else {
        // glm indexes columns first. For 90 degrees, width 100 and height 50, the first column
        // becomes (0, -100) and the second (50, 0), so the quad's x axis points up the screen.
        const float a = data.rotation * 0.017453292f;
        const float s = std::sin(a);
        const float c = std::cos(a);
        m[0][0] = c * width;
        m[0][1] = -s * width;
        m[0][2] = 0.0f;
        m[0][3] = 0.0f;
        m[1][0] = s * height;
        m[1][1] = c * height;
        m[1][2] = 0.0f;
        m[1][3] = 0.0f;
    }
    m[2][2] = 1.0f;
    // The quad is centred on its origin. Without rotation, width 100 and anchor x 0 add 50, which
    // puts the left edge on the node's position; an anchor of 0.5 adds nothing.
    m[3][0] += (0.5f - data.anchor.x) * m[0][0];
    m[3][1] += (0.5f - data.anchor.y) * m[1][1];
    m[3][2] = 0.0f;
    data.screenPosition = glm::vec2(m[3][0], m[3][1]);
    data.operation.worldTransform = m;
}

glm::vec2 Sprite2DComponentProcessor::getScreenPosition(Entity entity) {
    Data* data = store_.find(entity);
    if (data == nullptr) {
        return glm::vec2(0.0f);
    }
    // Recomputed so that a node moved since the last draw is taken into account.
    computeTransform(*data);
    return data->screenPosition;
}

void Sprite2DComponentProcessor::draw(RenderQueue& queue) {
    // A missing backend or a failed vertex allocation leaves quad_ invalid, so the build is tried
    // again at the next draw and no sprite is queued until then.
    if (quad_ == kInvalidHandle) {
        IRenderBackend* backend = render_.getBackend();
        if (backend == nullptr) {
            return;
        }
        VertexData quad(vertexFormatP3Tx2C4());
        static const float kCorners[6][4] = {{-0.5f, -0.5f, 0.0f, 0.0f}, {0.5f, -0.5f, 1.0f, 0.0f},
                                             {0.5f, 0.5f, 1.0f, 1.0f},   {0.5f, 0.5f, 1.0f, 1.0f},
                                             {-0.5f, 0.5f, 0.0f, 1.0f},  {-0.5f, -0.5f, 0.0f, 0.0f}};
        if (!quad.addVertices(6)) {
            return;
        }
        for (int i = 0; i < 6; ++i) {
            float* p = quad.getVertexAttribute(i, VertexAttribute::POSITION);
            p[0] = kCorners[i][0];
            p[1] = kCorners[i][1];
            p[2] = 0.0f;
            float* t = quad.getVertexAttribute(i, VertexAttribute::TEXCOORD);
            t[0] = kCorners[i][2];
            t[1] = kCorners[i][3];
            float* c = quad.getVertexAttribute(i, VertexAttribute::COLOR);
            c[0] = c[1] = c[2] = c[3] = 1.0f;
        }
        quad_ = backend->createStaticVertexBuffer(vertexFormatP3Tx2C4(), 6, quad.data());
    }
    for (Data& data : store_.records()) {
        if (!data.visible) {
            continue;
        }
        computeTransform(data);
        data.operation.vertexBuffer = quad_;
        // The pass lives inside the record, so its address is taken here, after add() has moved
        // the record into the store.
        data.operation.pass = &data.pass;
        data.operation.count = 6;
        queue.add2D(data.operation);
    }
}

} // namespace grelt

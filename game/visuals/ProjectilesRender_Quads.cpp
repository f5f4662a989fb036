/*
 * Turns the live projectiles of each look into world space triangles for the transparent queue.
 * add creates a quad entity for a projectile and records the pair in its look, and remove drops
 * the pair. draw walks the recorded pairs, writes their corners into m_vertices, uploads them to
 * one shared buffer and queues the operations. The looks own the render passes those operations
 * point to, so this object has to outlive the queue's use of them.
 */
#include "game/visuals/ProjectilesRender_Quads.h"

#include <array>
#include <string>

#include <glm/mat4x4.hpp>
#include <glm/vec4.hpp>

#include "engine/core/Random.h"
#include "engine/render/RenderManager.h"
#include "engine/render/RenderQueue.h"
#include "engine/render/VertexFormat.h"
#include "engine/resources/ResourceManager.h"
#include "engine/resources/TextureHolder.h"
#include "engine/scene/SceneGraphComponentProcessor.h"
#include "engine/world/World.h"
#include "game/gameplay/EngineAccess.h"

namespace zorva {

namespace {

struct QuadCorner {
    glm::vec3 position;
    float u;
    float v;
};

// Two unit squares crossing along Z, from z = -0.5 to 0.5.
constexpr std::array<QuadCorner, ProjectilesRender_Quads::kBodyVertices> kBodyCorners = {{
    {{-0.5f, 0.0f, -0.5f}, 0.0f, 0.0f},
    {{0.5f, 0.0f, -0.5f}, 1.0f, 0.0f},
    {{-0.5f, 0.0f, 0.5f}, 0.0f, 1.0f},
    {{0.5f, 0.0f, -0.5f}, 1.0f, 0.0f},
    {{0.5f, 0.0f, 0.5f}, 1.0f, 1.0f},
    {{-0.5f, 0.0f, 0.5f}, 0.0f, 1.0f},
    {{0.0f, 0.5f, -0.5f}, 1.0f, 0.0f},
    {{0.0f, 0.5f, 0.5f}, 1.0f, 1.0f},
    {{0.0f, -0.5f, 0.5f}, 0.0f, 1.0f},
    {{0.0f, -0.5f, -0.5f}, 0.0f, 0.0f},
    {{0.0f, 0.5f, -0.5f}, 1.0f, 0.0f},
    {{0.0f, -0.5f, 0.5f}, 0.0f, 1.0f},
}};

// The front square of half side f at z = d, as unit corners scaled by f
// with d added.
constexpr std::array<QuadCorner, ProjectilesRender_Quads::kFrontVertices> kFrontCorners = {{
    {{-1.0f, -1.0f, 0.0f}, 0.0f, 1.0f},
    {{1.0f, -1.0f, 0.0f}, 1.0f, 1.0f},
    {{-1.0f, 1.0f, 0.0f}, 0.0f, 0.0f},
    {{-1.0f, 1.0f, 0.0f}, 0.0f, 0.0f},
    {{1.0f, -1.0f, 0.0f}, 1.0f, 1.0f},
    {{1.0f, 1.0f, 0.0f}, 1.0f, 0.0f},
}};

// Moves one corner into world space on the CPU, which lets quads with different transforms share
// one draw. The position comes in as local, apart from corner, because the front square is resized
// per look while its texture coordinates stay as in the table. The index must lie within the
// vertices already added.
void writeCorner(grelt::VertexData& vertices, std::size_t index, const glm::mat4& transform, const glm::vec3& local,
                 const QuadCorner& corner) {
    const glm::vec4 world = transform * glm::vec4(local, 1.0f);
    float* position = vertices.getVertexAttribute(index, grelt::VertexAttribute::POSITION);
    position[0] = world.x;
    position[1] = world.y;
    position[2] = world.z;
    float* texcoord = vertices.getVertexAttribute(index, grelt::VertexAttribute::TEXCOORD);
    texcoord[0] = corner.u;
    texcoord[1] = corner.v;
    float* colour = vertices.getVertexAttribute(index, grelt::VertexAttribute::COLOR);
    colour[0] = colour[1] = colour[2] = colour[3] = 1.0f;
}

// A value that is not a string becomes an empty path, which makePass treats as having no texture.
std::string textOf(const ScriptValue& render, const char* key) {
    const ScriptValue value = render.get(key);
    return value.type() == OT_STRING ? value.toText() : std::string();
}

} // namespace

ProjectilesRender_Quads::ProjectilesRender_Quads(grelt::World& world, grelt::RenderManager& render,
                                                 grelt::ResourceManager& resources)
    : m_world(world), m_render(render), m_resources(resources), m_vertices(grelt::vertexFormatP3Tx2C4()) {
    m_looks.max_load_factor(1.0f);
}

// The buffer can only be released through the backend, so the render manager has to outlive this
// object.
ProjectilesRender_Quads::~ProjectilesRender_Quads() {
    if (m_vertexBuffer != grelt::kInvalidHandle) {
        if (grelt::IRenderBackend* backend = m_render.getBackend()) {
            backend->destroyVertexBuffer(m_vertexBuffer);
        }
    }
}

// Builds the additive pass shared by bodies and fronts. Adding colours gives the same sum in any
// order, and without depth writes the quads do not hide each other, so neither the looks nor their
// projectiles need sorting. The depth test still hides them behind nearer geometry that wrote
// depth. Culling is off because the flat squares can be seen from both sides.
grelt::RenderPass ProjectilesRender_Quads::makePass(const std::string& texturePath) const {
    grelt::RenderPass pass;
    pass.setParam(grelt::Id("material_diffuse"), glm::vec4(1.0f));
    pass.setBlending(grelt::BlendingMode::ADD);
    pass.setBackFaceCulling(false);
    pass.setDepthTest(true);
    pass.setDepthWrite(false);
    const auto* texture = texturePath.empty()
                              ? nullptr
                              : static_cast<const grelt::Texture*>(m_resources.getResource(grelt::Id(texturePath)));
    // The white fallback keeps diffuseMap bound to a texture when the path is empty or the lookup
    // finds nothing.
    pass.setParam(grelt::Id("diffuseMap"),
                  texture != nullptr ? texture->handle : m_render.getEmbedResources().whiteTexture);
    pass.program = m_render.getEmbedResources().coloredProgram;
    pass.group = grelt::RenderPassGroup::TRANSPARENT;
    return pass;
}

ProjectilesRender_Quads::Look& ProjectilesRender_Quads::lookFor(const ProjectileWeaponDescription& shot) {
    auto found = m_looks.find(shot.renderProjectile);
    if (found != m_looks.end()) {
        return found->second;
    }
    const ScriptValue render = ProjectilePool::getRenderData(shot.renderProjectileName);
    Look look;
    look.bodyPass = makePass(textOf(render, "body_texture"));
    look.frontPass = makePass(textOf(render, "front_texture"));
    if (const glm::vec3* scale = render.get("scale").instanceOf<glm::vec3>()) {
        look.scale = *scale;
    }
    look.frontDistance = render.get("front_dist").toFloat();
    look.frontSize = render.get("front_size").toFloat();
    look.projectiles.max_load_factor(1.0f);
    // References to elements of an unordered_map survive rehashing, so the returned look, and the
    // pass pointers draw takes from it, stay valid as more looks are added.
    return m_looks.emplace(shot.renderProjectile, std::move(look)).first->second;
}

const ProjectilesRender_Quads::Look* ProjectilesRender_Quads::findLook(grelt::Id renderId) const {
    auto found = m_looks.find(renderId);
    return found != m_looks.end() ? &found->second : nullptr;
}

float ProjectilesRender_Quads::add(const ProjectileWeaponDescription& shot, grelt::Entity entity) {
    Look& look = lookFor(shot);
    const grelt::Entity quad = m_world.spawn();
    if (grelt::SceneGraphComponentProcessor* sceneGraph = sceneGraphOf(m_world)) {
        sceneGraph->rotateRoll(quad, grelt::utils::randFloatRange(0.0f, 360.0f));
        sceneGraph->attachChild(entity, quad);
        sceneGraph->setScale(quad, look.scale);
    }
    look.projectiles[entity] = quad;
    // The body runs from z -0.5 to 0.5 before scaling, so a scale.z of 4 gives a body 4 long and
    // an offset of 2.
    return look.scale.z * 0.5f;
}

// Only stops the projectile from being drawn; the quad entity is not despawned here. An unknown
// render id or entity is ignored, and no look is created for it.
void ProjectilesRender_Quads::remove(grelt::Id renderId, grelt::Entity entity) {
    auto found = m_looks.find(renderId);
    if (found != m_looks.end()) {
        found->second.projectiles.erase(entity);
    }
}

void ProjectilesRender_Quads::draw(grelt::RenderQueue& queue) {
    m_operations.clear();
    m_vertices.clear();
    grelt::SceneGraphComponentProcessor* sceneGraph = sceneGraphOf(m_world);
    std::uint32_t count = 0;
    // Must run in the same order as the ranges were laid out, since each operation starts at the
    // running count and then advances it.
    const auto appendOperation = [this, &count](grelt::RenderPass& pass, std::uint32_t vertices) {
        grelt::RenderOperation op;
        op.pass = &pass;
        op.type = grelt::PrimitiveType::TRIANGLES;
        op.startVertex = count;
        op.count = vertices;
        m_operations.push_back(op);
        count += vertices;
    };
    for (auto& [renderId, look] : m_looks) {
        const std::uint32_t n = static_cast<std::uint32_t>(look.projectiles.size());
        if (n == 0) {
            continue;
        }
        // Room for the whole look is reserved before any corner is written. On failure the loop
        // ends with count unchanged, so the looks laid out earlier are still drawn.
        if (!m_vertices.addVertices(static_cast<std::size_t>(n) * (kBodyVertices + kFrontVertices))) {
            break;
        }
        // All bodies first, then all fronts, so each is one operation; one
        // pass over the projectiles fills both ranges.
        std::size_t bodyIndex = count;
        // For the first look with 3 projectiles, bodies fill vertices 0 to 35 and fronts 36 to 53,
        // and the next look starts at 54.
        std::size_t frontIndex = count + static_cast<std::size_t>(kBodyVertices) * n;
        const glm::vec3 front(look.frontSize, look.frontSize, 1.0f);
        const glm::vec3 along(0.0f, 0.0f, look.frontDistance);
        for (const auto& [projectile, quad] : look.projectiles) {
            const glm::mat4 transform = sceneGraph != nullptr ? sceneGraph->getWorldTransform(quad) : glm::mat4(1.0f);
            for (const QuadCorner& corner : kBodyCorners) {
                writeCorner(m_vertices, bodyIndex++, transform, corner.position, corner);
            }
            for (const QuadCorner& corner : kFrontCorners) {
                // With a front size of 0.5 and a distance of 0.3, the corner (1, -1, 0) becomes
                // (0.5, -0.5, 0.3) before the quad's transform is applied.
                writeCorner(m_vertices, frontIndex++, transform, corner.position * front + along, corner);
            }
        }
        appendOperation(look.bodyPass, kBodyVertices * n);
        appendOperation(look.frontPass, kFrontVertices * n);
    }
    if (count == 0) {
        return;
    }
    grelt::IRenderBackend* backend = m_render.getBackend();
    if (backend == nullptr) {
        // The operations have no vertex buffer yet, so they are dropped rather than left for
        // getOperations to report. The vertices stay.
        m_operations.clear();
        return;
    }
    // The buffer is replaced only when the frame does not fit: with a capacity of 54, a frame of
    // 72 vertices makes a new one, and a later frame of 36 reuses it.
    if (count > m_vertexBufferCapacity) {
        if (m_vertexBuffer != grelt::kInvalidHandle) {
            backend->destroyVertexBuffer(m_vertexBuffer);
        }
        m_vertexBuffer = backend->createDynamicVertexBuffer(grelt::vertexFormatP3Tx2C4(), count, m_vertices.data());
        // A failed creation sets the capacity to 0, so the next draw with vertices tries again.
        m_vertexBufferCapacity = m_vertexBuffer != grelt::kInvalidHandle ? count : 0;
    }
    if (m_vertexBuffer == grelt::kInvalidHandle) {
        m_operations.clear();
        return;
    }
    backend->updateVertexBuffer(m_vertexBuffer, 0, count, m_vertices.data());
    ++m_uploads;
    // The handle is filled in last because growing the buffer above may have replaced it.
    for (grelt::RenderOperation& op : m_operations) {
        op.vertexBuffer = m_vertexBuffer;
        queue.addTransparent(op);
    }
}

} // namespace zorva

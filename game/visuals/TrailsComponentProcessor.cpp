/*
 * Keeps a short history of positions for each entity with a trail and draws it as a camera-facing
 * triangle strip. add sets up a trail's render pass and reserves its room, update feeds the
 * history, and draw rebuilds the strips from it. The trails share one vertex array and one dynamic
 * buffer, packed one after another from vertex 0, so reserve sizes both for the sum of the trails'
 * largest sizes. The loader turns a JSON component into the parameters of add.
 */
#include "game/visuals/TrailsComponentProcessor.h"

#include <algorithm>

#include <glm/geometric.hpp>
#include <json/value.h>

#include "engine/render/RenderManager.h"
#include "engine/render/RenderOperation.h"
#include "engine/render/RenderQueue.h"
#include "engine/render/VertexFormat.h"
#include "engine/resources/ResourceManager.h"
#include "engine/resources/TextureHolder.h"
#include "engine/scene/Camera.h"
#include "engine/scene/SceneGraphComponentProcessor.h"
#include "engine/world/World.h"
#include "game/gameplay/EngineAccess.h"
#include "game/gameplay/LoaderReports.h"

namespace zorva {

namespace {

// One vertex is nine floats: position, two texture coordinates, colour. The order must match
// vertexFormatP3Tx2C4, which the buffer is created with; u runs across the ribbon's width and v
// stays 0.
void putVertex(float* out, const glm::vec3& position, float u, const glm::vec4& colour) {
    out[0] = position.x;
    out[1] = position.y;
    out[2] = position.z;
    out[3] = u;
    out[4] = 0.0f;
    out[5] = colour.r;
    out[6] = colour.g;
    out[7] = colour.b;
    out[8] = colour.a;
}

} // namespace

TrailsComponentProcessor::TrailsComponentProcessor(grelt::World& world, grelt::RenderManager& render,
                                                   grelt::ResourceManager& resources)
    : m_world(world), m_render(render), m_resources(resources) {}

TrailsComponentProcessor::~TrailsComponentProcessor() {
    if (m_buffer != grelt::kInvalidHandle) {
        if (grelt::IRenderBackend* backend = m_render.getBackend()) {
            backend->destroyVertexBuffer(m_buffer);
        }
    }
}

void TrailsComponentProcessor::add(grelt::Entity entity, const TrailsCreationParams& params) {
    Data data;
    data.pass.setParam(grelt::Id("material_diffuse"), glm::vec4(1.0f));
    const auto* texture = params.texturePath.empty()
                              ? nullptr
                              : static_cast<const grelt::Texture*>(m_resources.getResource(grelt::Id(params.texturePath)));
    // Without its texture the ribbon still shows, in its vertex colours.
    data.pass.setParam(grelt::Id("diffuseMap"),
                       texture != nullptr ? texture->handle : m_render.getEmbedResources().whiteTexture);
    data.pass.setBlending(grelt::BlendingMode::ADDALPHA);
    // Culling is off so the strip shows whichever way its triangles wind. Depth is tested but not
    // written: nearer solid things hide the ribbon, yet it does not block what is drawn after it.
    data.pass.setBackFaceCulling(false);
    data.pass.setDepthTest(true);
    data.pass.setDepthWrite(false);
    data.pass.program = m_render.getEmbedResources().coloredProgram;
    data.startColor = params.startColor;
    data.endColor = params.endColor;
    data.startWidth = params.startWidth;
    data.endWidth = params.endWidth;
    data.emitNextAtDist = params.emitNextAtDist;
    data.texturePath = params.texturePath;
    if (params.pointsCount > kMaxPointsCount) {
        reportLoaderProblem("trails", "\"pointsCount\" " + std::to_string(params.pointsCount) + " is above " +
                                          std::to_string(kMaxPointsCount) + "; " + std::to_string(kMaxPointsCount) +
                                          " used");
    }
    data.maxPoints = static_cast<std::size_t>(std::clamp(params.pointsCount, 0, kMaxPointsCount));
    data.entity = entity;
    // The first point appears only once the entity is emitNextAtDist away from this position.
    if (grelt::SceneGraphComponentProcessor* sceneGraph = sceneGraphOf(m_world)) {
        data.lastEmitted = sceneGraph->getWorldPosition(entity);
    }
    const std::size_t need = 2 * data.maxPoints;
    // A second trail for the same entity replaces the first, and with it its
    // reservation.
    remove(entity);
    m_store.add(entity, std::move(data));
    reserve(need);
}

void TrailsComponentProcessor::remove(grelt::Entity entity) {
    const Data* data = m_store.find(entity);
    if (data == nullptr) {
        return;
    }
    // The min keeps the unsigned count from wrapping below zero. Array and buffer keep their size,
    // so a later add can reuse the room.
    m_reserved -= std::min(m_reserved, 2 * data->maxPoints);
    m_store.remove(entity);
}

void TrailsComponentProcessor::reserve(std::size_t vertices) {
    m_reserved += vertices;
    const std::size_t capacity = getVertexCapacity();
    if (m_reserved > capacity) {
        // Growing by at least half saves a reallocation for each new trail: with room for 100
        // vertices and 110 reserved, the array gets max(110, 154) = 154.
        const std::size_t grown = std::max(m_reserved, capacity + capacity / 2 + 4);
        m_vertices.resize(grown * kFloatsPerVertex, 0.0f);
    }
    if (m_reserved <= m_bufferCapacity) {
        return;
    }
    grelt::IRenderBackend* backend = m_render.getBackend();
    if (backend == nullptr) {
        return;
    }
    // The buffer is replaced by one of exactly m_reserved vertices. The array had to be enlarged
    // first, because the creation reads that many vertices from it.
    if (m_buffer != grelt::kInvalidHandle) {
        backend->destroyVertexBuffer(m_buffer);
    }
    m_buffer = backend->createDynamicVertexBuffer(grelt::vertexFormatP3Tx2C4(), static_cast<std::uint32_t>(m_reserved),
                                                  m_vertices.data());
    m_bufferCapacity = m_buffer != grelt::kInvalidHandle ? m_reserved : 0;
}

void TrailsComponentProcessor::update(float /*frameTime*/) {
    grelt::SceneGraphComponentProcessor* sceneGraph = sceneGraphOf(m_world);
    if (sceneGraph == nullptr) {
        return;
    }
    for (Data& trail : m_store.records()) {
        if (!trail.enabled) {
            continue;
        }
        const glm::vec3 position = sceneGraph->getWorldPosition(trail.entity);
        // The newest point slides along with the entity until it is far enough from lastEmitted;
        // then it stays and a new one follows. With emitNextAtDist 10 and steps of 4 along a line
        // from 0, nothing is stored at 4 and 8, 12 starts the trail, 16 and 20 move that point,
        // and 24 adds another, leaving 20 and 24.
        if (glm::distance(trail.lastEmitted, position) >= trail.emitNextAtDist) {
            trail.points.push_back(position);
            trail.lastEmitted = position;
        } else if (trail.points.empty()) {
            continue;
        } else {
            trail.points.back() = position;
        }
        // One pass adds at most one point, so dropping the single oldest is enough; with maxPoints
        // 0 the new point goes again at once.
        if (trail.points.size() > trail.maxPoints) {
            trail.points.pop_front();
        }
    }
}

void TrailsComponentProcessor::draw(grelt::RenderQueue& queue) {
    const std::shared_ptr<grelt::Camera> camera = m_world.getCamera();
    grelt::IRenderBackend* backend = m_render.getBackend();
    if (camera == nullptr || backend == nullptr || m_buffer == grelt::kInvalidHandle) {
        return;
    }
    const glm::vec3 eye = camera->getPosition();
    std::size_t offset = 0;
    for (Data& trail : m_store.records()) {
        const std::size_t n = trail.points.size();
        // Two points would give only one pair of vertices, and a strip needs three vertices for a
        // triangle.
        if (!trail.enabled || n < 3) {
            continue;
        }
        const std::size_t count = 2 * (n - 1);
        // Never beyond what was reserved (a trail holds at most maxPoints).
        if (offset + count > m_bufferCapacity) {
            break;
        }
        float* out = m_vertices.data() + offset * kFloatsPerVertex;
        // Runs from the newest point to the oldest, which gets no vertices of its own and only
        // gives the last segment its direction: 4 points make 6 vertices.
        for (std::size_t i = n - 1; i >= 1; --i) {
            const glm::vec3& q = trail.points[i];
            const glm::vec3& r = trail.points[i - 1];
            // The side is at right angles to both the segment and the line of sight, which turns
            // the ribbon's flat face to the camera.
            const glm::vec3 side = glm::cross(r - q, eye - q);
            const float sideLength = glm::length(side);
            // Seen exactly along the segment the ribbon has no width to show.
            const glm::vec3 unit = sideLength > 0.0f ? side / sideLength : glm::vec3(0.0f);
            // For n = 4, t runs 0.75, 0.5, 0.25, so a start width of 2 and an end width of 0 give
            // 1.5, 1 and 0.5. Each is laid off on both sides of the point, making the ribbon twice
            // that wide.
            const float t = static_cast<float>(i) / static_cast<float>(n);
            const float width = trail.startWidth * t + trail.endWidth * (1.0f - t);
            const glm::vec4 colour = trail.startColor * t + trail.endColor * (1.0f - t);
            putVertex(out, q + unit * width, 1.0f, colour);
            putVertex(out + kFloatsPerVertex, q - unit * width, 0.0f, colour);
            out += 2 * kFloatsPerVertex;
        }
        grelt::RenderOperation op;
        // The operation points at the trail's own pass, so the record must stay in place while the
        // operation is in use.
        op.pass = &trail.pass;
        op.type = grelt::PrimitiveType::TRIANGLE_STRIP;
        op.vertexBuffer = m_buffer;
        op.startVertex = static_cast<std::uint32_t>(offset);
        op.count = static_cast<std::uint32_t>(count);
        queue.addTransparent(op);
        offset += count;
    }
    // One upload covers all the strips packed above; it has to happen before the queued operations
    // are drawn.
    if (offset > 0) {
        backend->updateVertexBuffer(m_buffer, 0, static_cast<std::uint32_t>(offset), m_vertices.data());
    }
}

void TrailsComponentLoader::loadComponent(const Json::Value& data, grelt::Entity entity, grelt::World& world) {
    auto* processor = world.findProcessor<TrailsComponentProcessor>();
    if (processor == nullptr) {
        return;
    }
    if (!data.isObject()) {
        reportLoaderProblem("trails", "the component is not an object; left out");
        return;
    }
    TrailsCreationParams params;
    // A missing key quietly keeps the default; a wrong value is reported and keeps it too. The
    // colour is written only after all four parts are checked, so it is never half replaced.
    const auto readColour = [&data](const char* key, glm::vec4& colour) {
        const Json::Value& value = data[key];
        if (value.isNull()) {
            return;
        }
        if (!value.isArray() || value.size() != 4 ||
            !std::all_of(value.begin(), value.end(), [](const Json::Value& c) { return c.isNumeric(); })) {
            reportLoaderProblem("trails", std::string("\"") + key + "\" is not an array of 4 numbers; ignored");
            return;
        }
        for (Json::ArrayIndex i = 0; i < 4; ++i) {
            colour[static_cast<glm::length_t>(i)] = value[i].asFloat();
        }
    };
    const auto readNumber = [&data](const char* key, float& number) {
        const Json::Value& value = data[key];
        if (value.isNumeric()) {
            number = value.asFloat();
        } else if (!value.isNull()) {
            reportLoaderProblem("trails", std::string("\"") + key + "\" is not a number; ignored");
        }
    };
    readColour("startColor", params.startColor);
    readColour("endColor", params.endColor);
    readNumber("startWidth", params.startWidth);
    readNumber("endWidth", params.endWidth);
    readNumber("emitNextAtDist", params.emitNextAtDist);
    const Json::Value& points = data["pointsCount"];
    if (points.isUInt()) {
        // The limit keeps the cast from turning negative: 3000000000 becomes 2147483647, which add
        // then cuts to kMaxPointsCount.
        params.pointsCount = static_cast<std::int32_t>(std::min<Json::UInt>(points.asUInt(), 0x7fffffffu));
    } else if (!points.isNull()) {
        reportLoaderProblem("trails", "\"pointsCount\" is not a whole number of 0 or more; ignored");
    }
    const Json::Value& texture = data["texture"];
    if (texture.isString()) {
        params.texturePath = texture.asString();
    } else if (!texture.isNull()) {
        reportLoaderProblem("trails", "\"texture\" is not a text; ignored");
    }
    processor->add(entity, params);
}

} // namespace zorva

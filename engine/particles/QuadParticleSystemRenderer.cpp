/*
 * Expands each particle of a group into a four-vertex quad on the CPU, uploads the vertices and
 * draws them with shared quad indices. A render call first checks that it can draw, lets
 * buildQuads fill the group's MyRenderBuffer, then uploads and draws batch by batch. Vertices stay
 * in the group's own space: the camera is brought into that space to orient the quads, and the
 * model matrix is applied at draw time. The render context must therefore be set before render.
 */
#include "engine/particles/QuadParticleSystemRenderer.h"

#include <algorithm>
#include <cmath>

#include <glm/geometric.hpp>
#include <glm/matrix.hpp>

#include "SPK/Group.h"
#include "engine/particles/ParticleQuadIndexBuffer.h"
#include "engine/render/RenderManager.h"
#include "engine/render/RenderOperation.h"
#include "engine/render/VertexFormat.h"
#include "engine/resources/ResourceManager.h"
#include "engine/resources/TextureHolder.h"

namespace grelt {

namespace {

// Counted in floats, not bytes: vertex k of a quad starts at out + 9 * k, and the next quad 36
// floats further on.
constexpr std::size_t kStride = MyRenderBuffer::kFloatsPerVertex;

inline void putPosition(float* v, const SPK::Vector3D& p) {
    v[0] = p.x;
    v[1] = p.y;
    v[2] = p.z;
}

inline void putTexcoord(float* v, float u, float t) {
    v[MyRenderBuffer::kTexcoordOffset] = u;
    v[MyRenderBuffer::kTexcoordOffset + 1] = t;
}

} // namespace

MyRenderBuffer::MyRenderBuffer(RenderManager& render, std::size_t capacity) : render_(&render), capacity_(capacity) {}

MyRenderBuffer::~MyRenderBuffer() {
    if (vertexBuffer_ != kInvalidHandle) {
        if (IRenderBackend* backend = render_->getBackend()) {
            backend->destroyVertexBuffer(vertexBuffer_);
        }
    }
}

// Growth at least doubles, starts at 64 quads and stops at the capacity, so a slowly filling group
// reallocates rarely. With capacity 1000 and 64 quads allocated, asking for 65 gives min(1000,
// max(65, 128, 64)) = 128. The resize can move the array, so take vertices() only after this call.
void MyRenderBuffer::ensureQuads(std::size_t quads) {
    quads = std::min(quads, capacity_);
    if (quads <= allocatedQuads_) {
        return;
    }
    const std::size_t grown = std::min(capacity_, std::max({quads, allocatedQuads_ * 2, std::size_t{64}}));
    vertices_.resize(grown * 4 * kStride, 0.0f);
    allocatedQuads_ = grown;
    if (IRenderBackend* backend = render_->getBackend()) {
        // The old contents are not carried over, because render uploads from vertex 0 after every
        // build.
        if (vertexBuffer_ != kInvalidHandle) {
            backend->destroyVertexBuffer(vertexBuffer_);
        }
        vertexBuffer_ =
            backend->createDynamicVertexBuffer(vertexFormatP3Tx2C4(), static_cast<std::uint32_t>(grown * 4), nullptr);
    }
}

QuadParticleSystemRenderer::QuadParticleSystemRenderer(RenderManager& render, float scaleX, float scaleY)
    : ParticleSystemRenderer(render), SPK::QuadRenderBehavior(scaleX, scaleY) {}

// The copy takes the pass and the current context pointers with it, so a clone needs its own
// render context before it draws.
SPK::Ref<SPK::Renderer> QuadParticleSystemRenderer::clone() const {
    return std::make_shared<QuadParticleSystemRenderer>(*this);
}

std::unique_ptr<SPK::RenderBuffer> QuadParticleSystemRenderer::attachRenderBuffer(const SPK::Group& group) const {
    auto buffer = std::make_unique<MyRenderBuffer>(*render_, group.getCapacity());
    // Only a head start: no context may be set yet, and render reserves again for the quads it
    // draws.
    if (indices_ != nullptr) {
        indices_->reserve(group.getCapacity());
    }
    return buffer;
}

std::size_t QuadParticleSystemRenderer::buildQuads(const SPK::Group& group, MyRenderBuffer& buffer,
                                                   const glm::mat4& view, const glm::mat4& model) {
    buffer.positionCursor = 0;
    buffer.colorCursor = 0;
    buffer.texcoordCursor = 0;
    // ensureQuads silently stops at the capacity, so the count needs the same limit or the loop
    // would write past the vertex array.
    const std::size_t count = std::min(group.getNbParticles(), buffer.getCapacity());
    if (count == 0) {
        return 0;
    }
    buffer.ensureQuads(count);

    const bool atlas = group.isEnabled(SPK::PARAM_TEXTURE_INDEX);
    const bool rotated = group.isEnabled(SPK::PARAM_ANGLE);
    const bool scaled = group.isEnabled(SPK::PARAM_SCALE);
    // An enabled texture index wins over the texturing mode. When neither applies, the texture
    // coordinates in the buffer are left as they are.
    const bool fixedTexcoords = !atlas && getTexturingMode() == SPK::TEXTURE_MODE_2D;

    // The inverse maps camera space to group space: minus column 2 is the viewing direction,
    // column 1 the up axis and column 3 the camera position. With an identity view and a model
    // moved to z = -5, the camera sits at z = 5 in group space, looking along -z. The model matrix
    // must be invertible.
    const glm::mat4 inverse = glm::inverse(view * model);
    setCameraFrame(-SPK::Vector3D(inverse[2]), SPK::Vector3D(inverse[1]), SPK::Vector3D(inverse[3]));
    const bool global = isGlobalOrientation();
    // A global orientation is the same for the whole group, so it is computed once here; otherwise
    // the loop computes one for each particle.
    if (global) {
        computeGlobalOrientation3D(group);
    }

    const auto& positions = group.getPositions();
    const auto& colors = group.getColors();
    const auto& scales = group.getParamValues(SPK::PARAM_SCALE);
    const auto& angles = group.getParamValues(SPK::PARAM_ANGLE);
    const auto& textureIndices = group.getParamValues(SPK::PARAM_TEXTURE_INDEX);
    const float scaleX = getScaleX();
    const float scaleY = getScaleY();

    float* out = buffer.vertices();
    for (std::size_t i = 0; i < count; ++i, out += 4 * kStride) {
        if (!global) {
            computeSingleOrientation3D(group, i);
        }
        // These are copies because the turn and scaling below change them, while a global
        // orientation must stay intact for the next particle.
        SPK::Vector3D side = currentSide();
        SPK::Vector3D up = currentUp();
        // Turns the quad in its own plane. The new side waits in a temporary because up still
        // needs the old one. At a quarter turn (c = 0, s = 1) side becomes the old up, and up
        // becomes minus the old side.
        if (rotated) {
            const float c = std::cos(angles[i]);
            const float s = std::sin(angles[i]);
            const SPK::Vector3D turnedSide = side * c + up * s;
            up = up * c - side * s;
            side = turnedSide;
        }
        const float size = scaled ? scales[i] : 1.0f;
        // Scaling comes after the turn so that it stretches along the quad's own axes; done
        // before, unequal scales would skew a rotated quad. Both vectors are half extents, since
        // the corners lie at plus and minus each.
        side *= scaleX * size;
        up *= scaleY * size;

        const SPK::Vector3D& p = positions[i];
        // Corners run round the quad from +side +up. The texture coordinates below follow the same
        // order, so the first corner gets the largest u and the smallest v.
        putPosition(out, p + side + up);
        putPosition(out + kStride, p - side + up);
        putPosition(out + 2 * kStride, p - side - up);
        putPosition(out + 3 * kStride, p + side - up);

        const SPK::Color& color = colors[i];
        const float rgba[4] = {color.r / 255.0f, color.g / 255.0f, color.b / 255.0f, color.a / 255.0f};
        for (int v = 0; v < 4; ++v) {
            std::copy(rgba, rgba + 4, out + v * kStride + MyRenderBuffer::kColorOffset);
        }

        if (atlas) {
            const SPK::AtlasCell cell = computeAtlasCell(textureIndices[i]);
            putTexcoord(out, cell.uMax, cell.vMin);
            putTexcoord(out + kStride, cell.uMin, cell.vMin);
            putTexcoord(out + 2 * kStride, cell.uMin, cell.vMax);
            putTexcoord(out + 3 * kStride, cell.uMax, cell.vMax);
        } else if (fixedTexcoords) {
            putTexcoord(out, 1.0f, 0.0f);
            putTexcoord(out + kStride, 0.0f, 0.0f);
            putTexcoord(out + 2 * kStride, 0.0f, 1.0f);
            putTexcoord(out + 3 * kStride, 1.0f, 1.0f);
        }
    }
    buffer.positionCursor = buffer.colorCursor = buffer.texcoordCursor = 4 * count;
    return count;
}

void QuadParticleSystemRenderer::render(const SPK::Group& group, const SPK::DataSet*,
                                        SPK::RenderBuffer* renderBuffer) {
    if (!isActive()) {
        return;
    }
    auto* buffer = dynamic_cast<MyRenderBuffer*>(renderBuffer);
    if (buffer == nullptr) {
        return;
    }
    // Cleared ahead of the later early returns, so a skipped draw does not leave the previous
    // frame's counts behind.
    buffer->positionCursor = buffer->colorCursor = buffer->texcoordCursor = 0;
    // Taken from the kit option on each render, so a depth-write value set directly on the pass
    // does not last.
    pass_.setDepthWrite(isRenderingOptionEnabled(SPK::RENDERING_OPTION_DEPTH_WRITE));
    if (getTexturingMode() == SPK::TEXTURE_MODE_3D || view_ == nullptr || model_ == nullptr || indices_ == nullptr) {
        return;
    }
    const std::size_t quads = buildQuads(group, *buffer, *view_, *model_);
    IRenderBackend* backend = render_->getBackend();
    if (quads == 0 || backend == nullptr || buffer->getVertexBuffer() == kInvalidHandle) {
        return;
    }
    backend->updateVertexBuffer(buffer->getVertexBuffer(), 0, static_cast<std::uint32_t>(4 * quads),
                                buffer->vertices());
    indices_->reserve(quads);
    // The limit is the smaller of what the index buffer holds and what 16-bit indices can reach; a
    // batch of 0 is ruled out before splitting.
    const std::size_t batch = std::min(indices_->getCapacity(), ParticleQuadIndexBuffer::kMaxQuads);
    if (indices_->getHandle() == kInvalidHandle || batch == 0) {
        return;
    }
    RenderOperation op;
    op.worldTransform = *model_;
    op.pass = &pass_;
    op.type = PrimitiveType::TRIANGLES;
    op.vertexBuffer = buffer->getVertexBuffer();
    op.indexBuffer = indices_->getHandle();
    // Each batch reuses the indices from the start and moves the vertex base instead. If the batch
    // size were 1000, 2500 quads would take three draws, the last with startVertex 8000 and 3000
    // indices.
    forEachQuadBatch(
        quads,
        [&](std::size_t first, std::size_t count) {
            op.startVertex = static_cast<std::uint32_t>(4 * first);
            op.count = static_cast<std::uint32_t>(6 * count);
            render_->drawRenderOperation(op);
        },
        batch);
}

void QuadParticleSystemRenderer::computeAABB(SPK::Vector3D& aabbMin, SPK::Vector3D& aabbMax,
                                             const SPK::Group& group, const SPK::DataSet*) const {
    // This is the quad's half diagonal, so the box holds at any rotation: radius 1 with scales 3
    // and 4 gives 5.
    const float d = group.getGraphicalRadius() * std::sqrt(getScaleX() * getScaleX() + getScaleY() * getScaleY());
    const auto& positions = group.getPositions();
    // An empty group leaves both outputs untouched, so the caller's values stand.
    if (positions.empty()) {
        return;
    }
    const bool scaled = group.isEnabled(SPK::PARAM_SCALE);
    const auto& scales = group.getParamValues(SPK::PARAM_SCALE);
    aabbMin = SPK::Vector3D(INFINITY);
    aabbMax = SPK::Vector3D(-INFINITY);
    for (std::size_t i = 0; i < positions.size(); ++i) {
        // With per-particle scales each particle widens the box by its own reach, made positive in
        // case the scale is negative. Without them the loop bounds only the centres, and d is
        // added once at the end.
        const float reach = scaled ? std::abs(d * scales[i]) : 0.0f;
        aabbMin = glm::min(aabbMin, positions[i] - SPK::Vector3D(reach));
        aabbMax = glm::max(aabbMax, positions[i] + SPK::Vector3D(reach));
    }
    if (!scaled) {
        aabbMin -= SPK::Vector3D(d);
        aabbMax += SPK::Vector3D(d);
    }
}

SPK::Ref<QuadParticleSystemRenderer> createQuadParticleSystemRenderer(RenderManager& render,
                                                                      ResourceManager& resources,
                                                                      const glm::vec2& scale, Id texture,
                                                                      bool depthTest) {
    // The cast is unchecked, so the id has to name a texture resource.
    const auto* loaded = static_cast<const Texture*>(resources.getResource(texture));
    if (loaded == nullptr) {
        return nullptr;
    }
    auto renderer = QuadParticleSystemRenderer::create(render, scale.x, scale.y);
    renderer->setDiffuseMap(loaded->handle);
    renderer->setTexturingMode(SPK::TEXTURE_MODE_2D);
    renderer->getPass().setDepthTest(depthTest);
    return renderer;
}

} // namespace grelt

#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include <glm/vec2.hpp>

#include "SPK/Oriented3DRenderBehavior.h"
#include "SPK/QuadRenderBehavior.h"
#include "SPK/RenderBuffer.h"
#include "engine/core/Id.h"
#include "engine/particles/ParticleSystemRenderer.h"

namespace grelt {

class ResourceManager;

// Drawing data of one group: four vertices per particle (position, texture
// coordinate, colour: 9 floats) and the dynamic vertex buffer they are
// uploaded to. Both grow with the particles the group actually shows, up to
// its capacity, so a large capacity costs nothing until it is used.
class MyRenderBuffer final : public SPK::RenderBuffer {
public:
    static constexpr std::size_t kFloatsPerVertex = 9;
    static constexpr std::size_t kTexcoordOffset = 3;
    static constexpr std::size_t kColorOffset = 5;

    MyRenderBuffer(RenderManager& render, std::size_t capacity);
    ~MyRenderBuffer() override;

    // Makes room for `quads` quads (at most the capacity).
    void ensureQuads(std::size_t quads);

    std::size_t getCapacity() const { return capacity_; }
    // Quads the vertex data and vertex buffer hold now.
    std::size_t getAllocatedQuads() const { return allocatedQuads_; }
    VertexBufferHandle getVertexBuffer() const { return vertexBuffer_; }
    float* vertices() { return vertices_.data(); }
    const float* vertices() const { return vertices_.data(); }

    // Write cursors, counted in vertices.
    std::size_t positionCursor = 0;
    std::size_t colorCursor = 0;
    std::size_t texcoordCursor = 0;

private:
    RenderManager* render_;
    std::size_t capacity_;
    std::size_t allocatedQuads_ = 0;
    std::vector<float> vertices_;
    VertexBufferHandle vertexBuffer_ = kInvalidHandle;
};

// Draws every particle as a textured quad facing as the orientation settings
// say, sized by the group's graphical radius, the quad scale and the
// particle's scale parameter, rotated by its angle parameter and cut from a
// texture atlas by its texture-index parameter.
//
// A group is drawn with one vertex upload and one indexed draw per
// ParticleQuadIndexBuffer::kMaxQuads quads; larger groups are split into
// batches whose vertices are rebased, since 16-bit indices cannot reach
// further.
class QuadParticleSystemRenderer : public ParticleSystemRenderer,
                                   public SPK::QuadRenderBehavior,
                                   public SPK::Oriented3DRenderBehavior {
public:
    QuadParticleSystemRenderer(RenderManager& render, float scaleX = 1.0f, float scaleY = 1.0f);
    static SPK::Ref<QuadParticleSystemRenderer> create(RenderManager& render, float scaleX = 1.0f,
                                                       float scaleY = 1.0f) {
        return std::make_shared<QuadParticleSystemRenderer>(render, scaleX, scaleY);
    }
    QuadParticleSystemRenderer(const QuadParticleSystemRenderer&) = default;

    SPK::Ref<SPK::Renderer> clone() const override;
    std::unique_ptr<SPK::RenderBuffer> attachRenderBuffer(const SPK::Group& group) const override;
    void render(const SPK::Group& group, const SPK::DataSet* dataSet, SPK::RenderBuffer* renderBuffer) override;
    void computeAABB(SPK::Vector3D& aabbMin, SPK::Vector3D& aabbMax, const SPK::Group& group,
                     const SPK::DataSet* dataSet) const override;

    // Fills the buffer's vertices for the group's particles as seen through
    // the view and model matrices; returns the number of quads written.
    std::size_t buildQuads(const SPK::Group& group, MyRenderBuffer& buffer, const glm::mat4& view,
                           const glm::mat4& model);
};

// A quad renderer with the texture of a loaded ".texture" resource and
// texturing on; none when the texture is not loaded.
SPK::Ref<QuadParticleSystemRenderer> createQuadParticleSystemRenderer(RenderManager& render,
                                                                      ResourceManager& resources,
                                                                      const glm::vec2& scale, Id texture,
                                                                      bool depthTest);

} // namespace grelt

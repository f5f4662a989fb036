#pragma once

#include <cstddef>
#include <cstdint>

#include "engine/render/IRenderBackend.h"

namespace grelt {

class RenderManager;

// One 16-bit index buffer shared by every particle quad renderer: quad j is
// drawn with the indices 4j, 4j+1, 4j+2, 4j, 4j+2, 4j+3. Renderers draw
// groups larger than kMaxQuads in batches, rebasing each batch's vertices,
// so the buffer never needs to address more than kMaxQuads quads.
class ParticleQuadIndexBuffer {
public:
    static constexpr std::size_t kMinQuads = 64;
    // Six 16-bit indices per quad: 65535 / 6.
    static constexpr std::size_t kMaxQuads = 10922;

    explicit ParticleQuadIndexBuffer(RenderManager& render) : render_(&render) {}
    ~ParticleQuadIndexBuffer();
    ParticleQuadIndexBuffer(const ParticleQuadIndexBuffer&) = delete;
    ParticleQuadIndexBuffer& operator=(const ParticleQuadIndexBuffer&) = delete;

    // Grows the buffer to at least min(quads, kMaxQuads) quads (and never
    // below kMinQuads); it never shrinks. Nothing without a back end.
    void reserve(std::size_t quads);
    // Destroys the buffer through the back end; the capacity drops to 0.
    void release();

    IndexBufferHandle getHandle() const { return handle_; }
    std::size_t getCapacity() const { return capacity_; }

    // The six indices of quads [0, quads), as uploaded.
    static void fillIndices(std::uint16_t* out, std::size_t quads);

private:
    RenderManager* render_;
    IndexBufferHandle handle_ = kInvalidHandle;
    std::size_t capacity_ = 0;
};

} // namespace grelt

/*
 * Keeps one index buffer big enough for the quads asked for, and replaces it with a larger one
 * when needed. The indices follow a fixed pattern, so growing means building them anew rather than
 * copying. Handle and capacity change together: no valid handle means capacity 0.
 */
#include "engine/particles/ParticleQuadIndexBuffer.h"

#include <algorithm>
#include <vector>

#include "engine/render/RenderManager.h"

namespace grelt {

ParticleQuadIndexBuffer::~ParticleQuadIndexBuffer() { release(); }

void ParticleQuadIndexBuffer::fillIndices(std::uint16_t* out, std::size_t quads) {
    for (std::size_t j = 0; j < quads; ++j) {
        // The largest quad, 10921, has base 43684 and last index 43687, which still fits 16 bits.
        const auto base = static_cast<std::uint16_t>(4 * j);
        std::uint16_t* q = out + 6 * j;
        q[0] = base;
        q[1] = static_cast<std::uint16_t>(base + 1);
        q[2] = static_cast<std::uint16_t>(base + 2);
        q[3] = base;
        q[4] = static_cast<std::uint16_t>(base + 2);
        q[5] = static_cast<std::uint16_t>(base + 3);
    }
}

void ParticleQuadIndexBuffer::reserve(std::size_t quads) {
    // 10 quads become 64 and 20000 become 10922.
    const std::size_t wanted = std::clamp(quads, kMinQuads, kMaxQuads);
    if (capacity_ >= wanted) {
        return;
    }
    IRenderBackend* backend = render_->getBackend();
    if (backend == nullptr) {
        return;
    }
    if (handle_ != kInvalidHandle) {
        backend->destroyIndexBuffer(handle_);
        handle_ = kInvalidHandle;
        capacity_ = 0;
    }
    std::vector<std::uint16_t> indices(6 * wanted);
    fillIndices(indices.data(), wanted);
    handle_ = backend->createIndexBuffer(static_cast<std::uint32_t>(indices.size()), indices.data(), false);
    // A failed creation leaves capacity 0, so the next reserve() tries again.
    capacity_ = handle_ != kInvalidHandle ? wanted : 0;
}

void ParticleQuadIndexBuffer::release() {
    if (handle_ != kInvalidHandle) {
        if (IRenderBackend* backend = render_->getBackend()) {
            backend->destroyIndexBuffer(handle_);
        }
    }
    handle_ = kInvalidHandle;
    capacity_ = 0;
}

} // namespace grelt

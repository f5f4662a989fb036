#pragma once
// Texture sampling for fragment functions, and mip generation.
#include "Metal/MTLLibrary.h"
#include "Metal/MTLSampler.h"
#include "Metal/MTLTexture.h"

namespace MTL::detail {

struct FragmentBindings {
    BufferView buffers[kMaxBufferBindings];
    const Texture* textures[kMaxTextureSlots] = {};
    const SamplerState* samplers[kMaxTextureSlots] = {};
};

// Samples four lanes of a 2x2 quad; the level of detail is shared by the
// quad and comes from the lane differences.
void sampleQuad(const Texture& texture, const SamplerDescriptor& sampler, QuadFloat u, QuadFloat v,
                QuadFloat rgba[4]);

} // namespace MTL::detail

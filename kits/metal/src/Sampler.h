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
    // Textures whose texels are all the same (a solid colour): any filter
    // gives that texel, so sampling them is a copy.
    bool uniform[kMaxTextureSlots] = {};
    std::uint32_t uniformTexel[kMaxTextureSlots] = {};
};

// Samples the lanes of every quad that has a bit in mask (four bits per
// quad); each quad's level of detail comes from its lane differences. Lanes
// of empty quads are left as they are or read 0: callers clear them first.
void sampleLanes(const Texture& texture, const SamplerDescriptor& sampler, const LaneFloat& u, const LaneFloat& v,
                 std::uint32_t mask, LaneFloat rgba[4]);

// Whether the sampler's batches and the rasteriser's tinted rows use AVX2
// (the processor has it, MTL_NO_AVX2 is not set, and tests have not asked
// for the 128-bit path).
bool samplerUsesAvx2();

// Lets tests compare the 256-bit trilinear path with the 128-bit one; on
// by default where the processor has AVX2.
void setSamplerVectorWidth(bool wide);

} // namespace MTL::detail

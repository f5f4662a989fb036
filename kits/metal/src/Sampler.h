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
// of empty quads are left as they are.
void sampleLanes(const Texture& texture, const SamplerDescriptor& sampler, const LaneFloat& u, const LaneFloat& v,
                 std::uint32_t mask, LaneFloat rgba[4]);

// Bilinear filtering of eight lanes on one level (normalised coordinates;
// a repeating axis of a power-of-two size), each lane exactly as
// sampleLanes filters it there: rgba[c][lane] in 0..1, channels in RGBA
// order whatever the texture's byte order.
void bilinearLanes8(const Texture& texture, const SamplerDescriptor& sampler, int level, const float u[8],
                    const float v[8], float rgba[4][8]);

// Lets tests compare the 256-bit trilinear path with the 128-bit one; on
// by default where the processor has AVX2.
void setSamplerVectorWidth(bool wide);

} // namespace MTL::detail

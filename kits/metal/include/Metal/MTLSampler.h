/*
 * Sampling settings are filled in as a descriptor and copied into a sampler state, which offers
 * only const access, so later descriptor edits do not reach it.
 */
#pragma once
#include "Metal/MTLTypes.h"

#include <cfloat>

namespace MTL {

struct SamplerDescriptor {
    SamplerMinMagFilter minFilter = SamplerMinMagFilter::Nearest;
    SamplerMinMagFilter magFilter = SamplerMinMagFilter::Nearest;
    // NotMipmapped reads level 0 alone, however many levels the texture has.
    SamplerMipFilter mipFilter = SamplerMipFilter::NotMipmapped;
    SamplerAddressMode sAddressMode = SamplerAddressMode::ClampToEdge;
    SamplerAddressMode tAddressMode = SamplerAddressMode::ClampToEdge;
    SamplerAddressMode rAddressMode = SamplerAddressMode::ClampToEdge;
    float lodMinClamp = 0.0f;
    // FLT_MAX sets no upper limit on the level chosen.
    float lodMaxClamp = FLT_MAX;
    // Accepted; sampling falls back to trilinear filtering.
    UInteger maxAnisotropy = 1;
    bool normalizedCoordinates = true;
};

class SamplerState {
public:
    explicit SamplerState(const SamplerDescriptor& d) : m_descriptor(d) {}
    const SamplerDescriptor& descriptor() const { return m_descriptor; }

private:
    SamplerDescriptor m_descriptor;
};

using SamplerStatePtr = std::shared_ptr<SamplerState>;

} // namespace MTL

// The pass every rasteriser benchmark draws into: colour and depth cleared.
#pragma once

#include "Metal/Metal.h"

namespace bench_metal {

inline MTL::RenderPassDescriptor clearingPass(const MTL::TexturePtr& colour, const MTL::TexturePtr& depth) {
    MTL::RenderPassDescriptor pass;
    pass.colorAttachments[0].texture = colour;
    pass.colorAttachments[0].loadAction = MTL::LoadAction::Clear;
    pass.depthAttachment.texture = depth;
    pass.depthAttachment.loadAction = MTL::LoadAction::Clear;
    return pass;
}

} // namespace bench_metal

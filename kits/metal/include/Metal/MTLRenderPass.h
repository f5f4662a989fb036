/*
 * Plain settings for one render pass: which texture level to draw into, how its contents start,
 * and whether they are kept afterwards.
 */
#pragma once
#include "Metal/MTLTexture.h"

namespace MTL {

struct RenderPassColorAttachmentDescriptor {
    TexturePtr texture;
    UInteger level = 0;
    LoadAction loadAction = LoadAction::DontCare;
    StoreAction storeAction = StoreAction::Store;
    ClearColor clearColor{0.0, 0.0, 0.0, 1.0};
};

struct RenderPassDepthAttachmentDescriptor {
    TexturePtr texture;
    UInteger level = 0;
    LoadAction loadAction = LoadAction::DontCare;
    // Unlike colour, depth is not kept by default; a later pass that loads it needs Store here.
    StoreAction storeAction = StoreAction::DontCare;
    double clearDepth = 1.0;
};

// One colour attachment is supported; the array keeps the platform's shape.
struct RenderPassDescriptor {
    RenderPassColorAttachmentDescriptor colorAttachments[1];
    RenderPassDepthAttachmentDescriptor depthAttachment;
};

using RenderPassDescriptorPtr = std::shared_ptr<RenderPassDescriptor>;

} // namespace MTL

/*
 * Gathers vertex layout, shader functions, blending and attachment formats in a descriptor that a
 * caller fills; the state object keeps its own copy, so later edits to the descriptor leave
 * existing pipelines unchanged.
 */
#pragma once
#include "Metal/MTLLibrary.h"

namespace MTL {

struct VertexAttributeDescriptor {
    VertexFormat format = VertexFormat::Invalid;
    UInteger offset = 0;
    // Picks the entry of layouts that gives the stride: with offset 12 and stride 20, vertex 2 is
    // read 2 * 20 + 12 = 52 bytes into the bound data.
    UInteger bufferIndex = 0;
};

struct VertexBufferLayoutDescriptor {
    UInteger stride = 0;
    VertexStepFunction stepFunction = VertexStepFunction::PerVertex;
    UInteger stepRate = 1;
};

struct VertexDescriptor {
    VertexAttributeDescriptor attributes[kMaxVertexAttributes];
    VertexBufferLayoutDescriptor layouts[kMaxBufferBindings];
    void reset() { *this = VertexDescriptor{}; }
};

struct RenderPipelineColorAttachmentDescriptor {
    PixelFormat pixelFormat = PixelFormat::Invalid;
    bool blendingEnabled = false;
    // These defaults give source * 1 + destination * 0, so enabling blending alone still just
    // overwrites the target.
    BlendFactor sourceRGBBlendFactor = BlendFactor::One;
    BlendFactor destinationRGBBlendFactor = BlendFactor::Zero;
    BlendFactor sourceAlphaBlendFactor = BlendFactor::One;
    BlendFactor destinationAlphaBlendFactor = BlendFactor::Zero;
    BlendOperation rgbBlendOperation = BlendOperation::Add;
    BlendOperation alphaBlendOperation = BlendOperation::Add;
};

struct RenderPipelineDescriptor {
    FunctionPtr vertexFunction;
    FunctionPtr fragmentFunction;
    VertexDescriptor vertexDescriptor;
    RenderPipelineColorAttachmentDescriptor colorAttachments[1];
    PixelFormat depthAttachmentPixelFormat = PixelFormat::Invalid;
    UInteger sampleCount = 1;
    void reset() { *this = RenderPipelineDescriptor{}; }
};

class RenderPipelineState {
public:
    explicit RenderPipelineState(const RenderPipelineDescriptor& d) : m_descriptor(d) {}
    const RenderPipelineDescriptor& descriptor() const { return m_descriptor; }

private:
    RenderPipelineDescriptor m_descriptor;
};

using RenderPipelineStatePtr = std::shared_ptr<RenderPipelineState>;

} // namespace MTL

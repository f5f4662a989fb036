#pragma once
#include "Metal/MTLBuffer.h"
#include "Metal/MTLDepthStencil.h"
#include "Metal/MTLRenderPipeline.h"
#include "Metal/MTLSampler.h"
#include "Metal/MTLTexture.h"

namespace MTL {

class CommandBuffer;

namespace detail {
struct DrawState;
struct RenderPass;
}

// Records draws. Set-bytes data is copied when the call is made; buffers are
// read when the command buffer executes.
class RenderCommandEncoder {
public:
    static constexpr UInteger kMaxInlineBytes = 4096;
    // Vertices or indices of one draw; larger draws are refused rather than
    // letting the executor try to allocate for them.
    static constexpr UInteger kMaxDrawCount = UInteger(1) << 26;

    RenderCommandEncoder(std::shared_ptr<CommandBuffer> owner, detail::RenderPass* pass);
    ~RenderCommandEncoder();

    void setViewport(const Viewport& viewport);
    void setScissorRect(const ScissorRect& rect);
    void setFrontFacingWinding(Winding winding);
    void setCullMode(CullMode mode);
    void setDepthStencilState(const DepthStencilStatePtr& state);
    void setRenderPipelineState(const RenderPipelineStatePtr& state);

    void setVertexBuffer(const BufferPtr& buffer, UInteger offset, UInteger index);
    void setVertexBufferOffset(UInteger offset, UInteger index);
    // At most kMaxInlineBytes; larger blocks are refused with a validation error.
    void setVertexBytes(const void* bytes, UInteger length, UInteger index);
    void setFragmentBuffer(const BufferPtr& buffer, UInteger offset, UInteger index);
    void setFragmentBytes(const void* bytes, UInteger length, UInteger index);
    void setFragmentTexture(const TexturePtr& texture, UInteger index);
    void setFragmentSamplerState(const SamplerStatePtr& sampler, UInteger index);

    void drawPrimitives(PrimitiveType type, UInteger vertexStart, UInteger vertexCount, UInteger instanceCount = 1);
    void drawIndexedPrimitives(PrimitiveType type, UInteger indexCount, IndexType indexType,
                               const BufferPtr& indexBuffer, UInteger indexBufferOffset, UInteger instanceCount = 1);
    void endEncoding();

private:
    bool usable(const char* call);
    detail::DrawState& state();
    void setBytes(bool vertexStage, const void* bytes, UInteger length, UInteger index);
    void setBuffer(bool vertexStage, const BufferPtr& buffer, UInteger offset, UInteger index);
    bool drawable(const char* call);

    std::shared_ptr<CommandBuffer> m_owner;
    detail::RenderPass* m_pass;
    std::unique_ptr<detail::DrawState> m_state;
    const detail::DrawState* m_recorded = nullptr; // last snapshot, reused while unchanged
    bool m_ended = false;
};

class BlitCommandEncoder {
public:
    explicit BlitCommandEncoder(std::shared_ptr<CommandBuffer> owner);
    ~BlitCommandEncoder();
    // Fills levels 1.. of the texture, each the 2x2 box average of the level above.
    void generateMipmaps(const TexturePtr& texture);
    void endEncoding();

private:
    std::shared_ptr<CommandBuffer> m_owner;
    bool m_ended = false;
};

} // namespace MTL

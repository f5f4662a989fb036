/*
 * Plain records that hold a command buffer's work between encoding and execution. A CommandList
 * keeps the passes in order, and each Draw points at a DrawState that in turn points at raw
 * objects. Nothing here owns those objects except the list's retained references and its arena, so
 * both must last until the draws have been replayed.
 */
#pragma once
// What encoders record and the executor replays.
#include "Arena.h"
#include "Metal/MTLBuffer.h"
#include "Metal/MTLDepthStencil.h"
#include "Metal/MTLRenderPass.h"
#include "Metal/MTLRenderPipeline.h"
#include "Metal/MTLSampler.h"
#include "Metal/MTLTexture.h"

#include <deque>
#include <variant>
#include <vector>

namespace MTL::detail {

// Either inline bytes (copied at encoding) or a buffer read at execution.
struct Binding {
    const Buffer* buffer = nullptr;
    UInteger offset = 0;
    const std::uint8_t* bytes = nullptr;
    UInteger length = 0;

    // Inline bytes win over a buffer. An offset at or past the buffer's end gives an empty view,
    // which also keeps the subtraction from wrapping: 256 bytes at offset 64 leave 192.
    BufferView resolve() const
    {
        if (bytes)
            return BufferView{bytes, length};
        if (buffer && offset < buffer->length())
            return BufferView{static_cast<const std::uint8_t*>(buffer->contents()) + offset, buffer->length() - offset};
        return BufferView{};
    }
};

struct DrawState {
    const RenderPipelineState* pipeline = nullptr;
    const DepthStencilState* depthStencil = nullptr;
    Viewport viewport;
    bool viewportSet = false;
    ScissorRect scissor;
    bool scissorSet = false;
    Winding winding = Winding::Clockwise;
    CullMode cullMode = CullMode::None;
    Binding vertex[kMaxBufferBindings];
    Binding fragment[kMaxBufferBindings];
    const Texture* textures[kMaxTextureSlots] = {};
    const SamplerState* samplers[kMaxTextureSlots] = {};
};

struct Draw {
    const DrawState* state = nullptr;
    PrimitiveType type = PrimitiveType::Triangle;
    std::uint32_t first = 0; // first vertex, or first index
    std::uint32_t count = 0;
    std::uint32_t instanceCount = 1;
    bool indexed = false;
    IndexType indexType = IndexType::UInt16;
    const Buffer* indexBuffer = nullptr;
    UInteger indexOffset = 0;
};

struct RenderPass {
    RenderPassDescriptor descriptor;
    std::vector<Draw> draws;
};

struct BlitPass {
    std::vector<const Texture*> mipmapTargets;
};

struct CommandList {
    // Appending to a deque leaves earlier elements where they are, so the RenderPass pointer given
    // to an encoder stays valid.
    std::deque<std::variant<RenderPass, BlitPass>> passes;
    std::vector<std::shared_ptr<const void>> retained; // everything the commands point at
    Arena bytes;                                       // set-bytes copies and recorded draw states
};

} // namespace MTL::detail

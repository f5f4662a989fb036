/*
 * Records render and blit work into a command buffer without running any of it. The render setters
 * edit one mutable draw state; the first draw after a change copies it into the command buffer's
 * byte arena, and later draws share that copy until a setter changes something. Finished draws go
 * to the render pass, mipmap targets to the command buffer's last pass. Records refer to objects
 * by plain pointer, while the command buffer's retained list holds the owning handles. Either
 * encoder clears the buffer's open-encoder flag when it ends, or in its destructor if it never
 * did.
 */
#include "Metal/MTLRenderCommandEncoder.h"

#include "Commands.h"
#include "Metal/MTLCommandBuffer.h"

#include <cstring>
#include <new>
#include <type_traits>

namespace MTL {

// Ownership of the command buffer is shared, but the pass is held by plain pointer, so it must
// stay at the same address while draws are being recorded.
RenderCommandEncoder::RenderCommandEncoder(std::shared_ptr<CommandBuffer> owner, detail::RenderPass* pass)
    : m_owner(std::move(owner)), m_pass(pass), m_state(std::make_unique<detail::DrawState>())
{
}

// Clears the flag only if endEncoding did not: by now another encoder may be open on the same
// command buffer, and clearing it again would mark that one closed.
RenderCommandEncoder::~RenderCommandEncoder()
{
    if (!m_ended)
        m_owner->setEncoderOpen(false);
}

// Gate for the public calls: a refused call reports an error under the caller's name and changes
// nothing.
bool RenderCommandEncoder::usable(const char* call)
{
    if (m_ended) {
        reportValidationError(std::string(call) + ": encoder already ended");
        return false;
    }
    if (m_owner->status() != CommandBufferStatus::NotEnqueued) {
        reportValidationError(std::string(call) + ": command buffer already committed");
        return false;
    }
    return true;
}

// Write access to the draw state. Dropping m_recorded makes the next draw take a new snapshot;
// draws already recorded keep pointing at the old one. A change that bypassed this would be missed
// by later draws.
detail::DrawState& RenderCommandEncoder::state()
{
    m_recorded = nullptr;
    return *m_state;
}

void RenderCommandEncoder::setViewport(const Viewport& viewport)
{
    if (!usable("setViewport"))
        return;
    state().viewport = viewport;
    // Direct access is enough here, since state() has just dropped the snapshot.
    m_state->viewportSet = true;
}

void RenderCommandEncoder::setScissorRect(const ScissorRect& rect)
{
    if (!usable("setScissorRect"))
        return;
    state().scissor = rect;
    m_state->scissorSet = true;
}

void RenderCommandEncoder::setFrontFacingWinding(Winding winding)
{
    if (usable("setFrontFacingWinding"))
        state().winding = winding;
}

void RenderCommandEncoder::setCullMode(CullMode mode)
{
    if (usable("setCullMode"))
        state().cullMode = mode;
}

void RenderCommandEncoder::setDepthStencilState(const DepthStencilStatePtr& s)
{
    if (!usable("setDepthStencilState"))
        return;
    // The draw state keeps only a plain pointer, so the handle goes to the command buffer, which
    // keeps the object alive after the caller lets go. Null unbinds and needs no handle.
    if (s)
        m_owner->commands().retained.push_back(s);
    state().depthStencil = s.get();
}

void RenderCommandEncoder::setRenderPipelineState(const RenderPipelineStatePtr& s)
{
    if (!usable("setRenderPipelineState"))
        return;
    // A null pipeline is accepted here; drawable refuses the draws that follow.
    if (s)
        m_owner->commands().retained.push_back(s);
    state().pipeline = s.get();
}

// Shared by both stages; callers have already checked usable.
void RenderCommandEncoder::setBuffer(bool vertexStage, const BufferPtr& buffer, UInteger offset, UInteger index)
{
    if (index >= kMaxBufferBindings) {
        reportValidationError("set buffer: index " + std::to_string(index) + " beyond 30");
        return;
    }
    if (buffer)
        m_owner->commands().retained.push_back(buffer);
    detail::Binding& b = (vertexStage ? state().vertex : state().fragment)[index];
    // Replaces the whole binding, so inline bytes set earlier at this index do not linger beside
    // the buffer.
    b = detail::Binding{buffer.get(), offset, nullptr, 0};
}

void RenderCommandEncoder::setBytes(bool vertexStage, const void* bytes, UInteger length, UInteger index)
{
    if (index >= kMaxBufferBindings) {
        reportValidationError("set bytes: index " + std::to_string(index) + " beyond 30");
        return;
    }
    if (length > kMaxInlineBytes) {
        reportValidationError("set bytes: " + std::to_string(length) + " bytes exceed the 4096-byte limit of inline data");
        return;
    }
    if (!bytes || length == 0) {
        reportValidationError("set bytes: no data");
        return;
    }
    // The copy lets the caller reuse its memory at once. Each call allocates anew, so draws
    // recorded earlier still see their own bytes.
    auto* copy = static_cast<std::uint8_t*>(m_owner->commands().bytes.allocate(length));
    std::memcpy(copy, bytes, length);
    detail::Binding& b = (vertexStage ? state().vertex : state().fragment)[index];
    b = detail::Binding{nullptr, 0, copy, length};
}

void RenderCommandEncoder::setVertexBuffer(const BufferPtr& buffer, UInteger offset, UInteger index)
{
    if (usable("setVertexBuffer"))
        setBuffer(true, buffer, offset, index);
}

void RenderCommandEncoder::setVertexBufferOffset(UInteger offset, UInteger index)
{
    if (!usable("setVertexBufferOffset") || index >= kMaxBufferBindings)
        return;
    // Reads m_state directly, so a refused call keeps the current snapshot. An index holding
    // inline bytes has a null buffer and is refused too.
    if (!m_state->vertex[index].buffer) {
        reportValidationError("setVertexBufferOffset: no buffer bound at that index");
        return;
    }
    // The buffer was retained when it was bound, so moving the offset needs no new handle.
    state().vertex[index].offset = offset;
}

void RenderCommandEncoder::setVertexBytes(const void* bytes, UInteger length, UInteger index)
{
    if (usable("setVertexBytes"))
        setBytes(true, bytes, length, index);
}

void RenderCommandEncoder::setFragmentBuffer(const BufferPtr& buffer, UInteger offset, UInteger index)
{
    if (usable("setFragmentBuffer"))
        setBuffer(false, buffer, offset, index);
}

void RenderCommandEncoder::setFragmentBytes(const void* bytes, UInteger length, UInteger index)
{
    if (usable("setFragmentBytes"))
        setBytes(false, bytes, length, index);
}

void RenderCommandEncoder::setFragmentTexture(const TexturePtr& texture, UInteger index)
{
    if (!usable("setFragmentTexture"))
        return;
    if (index >= kMaxTextureSlots) {
        reportValidationError("setFragmentTexture: slot " + std::to_string(index) + " beyond 3");
        return;
    }
    if (texture)
        m_owner->commands().retained.push_back(texture);
    state().textures[index] = texture.get();
}

void RenderCommandEncoder::setFragmentSamplerState(const SamplerStatePtr& sampler, UInteger index)
{
    if (!usable("setFragmentSamplerState"))
        return;
    if (index >= kMaxTextureSlots) {
        reportValidationError("setFragmentSamplerState: slot " + std::to_string(index) + " beyond 3");
        return;
    }
    if (sampler)
        m_owner->commands().retained.push_back(sampler);
    state().samplers[index] = sampler.get();
}

// Checks that a draw can be recorded and, on success, leaves m_recorded pointing at a snapshot of
// the current state.
bool RenderCommandEncoder::drawable(const char* call)
{
    if (!usable(call))
        return false;
    const RenderPipelineState* p = m_state->pipeline;
    if (!p) {
        reportValidationError(std::string(call) + ": no render pipeline state");
        return false;
    }
    const auto& rp = m_pass->descriptor;
    PixelFormat want = p->descriptor().colorAttachments[0].pixelFormat;
    // A missing attachment counts as Invalid, so a pipeline whose format is Invalid matches a pass
    // without that texture. Depth below follows the same rule.
    PixelFormat have = rp.colorAttachments[0].texture ? rp.colorAttachments[0].texture->pixelFormat()
                                                      : PixelFormat::Invalid;
    if (want != have) {
        reportValidationError(std::string(call) + ": pipeline colour format does not match the attachment");
        return false;
    }
    PixelFormat wantDepth = p->descriptor().depthAttachmentPixelFormat;
    PixelFormat haveDepth = rp.depthAttachment.texture ? rp.depthAttachment.texture->pixelFormat()
                                                       : PixelFormat::Invalid;
    if (wantDepth != haveDepth) {
        reportValidationError(std::string(call) + ": pipeline depth format does not match the attachment");
        return false;
    }
    // Three draws in a row share one snapshot; a setViewport before a fourth makes that one take a
    // second.
    if (!m_recorded) {
        // Draw states hold only plain pointers and values, so the arena may
        // drop them without destructors.
        static_assert(std::is_trivially_destructible_v<detail::DrawState>);
        void* slot = m_owner->commands().bytes.allocate(sizeof(detail::DrawState), alignof(detail::DrawState));
        m_recorded = new (slot) detail::DrawState(*m_state);
    }
    return true;
}

void RenderCommandEncoder::drawPrimitives(PrimitiveType type, UInteger vertexStart, UInteger vertexCount,
                                          UInteger instanceCount)
{
    // drawable comes first, so even a draw of zero vertices or instances reports a bad encoder or
    // pipeline; otherwise it is dropped silently.
    if (!drawable("drawPrimitives") || vertexCount == 0 || instanceCount == 0)
        return;
    if (type == PrimitiveType::Point) {
        reportValidationError("drawPrimitives: points are not supported");
        return;
    }
    if (vertexStart + vertexCount > 0xFFFFFFFFull || vertexCount > kMaxDrawCount) {
        reportValidationError("drawPrimitives: vertex range too large");
        return;
    }
    detail::Draw d;
    d.state = m_recorded;
    d.type = type;
    d.first = static_cast<std::uint32_t>(vertexStart);
    d.count = static_cast<std::uint32_t>(vertexCount);
    d.instanceCount = static_cast<std::uint32_t>(instanceCount);
    m_pass->draws.push_back(d);
}

void RenderCommandEncoder::drawIndexedPrimitives(PrimitiveType type, UInteger indexCount, IndexType indexType,
                                                 const BufferPtr& indexBuffer, UInteger indexBufferOffset,
                                                 UInteger instanceCount)
{
    if (!drawable("drawIndexedPrimitives") || indexCount == 0 || instanceCount == 0)
        return;
    if (type == PrimitiveType::Point) {
        reportValidationError("drawIndexedPrimitives: points are not supported");
        return;
    }
    if (!indexBuffer) {
        reportValidationError("drawIndexedPrimitives: no index buffer");
        return;
    }
    UInteger size = indexType == IndexType::UInt16 ? 2 : 4;
    // An offset of 6 is fine for 16-bit indices, but leaves 2 with 32-bit ones and is refused.
    if (indexBufferOffset % size != 0) {
        reportValidationError("drawIndexedPrimitives: index buffer offset not aligned to the index size");
        return;
    }
    if (indexCount > kMaxDrawCount) {
        reportValidationError("drawIndexedPrimitives: too many indices");
        return;
    }
    // Retained only once all checks have passed, so a refused draw adds no handle.
    m_owner->commands().retained.push_back(indexBuffer);
    detail::Draw d;
    d.state = m_recorded;
    d.type = type;
    d.count = static_cast<std::uint32_t>(indexCount);
    d.instanceCount = static_cast<std::uint32_t>(instanceCount);
    d.indexed = true;
    d.indexType = indexType;
    d.indexBuffer = indexBuffer.get();
    d.indexOffset = indexBufferOffset;
    m_pass->draws.push_back(d);
}

void RenderCommandEncoder::endEncoding()
{
    if (!usable("endEncoding"))
        return;
    // From here on usable refuses every call, a second endEncoding included, and the destructor
    // leaves the flag alone.
    m_ended = true;
    m_owner->setEncoderOpen(false);
}

BlitCommandEncoder::BlitCommandEncoder(std::shared_ptr<CommandBuffer> owner) : m_owner(std::move(owner)) {}

BlitCommandEncoder::~BlitCommandEncoder()
{
    if (!m_ended)
        m_owner->setEncoderOpen(false);
}

void BlitCommandEncoder::generateMipmaps(const TexturePtr& texture)
{
    if (m_ended) {
        reportValidationError("generateMipmaps: encoder already ended");
        return;
    }
    // Mipmaps are made by averaging four 8-bit channels per texel, which would be meaningless on
    // the bytes of a float depth value.
    if (!texture || texture->pixelFormat() == PixelFormat::Depth32Float) {
        reportValidationError("generateMipmaps: needs a colour texture");
        return;
    }
    m_owner->commands().retained.push_back(texture);
    // The last pass must be this encoder's blit pass: std::get throws if it holds another kind,
    // and back() needs a non-empty list.
    std::get<detail::BlitPass>(m_owner->commands().passes.back()).mipmapTargets.push_back(texture.get());
}

// Unlike the render encoder's, a repeated call returns without an error.
void BlitCommandEncoder::endEncoding()
{
    if (m_ended)
        return;
    m_ended = true;
    m_owner->setEncoderOpen(false);
}

} // namespace MTL

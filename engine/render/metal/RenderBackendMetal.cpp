/*
 * Turns engine render calls into Metal commands, with one command buffer and at most one render
 * encoder per frame. frameBegin takes a frame slot and opens the pass, the bind calls record what
 * is wanted, draw checks those records and encodes them, and frameEnd commits. The completion
 * handler gives the slot back, which paces the CPU against the GPU. Resources live in fixed tables
 * addressed through handles, and a stale handle turns a call into a no-op or an empty result. One
 * uniform block serves the different programs, so it must be up to date before each draw.
 */
#include "engine/render/metal/RenderBackendMetal.h"

#include <algorithm>
#include <cfloat>
#include <cmath>
#include <cstring>

#include "engine/render/GpuProgram.h"
#include "engine/render/RenderAllocator.h"
#include "engine/render/RenderPass.h"
#include "engine/render/metal/GpuProgramSharedStateMetal.h"
#include "engine/render/metal/ShaderFunctions.h"

namespace grelt {

namespace {

// Uniforms with a place of their own in the block.
struct BlockUniform {
    const char* name;
    // Byte offset into MetalUniformBlock, where setUniformValue writes and where draw reads the
    // sampler words.
    std::int32_t place;
    UniformKind kind;
    // Fragment texture index the sampler is bound to. It is fixed per sampler name and independent
    // of the texture unit, which the caller picks in bindTexture.
    std::uint32_t textureIndex;
};

// The offsets repeat the ones asserted in MetalUniformBlock.h and have to change with them. The
// order of the rows does not matter, since getUniform searches by name and stops at the first
// match.
constexpr BlockUniform kBlockUniforms[] = {
    {"material_diffuse", 544, UniformKind::VECTOR, 0},  {"material_specular", 560, UniformKind::VECTOR, 0},
    {"material_shininess", 576, UniformKind::SCALAR, 0}, {"u_speed", 580, UniformKind::SCALAR, 0},
    {"u_force", 584, UniformKind::SCALAR, 0},            {"u_xTextureScale", 588, UniformKind::SCALAR, 0},
    {"u_time", 592, UniformKind::SCALAR, 0},             {"u_rimMinValue", 596, UniformKind::SCALAR, 0},
    {"diffuseMap", 600, UniformKind::SAMPLER, 0},        {"normalMap", 604, UniformKind::SAMPLER, 1},
    {"emissiveMap", 608, UniformKind::SAMPLER, 2},       {"noiseMap", 612, UniformKind::SAMPLER, 3},
};

MTL::BlendFactor blendFactor(std::uint32_t code) {
    switch (code) {
        case RenderState::FACTOR_ONE: return MTL::BlendFactor::One;
        case RenderState::FACTOR_SRC_ALPHA: return MTL::BlendFactor::SourceAlpha;
        case RenderState::FACTOR_ONE_MINUS_SRC_ALPHA: return MTL::BlendFactor::OneMinusSourceAlpha;
        default: return MTL::BlendFactor::Zero;
    }
}

MTL::PrimitiveType primitive(PrimitiveType type) {
    switch (type) {
        case PrimitiveType::LINES: return MTL::PrimitiveType::Line;
        case PrimitiveType::LINE_STRIP: return MTL::PrimitiveType::LineStrip;
        case PrimitiveType::TRIANGLE_STRIP: return MTL::PrimitiveType::TriangleStrip;
        default: return MTL::PrimitiveType::Triangle;
    }
}

}  // namespace

// Without a native view there is no device, queue or library. The object still works as an empty
// shell: create calls return kInvalidHandle and frameBegin returns before taking a slot, so draws
// find no encoder.
RenderBackendMetal::RenderBackendMetal(const EngineInitParams& params)
    : surfaceWidth_(std::max(0, params.windowWidth)),
      surfaceHeight_(std::max(0, params.windowHeight)),
      vertexBag_(renderAllocator()),
      indexBag_(renderAllocator()),
      textureBag_(renderAllocator()),
      programBag_(renderAllocator()),
      vertexBuffers_(kTableSize),
      indexBuffers_(kTableSize),
      textures_(kTableSize),
      programs_(kTableSize),
      view_(static_cast<MTK::View*>(params.nativeView)),
      frameSemaphore_(std::make_shared<FrameSemaphore>(kFramesInFlight)) {
    registerMetalShaderFunctions();
    if (view_ != nullptr) {
        device_ = view_->device();
    }
    if (device_) {
        queue_ = device_->newCommandQueue();
        library_ = device_->newDefaultLibrary();
    }
}

RenderBackendMetal::~RenderBackendMetal() {
    // Frames still running on the GPU may use the buffers and textures in the tables, so they must
    // finish before the members go.
    waitIdle();
    // Tables, caches and bags release their objects with the members.
    dynamicBuffers_.clear();
}

// Taking every slot is possible only once each submitted frame's handler has run; the slots are
// then handed back together. The open frame has to be dropped first, since it holds a slot that no
// handler will release, and the loop would wait for ever.
void RenderBackendMetal::waitIdle() noexcept {
    dropOpenFrame();
    for (int i = 0; i < kFramesInFlight; ++i) {
        frameSemaphore_->acquire();
    }
    frameSemaphore_->release(kFramesInFlight);
}

void RenderBackendMetal::dropOpenFrame() noexcept {
    if (!commandBuffer_) {
        return;
    }
    // Cut short (out of memory while it was drawn): its half-drawn picture
    // is never shown, so it is never committed either. Nothing will run it,
    // and no completion handler gives its slot back: it is given back here.
    // Committing it would ask for memory (the handler), which a shutdown or
    // the next frame after running out may not have.
    encoder_.reset();
    commandBuffer_.reset();
    frameSemaphore_->release();
}

// Maps a handle to a table index, or -1. The bag decides whether the handle is live, and the bound
// check keeps a live index from passing the end of the table. Callers must test for a negative
// result before they cast it to an unsigned index.
std::int32_t RenderBackendMetal::slotOf(const HandleBag& bag, std::uint32_t handle) {
    if (!bag.isValid(handle)) {
        return -1;
    }
    const std::uint32_t index = HandleBag::getIdx(handle);
    return index < kTableSize ? static_cast<std::int32_t>(index) : -1;
}

std::uint32_t RenderBackendMetal::newHandle(HandleBag& bag) {
    const std::uint32_t handle = bag.getNew();
    if (handle == kInvalidHandle) {
        return kInvalidHandle;
    }
    // The tables are fixed: a slot beyond them would write past their end.
    if (HandleBag::getIdx(handle) >= kTableSize) {
        // Given back, or the bag would count a handle that no caller holds.
        bag.release(handle);
        return kInvalidHandle;
    }
    return handle;
}

// ---------------------------------------------------------------- frames

void RenderBackendMetal::frameBegin() {
    if (!queue_) {
        return;
    }
    // An exception during drawing can leave the last frame open. Its slot goes back before another
    // is taken; otherwise each such frame would use up one slot for good.
    dropOpenFrame();
    // Blocks while the GPU still owes kFramesInFlight frames. The ring buffers step forward after
    // this and not before, so the buffer they reach was last used by a frame that has finished.
    frameSemaphore_->acquire();
    try {
        commandBuffer_ = queue_->commandBuffer();
    } catch (...) {
        // No buffer will give the slot back: it is given back here, or
        // three frames without memory would stop every frame after them.
        frameSemaphore_->release();
        throw;
    }
    for (MetalDynamicVertexBuffer* buffer : dynamicBuffers_) {
        buffer->frameBegin();
    }
    // Counters 0 to 2 start again with each frame: draws, vertices or indices asked for, and
    // pipelines built. Counter 3 is the number of live textures and is kept.
    stats_.counters[0] = stats_.counters[1] = stats_.counters[2] = 0;
    state_ = 0;
    boundProgram_ = 0;
    boundVertexBuffer_ = 0;
    boundIndexBuffer_ = 0;
    firstVertex_ = 0;
    indexed_ = false;

    MTL::RenderPassDescriptorPtr pass = view_ != nullptr ? view_->currentRenderPassDescriptor() : nullptr;
    // With no pass to draw into, the command buffer stays open without an encoder. Draw, viewport
    // and scissor calls then do nothing, and submitFrame still commits the buffer.
    if (!pass) {
        return;
    }
    auto& colour = pass->colorAttachments[0];
    colour.loadAction = MTL::LoadAction::Clear;
    colour.clearColor = MTL::ClearColor{clearColor_[0], clearColor_[1], clearColor_[2], 0.0};
    colour.storeAction =
        view_->sampleCount() == 1 ? MTL::StoreAction::Store : MTL::StoreAction::StoreAndMultisampleResolve;
    pass->depthAttachment.loadAction = MTL::LoadAction::Clear;
    pass->depthAttachment.clearDepth = clearDepth_;
    // Nothing reads depth after the frame: a frame without 3D draws need not
    // clear it.
    pass->depthAttachment.storeAction = MTL::StoreAction::DontCare;
    encoder_ = commandBuffer_->renderCommandEncoder(pass);
    if (encoder_) {
        encoder_->setFrontFacingWinding(MTL::Winding::CounterClockwise);
        encoder_->setCullMode(MTL::CullMode::None);
    }
}

void RenderBackendMetal::frameEnd() { submitFrame(); }

std::uint64_t RenderBackendMetal::lastFrameShown() const { return frameOutcomes_->lastShown.load(); }

// Reads and clears the flag in one atomic step, because the completion handler may set it from
// another thread at the same moment. Several failed frames between two calls are reported as one.
bool RenderBackendMetal::takeFrameNotDrawn() { return frameOutcomes_->notDrawn.exchange(false); }


void RenderBackendMetal::submitFrame() {
    if (!commandBuffer_) {
        return;
    }
    // Moved out before any step that can throw. With the members empty, dropOpenFrame will not
    // give back a slot that the catch block or the handler already returns.
    MTL::CommandBufferPtr buffer = std::move(commandBuffer_);
    MTL::RenderCommandEncoderPtr encoder = std::move(encoder_);
    // Committed even without a drawable: the completion handler is what
    // gives the frame slot back, and frameBegin would otherwise block for
    // ever after three such frames.
    std::shared_ptr<FrameSemaphore> semaphore = frameSemaphore_;
    // The handler owns shared copies and holds no pointer to this object, so it can run late
    // without reaching into the back end.
    std::shared_ptr<FrameOutcomes> outcomes = frameOutcomes_;
    try {
        if (encoder) {
            // Metal requires encoding to end before the commit, and the present request has to be
            // in the buffer by then too.
            encoder->endEncoding();
            if (view_ != nullptr) {
                if (MTL::DrawablePtr drawable = view_->currentDrawable()) {
                    buffer->presentDrawable(drawable);
                }
            }
        }
        // A frame the kit could not draw (out of memory on its threads)
        // showed nothing: the engine hears of it as of any frame dropped.
        const std::uint64_t number = framesSubmitted_ + 1;
        // The number is one more than the frames submitted so far, so the first frame is 1. The
        // count goes up after the handler is in, so a frame dropped by an exception leaves its
        // number to the next one.
        buffer->addCompletedHandler([semaphore, outcomes, number](MTL::CommandBuffer& done) {
            if (done.status() == MTL::CommandBufferStatus::Error) {
                outcomes->notDrawn.store(true);
            } else {
                outcomes->lastShown.store(number);
            }
            // Comes after the outcome is stored, so whoever takes this slot next can already see
            // how the frame ended.
            semaphore->release();
        });
    } catch (...) {
        // Out of memory before the handler was in: the frame is dropped
        // uncommitted and its slot given back here.
        semaphore->release();
        throw;
    }
    ++framesSubmitted_;
    // Once the handler is in, the buffer gives the slot back however its
    // work ends (the kit runs a buffer it cannot queue on the spot).
    buffer->commit();
}

// ---------------------------------------------------------------- vertex buffers

VertexBufferHandle RenderBackendMetal::createVertexBuffer(const VertexFormat& format, std::uint32_t vertexCount,
                                                          const void* bytes, bool dynamic) {
    if (!device_) {
        return kInvalidHandle;
    }
    // Widened before multiplying: 200,000,000 vertices of 36 bytes make 7,200,000,000 bytes, which
    // would wrap in 32 bits and lead to a far too small buffer.
    const std::uint64_t size = static_cast<std::uint64_t>(vertexCount) * format.stride;
    std::unique_ptr<MetalVertexBuffer> buffer;
    // Size is tested before use, so a small dynamic buffer also becomes transient and needs no
    // ring: its bytes are copied at each bind. The limit must stay below
    // MetalTransientVertexBuffer::kCapacity, because init refuses that size.
    if (size <= kTransientLimit) {
        buffer = std::make_unique<MetalTransientVertexBuffer>(format);
    } else if (dynamic) {
        buffer = std::make_unique<MetalDynamicVertexBuffer>(format);
    } else {
        buffer = std::make_unique<MetalStaticVertexBuffer>(format);
    }
    // The handle is taken after init, so a failed buffer leaves nothing to give back and is freed
    // by its unique_ptr.
    if (!buffer->init(*device_, bytes, static_cast<std::size_t>(size))) {
        return kInvalidHandle;
    }
    const VertexBufferHandle handle = newHandle(vertexBag_);
    if (handle == kInvalidHandle) {
        return kInvalidHandle;
    }
    if (auto* ring = dynamic_cast<MetalDynamicVertexBuffer*>(buffer.get())) {
        dynamicBuffers_.push_back(ring);
    }
    vertexBuffers_[HandleBag::getIdx(handle)] = std::move(buffer);
    return handle;
}

VertexBufferHandle RenderBackendMetal::createStaticVertexBuffer(const VertexFormat& format, std::uint32_t vertexCount,
                                                                const void* bytes) {
    return createVertexBuffer(format, vertexCount, bytes, false);
}

VertexBufferHandle RenderBackendMetal::createDynamicVertexBuffer(const VertexFormat& format,
                                                                 std::uint32_t vertexCount, const void* bytes) {
    return createVertexBuffer(format, vertexCount, bytes, true);
}

void RenderBackendMetal::destroyVertexBuffer(VertexBufferHandle handle) {
    const std::int32_t slot = slotOf(vertexBag_, handle);
    if (slot < 0) {
        return;
    }
    auto& buffer = vertexBuffers_[static_cast<std::size_t>(slot)];
    // Only ring buffers are listed; small buffers of any kind are transient.
    if (auto* ring = dynamic_cast<MetalDynamicVertexBuffer*>(buffer.get())) {
        // Unlisted before the object is freed, since frameBegin would otherwise call into a
        // destroyed buffer.
        std::erase(dynamicBuffers_, ring);
    }
    buffer.reset();
    vertexBag_.release(handle);
}

// Records the binding without checking it; draw does that. Because this turns indexing off, an
// indexed draw needs bindIndexBuffer after bindVertexBuffer, not before.
void RenderBackendMetal::bindVertexBuffer(VertexBufferHandle handle, std::uint32_t firstVertex) {
    boundVertexBuffer_ = handle;
    firstVertex_ = firstVertex;
    indexed_ = false;
}

void RenderBackendMetal::updateVertexBuffer(VertexBufferHandle handle, std::uint32_t firstVertex,
                                            std::uint32_t vertexCount, const void* bytes) {
    const std::int32_t slot = slotOf(vertexBag_, handle);
    if (slot < 0) {
        return;
    }
    MetalVertexBuffer& buffer = *vertexBuffers_[static_cast<std::size_t>(slot)];
    const std::uint64_t stride = buffer.format().stride;
    const std::uint64_t offset = firstVertex * stride;
    const std::uint64_t count = vertexCount * stride;
    // Checked against the data size, as a transient buffer reports its full capacity from getSize.
    // With ten vertices of 36 bytes, writing three from vertex 8 would end at 396, past 360, so
    // the whole update is dropped.
    if (offset + count > buffer.getDataSize()) {
        return;
    }
    buffer.update(bytes, static_cast<std::size_t>(offset), static_cast<std::size_t>(count));
}

// ---------------------------------------------------------------- index buffers

IndexBufferHandle RenderBackendMetal::createIndexBuffer(std::uint32_t indexCount, const void* bytes, bool indices32) {
    if (!device_ || bytes == nullptr || indexCount == 0) {
        return kInvalidHandle;
    }
    const std::uint64_t byteSize = static_cast<std::uint64_t>(indexCount) * (indices32 ? 4 : 2);
    // The record keeps the size in 32 bits. 2^30 indices of 4 bytes make 2^32 bytes, one more than
    // fits.
    if (byteSize > 0xFFFFFFFFu) {
        return kInvalidHandle;
    }
    MTL::BufferPtr buffer = device_->newBuffer(bytes, static_cast<MTL::UInteger>(byteSize));
    if (!buffer) {
        return kInvalidHandle;
    }
    const IndexBufferHandle handle = newHandle(indexBag_);
    if (handle == kInvalidHandle) {
        return kInvalidHandle;
    }
    indexBuffers_[HandleBag::getIdx(handle)] =
        IndexBufferRecord{indices32, std::move(buffer), static_cast<std::uint32_t>(byteSize)};
    return handle;
}

void RenderBackendMetal::destroyIndexBuffer(IndexBufferHandle handle) {
    const std::int32_t slot = slotOf(indexBag_, handle);
    if (slot < 0) {
        return;
    }
    indexBuffers_[static_cast<std::size_t>(slot)] = IndexBufferRecord{};
    indexBag_.release(handle);
}

void RenderBackendMetal::bindIndexBuffer(IndexBufferHandle handle) {
    boundIndexBuffer_ = handle;
    indexed_ = true;
}

// ---------------------------------------------------------------- textures

MTL::SamplerStatePtr RenderBackendMetal::samplerFor(TextureFlags flags) {
    // Textures with equal flags share one sampler, so it is built once per flag combination.
    auto it = samplers_.find(flags);
    if (it != samplers_.end()) {
        return it->second;
    }
    // The descriptor is a member reused between calls, so each field that depends on the flags has
    // to be set on every path.
    MTL::SamplerDescriptor& d = samplerDescriptor_;
    const MTL::SamplerAddressMode address = (flags & TextureFlag::WRAP_MASK) == TextureFlag::CLAMP
                                                ? MTL::SamplerAddressMode::ClampToEdge
                                                : MTL::SamplerAddressMode::Repeat;
    d.sAddressMode = d.tAddressMode = d.rAddressMode = address;
    switch (flags & TextureFlag::FILTER_MASK) {
        case TextureFlag::NEAREST:
            d.minFilter = d.magFilter = MTL::SamplerMinMagFilter::Nearest;
            d.mipFilter = MTL::SamplerMipFilter::NotMipmapped;
            break;
        case TextureFlag::TRILINEAR:
        case TextureFlag::ANISOTROPIC:
            d.minFilter = d.magFilter = MTL::SamplerMinMagFilter::Linear;
            d.mipFilter = MTL::SamplerMipFilter::Linear;
            break;
        // BILINEAR, and a filtering the description did not name in a way
        // the reader knows ("LINEAR"): keeping the filters of whichever
        // sampler was made last would make the picture depend on the order
        // in which the loader threads finished.
        default:
            d.minFilter = d.magFilter = MTL::SamplerMinMagFilter::Linear;
            d.mipFilter = MTL::SamplerMipFilter::NotMipmapped;
            break;
    }
    d.lodMinClamp = 0.0f;
    d.lodMaxClamp = FLT_MAX;
    d.normalizedCoordinates = true;
    d.maxAnisotropy = (flags & TextureFlag::FILTER_MASK) == TextureFlag::ANISOTROPIC ? 16 : 1;
    MTL::SamplerStatePtr sampler = device_->newSamplerState(d);
    if (sampler) {
        samplers_.emplace(flags, sampler);
    }
    return sampler;
}

namespace {

// Compressed images are PVRTC with 4 bits per pixel and no alpha unless a
// KTX file's internal format names another PVRTC variant; decoding 2-bit
// data as 4-bit would read garbage and past the level's bytes.
MTL::PixelFormat pvrtcFormat(std::uint32_t glInternalFormat) {
    switch (glInternalFormat) {
        case 0x8C01:  // GL_COMPRESSED_RGB_PVRTC_2BPPV1_IMG
            return MTL::PixelFormat::PVRTC_RGB_2BPP;
        case 0x8C02:  // GL_COMPRESSED_RGBA_PVRTC_4BPPV1_IMG
            return MTL::PixelFormat::PVRTC_RGBA_4BPP;
        case 0x8C03:  // GL_COMPRESSED_RGBA_PVRTC_2BPPV1_IMG
            return MTL::PixelFormat::PVRTC_RGBA_2BPP;
        default:
            return MTL::PixelFormat::PVRTC_RGB_4BPP;
    }
}

}  // namespace

// Builds the texture, checks and uploads the given levels, fills missing mips on the GPU, then
// picks the sampler. The handle is taken last, so the earlier failures can simply return and let
// the texture go.
TextureHandle RenderBackendMetal::createTexture(const PixelData& pixels, TextureFlags flags) {
    if (!device_ || pixels.levels.empty()) {
        return kInvalidHandle;
    }
    MTL::PixelFormat format = MTL::PixelFormat::Invalid;
    if (pixels.format == PixelFormat::RGBA) {
        format = MTL::PixelFormat::RGBA8Unorm;
    } else if (pixels.format == PixelFormat::COMPRESSED) {
        format = pvrtcFormat(pixels.glInternalFormat);
    } else {
        return kInvalidHandle;
    }
    const std::uint64_t width = pixels.levels[0].width;
    const std::uint64_t height = pixels.levels[0].height;
    // A zero size would also break the logarithm used for the mip count, and sizes above 32 bits
    // would be cut when narrowed for the record.
    if (width == 0 || height == 0 || width > 0xFFFFFFFFu || height > 0xFFFFFFFFu) {
        return kInvalidHandle;
    }
    MTL::TextureDescriptor& d = textureDescriptor_;
    d.textureType = MTL::TextureType::Type2D;
    d.pixelFormat = format;
    d.width = static_cast<MTL::UInteger>(width);
    d.height = static_cast<MTL::UInteger>(height);
    d.mipmapLevelCount = pixels.levels.size();
    const TextureFlags filter = flags & TextureFlag::FILTER_MASK;
    // Mips are made here when the filter reads them and the image brings a single level; an image
    // with its own chain is used as given.
    const bool generateMips =
        (filter == TextureFlag::TRILINEAR || filter == TextureFlag::ANISOTROPIC) && pixels.levels.size() == 1;
    if (generateMips) {
        // Halving until 1 takes floor(log2(longest side)) + 1 levels: 1024 x 512 gives 11, and 300
        // x 200 gives 9.
        d.mipmapLevelCount = static_cast<MTL::UInteger>(std::floor(std::log2(static_cast<double>(std::max(width, height))))) + 1;
    }
    MTL::TexturePtr texture = device_->newTexture(d);
    if (!texture) {
        return kInvalidHandle;
    }
    // Decoded data is untrusted: every given level must match its place in
    // the chain and hold all of its bytes, or the texture is refused.
    if (pixels.levels.size() > texture->mipmapLevelCount()) {
        return kInvalidHandle;
    }
    for (std::size_t i = 0; i < pixels.levels.size(); ++i) {
        const PixelData::Level& level = pixels.levels[i];
        if (level.bytes.empty()) {
            continue;
        }
        const MTL::Texture::Level target = texture->level(i);
        if (level.width != target.width || level.height != target.height) {
            return kInvalidHandle;
        }
        // Metal wants a row size of 0 for PVRTC data, and that 0 also selects the compressed size
        // below. An RGBA level of 256 x 256 has 1024 bytes per row and needs 262,144.
        const std::uint64_t bytesPerRow = format == MTL::PixelFormat::RGBA8Unorm ? level.width * 4 : 0;
        const std::uint64_t needed =
            bytesPerRow != 0 ? bytesPerRow * level.height : MTL::pvrtcLevelSize(format, target.width, target.height);
        if (level.bytes.size() < needed) {
            return kInvalidHandle;
        }
        texture->replaceRegion(MTL::Region::Make2D(0, 0, target.width, target.height), i, level.bytes.data(),
                               static_cast<MTL::UInteger>(bytesPerRow));
    }
    if (generateMips) {
        MTL::CommandBufferPtr blitBuffer = queue_->commandBuffer();
        MTL::BlitCommandEncoderPtr blit = blitBuffer->blitCommandEncoder();
        if (blit) {
            blit->generateMipmaps(texture);
            blit->endEncoding();
        }
        blitBuffer->commit();
        blitBuffer->waitUntilCompleted();
    }
    MTL::SamplerStatePtr sampler = samplerFor(flags);
    const TextureHandle handle = newHandle(textureBag_);
    if (handle == kInvalidHandle) {
        return kInvalidHandle;
    }
    textures_[HandleBag::getIdx(handle)] = TextureRecord{static_cast<std::uint32_t>(width),
                                                        static_cast<std::uint32_t>(height), pixels.format,
                                                        std::move(texture), std::move(sampler)};
    ++stats_.counters[3];
    return handle;
}

void RenderBackendMetal::updateTexture(TextureHandle handle, std::uint32_t x, std::uint32_t y, std::uint32_t width,
                                       std::uint32_t height, const void* bytes) {
    const std::int32_t slot = slotOf(textureBag_, handle);
    if (slot < 0 || bytes == nullptr) {
        return;
    }
    TextureRecord& record = textures_[static_cast<std::size_t>(slot)];
    // Summed in 64 bits: x = 0xFFFFFFFF with width 2 would wrap to 1 and pass. A rectangle that
    // leaves the texture is dropped whole, not trimmed.
    if (static_cast<std::uint64_t>(x) + width > record.width || static_cast<std::uint64_t>(y) + height > record.height) {
        return;
    }
    const MTL::UInteger bytesPerRow = record.format == PixelFormat::RGBA ? static_cast<MTL::UInteger>(width) * 4 : 0;
    record.texture->replaceRegion(MTL::Region::Make2D(x, y, width, height), 0, bytes, bytesPerRow);
}

void RenderBackendMetal::destroyTexture(TextureHandle handle) {
    const std::int32_t slot = slotOf(textureBag_, handle);
    if (slot < 0) {
        return;
    }
    textures_[static_cast<std::size_t>(slot)] = TextureRecord{};
    textureBag_.release(handle);
    --stats_.counters[3];
}

void RenderBackendMetal::bindTexture(GpuProgramHandle program, TextureHandle texture, UniformHandle uniform,
                                     std::uint32_t unit) {
    // Only eight units exist; a ninth texture parameter would write past them.
    if (unit >= kTextureUnitCount) {
        return;
    }
    units_[unit] = texture;
    // Writes the unit number into the sampler's word in the block, where draw finds it. Binding
    // normalMap to unit 3 stores 3 at byte 604; draw then takes units_[3] and sets it at fragment
    // index 1.
    setUniformValue(program, uniform, &unit);
}

MTL::TexturePtr RenderBackendMetal::getTexture(TextureHandle handle) const {
    const std::int32_t slot = slotOf(textureBag_, handle);
    return slot < 0 ? nullptr : textures_[static_cast<std::size_t>(slot)].texture;
}

MTL::SamplerStatePtr RenderBackendMetal::getTextureSampler(TextureHandle handle) const {
    const std::int32_t slot = slotOf(textureBag_, handle);
    return slot < 0 ? nullptr : textures_[static_cast<std::size_t>(slot)].sampler;
}

const MetalVertexBuffer* RenderBackendMetal::getVertexBuffer(VertexBufferHandle handle) const {
    const std::int32_t slot = slotOf(vertexBag_, handle);
    return slot < 0 ? nullptr : vertexBuffers_[static_cast<std::size_t>(slot)].get();
}

// ---------------------------------------------------------------- programs and uniforms

GpuProgramHandle RenderBackendMetal::createGpuProgram(const char* vertexFunction, const char* fragmentFunction) {
    // A new program may reuse the handle of a destroyed one, whose pipelines
    // are keyed by that handle.
    pipelines_.clear();
    if (!library_ || vertexFunction == nullptr || fragmentFunction == nullptr) {
        return kInvalidHandle;
    }
    MTL::FunctionPtr vertex = library_->newFunctionWithName(vertexFunction);
    MTL::FunctionPtr fragment = library_->newFunctionWithName(fragmentFunction);
    if (!vertex || !fragment) {
        return kInvalidHandle;
    }
    const GpuProgramHandle handle = newHandle(programBag_);
    if (handle == kInvalidHandle) {
        return kInvalidHandle;
    }
    programs_[HandleBag::getIdx(handle)] = ProgramRecord{std::move(vertex), std::move(fragment), {}};
    return handle;
}

void RenderBackendMetal::destroyGpuProgram(GpuProgramHandle handle) {
    const std::int32_t slot = slotOf(programBag_, handle);
    if (slot < 0) {
        return;
    }
    programs_[static_cast<std::size_t>(slot)] = ProgramRecord{};
    programBag_.release(handle);
}

const std::vector<RenderBackendMetal::UniformEntry>* RenderBackendMetal::getProgramUniforms(
    GpuProgramHandle handle) const {
    const std::int32_t slot = slotOf(programBag_, handle);
    return slot < 0 ? nullptr : &programs_[static_cast<std::size_t>(slot)].uniforms;
}

// Handles are list positions plus one, leaving 0 for unknown: the first name found gets 1, the
// second 2, and asking again returns the same number. They mean something only together with their
// program.
UniformHandle RenderBackendMetal::getUniform(GpuProgramHandle program, const char* name) {
    const std::int32_t slot = slotOf(programBag_, program);
    if (slot < 0 || name == nullptr) {
        return 0;
    }
    std::vector<UniformEntry>& uniforms = programs_[static_cast<std::size_t>(slot)].uniforms;
    const Id id(name);
    for (std::size_t i = 0; i < uniforms.size(); ++i) {
        if (uniforms[i].name == id) {
            return static_cast<UniformHandle>(i + 1);
        }
    }
    for (const BlockUniform& known : kBlockUniforms) {
        if (std::strcmp(known.name, name) == 0) {
            uniforms.push_back(UniformEntry{id, known.place, known.kind, known.textureIndex});
            return static_cast<UniformHandle>(uniforms.size());
        }
    }
    if (sharedUniformTypeFromName(name)) {
        // Shared values have no place of their own here. Setting one through setUniformValue
        // writes nothing, as GpuProgramSharedStateMetal fills those fields.
        uniforms.push_back(UniformEntry{id, -1, UniformKind::SHARED, 0});
        return static_cast<UniformHandle>(uniforms.size());
    }
    return 0;
}

void RenderBackendMetal::setUniformValue(GpuProgramHandle program, UniformHandle uniform, const void* value) {
    const std::int32_t slot = slotOf(programBag_, program);
    if (slot < 0 || value == nullptr) {
        return;
    }
    const std::vector<UniformEntry>& uniforms = programs_[static_cast<std::size_t>(slot)].uniforms;
    if (uniform == 0 || uniform > uniforms.size()) {
        return;
    }
    const UniformEntry& entry = uniforms[uniform - 1];
    auto* place = reinterpret_cast<std::uint8_t*>(&block_) + entry.place;
    // The size follows from the kind alone, so value must point to at least 4 bytes for a scalar
    // or sampler and 16 for a vector. The block is common to the programs, so a value set through
    // one stays in place for the draws of the others.
    switch (entry.kind) {
        case UniformKind::SCALAR:
        case UniformKind::SAMPLER: std::memcpy(place, value, 4); break;
        case UniformKind::VECTOR: std::memcpy(place, value, 16); break;
        default: break;
    }
}

// ---------------------------------------------------------------- state

void RenderBackendMetal::setViewport(const Viewport& viewport) {
    if (encoder_) {
        encoder_->setViewport(MTL::Viewport{static_cast<double>(viewport.x), static_cast<double>(viewport.y),
                                            static_cast<double>(viewport.width), static_cast<double>(viewport.height),
                                            0.0, 1.0});
    }
}

void RenderBackendMetal::setScissorTest(bool enabled, std::int32_t x, std::int32_t y, std::int32_t width,
                                        std::int32_t height) {
    if (!encoder_) {
        return;
    }
    // Metal has no switch for the scissor test, so turning it off means a rectangle over the whole
    // surface.
    if (!enabled) {
        x = 0;
        y = 0;
        width = surfaceWidth_;
        height = surfaceHeight_;
    }
    // Kept inside the surface: the rectangle is unsigned and may not leave it.
    const std::int64_t x0 = std::clamp<std::int64_t>(x, 0, surfaceWidth_);
    const std::int64_t y0 = std::clamp<std::int64_t>(y, 0, surfaceHeight_);
    // With a surface 800 wide, x = -10 and width 50 give x0 = 0 and x1 = 40, so the part off the
    // left edge is cut and not shifted. Using x0 as the lower bound keeps the width from going
    // negative, and the 64-bit sum keeps x + width from overflowing.
    const std::int64_t x1 = std::clamp<std::int64_t>(static_cast<std::int64_t>(x) + std::max(width, 0), x0, surfaceWidth_);
    const std::int64_t y1 = std::clamp<std::int64_t>(static_cast<std::int64_t>(y) + std::max(height, 0), y0, surfaceHeight_);
    encoder_->setScissorRect(MTL::ScissorRect{static_cast<MTL::UInteger>(x0), static_cast<MTL::UInteger>(y0),
                                              static_cast<MTL::UInteger>(x1 - x0), static_cast<MTL::UInteger>(y1 - y0)});
}

// Takes effect at the next frameBegin, which reads these values when it opens the pass.
void RenderBackendMetal::setClearData(const glm::vec3& color, float depth) {
    clearColor_[0] = color.r;
    clearColor_[1] = color.g;
    clearColor_[2] = color.b;
    clearDepth_ = depth;
}

std::size_t RenderBackendMetal::depthStencilStateCount() const {
    return static_cast<std::size_t>(std::count_if(std::begin(depthStencilStates_), std::end(depthStencilStates_),
                                                  [](const auto& s) { return s != nullptr; }));
}

MTL::DepthStencilStatePtr RenderBackendMetal::depthStencilFor(std::uint64_t state) {
    const bool test = (state & RenderState::DEPTH_TEST_MASK) != 0;
    const bool write = (state & RenderState::DEPTH_WRITE) != 0;
    // Two flags make four states, indexed as test x 2 + write: test without write is 2, both
    // together 3. Each is created on first use and kept.
    MTL::DepthStencilStatePtr& slot = depthStencilStates_[(test ? 2 : 0) + (write ? 1 : 0)];
    if (!slot) {
        depthStencilDescriptor_.depthCompareFunction = test ? MTL::CompareFunction::LessEqual : MTL::CompareFunction::Always;
        depthStencilDescriptor_.depthWriteEnabled = write;
        slot = device_->newDepthStencilState(depthStencilDescriptor_);
    }
    return slot;
}

MTL::RenderPipelineStatePtr RenderBackendMetal::pipelineFor(const ProgramRecord& program, const VertexFormat& format) {
    const std::uint64_t blend = state_ & RenderState::BLEND_MASK;
    // Program handle in the top 32 bits, attribute mask from bit 16, blend bits at the bottom.
    // Position, texcoord and colour give mask 7 and so add 0x70000. The blend bits have to stay
    // below bit 16, or they would mix with the mask.
    const std::uint64_t key = (static_cast<std::uint64_t>(boundProgram_) << 32) |
                              (static_cast<std::uint64_t>(format.getAttributesMask()) << 16) | blend;
    auto it = pipelines_.find(key);
    if (it != pipelines_.end()) {
        return it->second;
    }
    // Attributes of an earlier format would otherwise linger in the reused
    // descriptor and satisfy a function the current format cannot feed.
    vertexDescriptor_.reset();
    for (std::uint32_t code = 0; code < kVertexAttributeCount; ++code) {
        const auto attribute = static_cast<VertexAttribute>(code);
        if (!format.has(attribute)) {
            continue;
        }
        const std::uint32_t floats = format.floatsOf(attribute);
        if (floats < 1 || floats > 4) {
            continue;
        }
        auto& a = vertexDescriptor_.attributes[code];
        // The one- to four-float formats follow each other in the enum, so 3 floats give Float +
        // 2, which is Float3.
        a.format = static_cast<MTL::VertexFormat>(static_cast<std::uint32_t>(MTL::VertexFormat::Float) + floats - 1);
        a.bufferIndex = 0;
        a.offset = format.offsetOf(attribute);
    }
    vertexDescriptor_.layouts[0].stride = format.stride;
    vertexDescriptor_.layouts[0].stepFunction = MTL::VertexStepFunction::PerVertex;

    MTL::RenderPipelineDescriptor& d = pipelineDescriptor_;
    d.reset();
    d.vertexFunction = program.vertex;
    d.fragmentFunction = program.fragment;
    d.vertexDescriptor = vertexDescriptor_;
    // Formats and sample count have to match the view's render pass, or Metal rejects the pipeline
    // when it is used there.
    d.colorAttachments[0].pixelFormat = view_->colorPixelFormat();
    d.depthAttachmentPixelFormat = view_->depthStencilPixelFormat();
    d.sampleCount = view_->sampleCount();
    auto& colour = d.colorAttachments[0];
    if (blend != 0) {
        colour.blendingEnabled = true;
        const auto source = blendFactor(static_cast<std::uint32_t>((state_ >> RenderState::BLEND_SRC_SHIFT) & 0xF));
        const auto destination = blendFactor(static_cast<std::uint32_t>((state_ >> RenderState::BLEND_DST_SHIFT) & 0xF));
        colour.sourceRGBBlendFactor = colour.sourceAlphaBlendFactor = source;
        colour.destinationRGBBlendFactor = colour.destinationAlphaBlendFactor = destination;
    } else {
        colour.blendingEnabled = false;
    }
    MTL::RenderPipelineStatePtr pipeline = device_->newRenderPipelineState(d);
    // Only a pipeline that was built is cached and counted; after a failure the draw is skipped
    // and the next one tries again.
    if (pipeline) {
        pipelines_.emplace(key, pipeline);
        ++stats_.counters[2];
    }
    return pipeline;
}

void RenderBackendMetal::draw(PrimitiveType type, std::uint32_t count) {
    const std::uint32_t firstVertex = firstVertex_;
    // The offset serves one draw and is cleared even if that draw is dropped below, so the next
    // draw starts at vertex 0 unless a vertex buffer is bound again.
    firstVertex_ = 0;
    if (!encoder_ || count == 0) {
        return;
    }
    // A draw without a live program or vertex buffer has nothing to run.
    const std::int32_t programSlot = slotOf(programBag_, boundProgram_);
    const std::int32_t bufferSlot = slotOf(vertexBag_, boundVertexBuffer_);
    if (programSlot < 0 || bufferSlot < 0) {
        return;
    }
    const ProgramRecord& program = programs_[static_cast<std::size_t>(programSlot)];
    MetalVertexBuffer& buffer = *vertexBuffers_[static_cast<std::size_t>(bufferSlot)];
    const IndexBufferRecord* indices = nullptr;
    if (indexed_) {
        const std::int32_t indexSlot = slotOf(indexBag_, boundIndexBuffer_);
        if (indexSlot < 0) {
            return;
        }
        indices = &indexBuffers_[static_cast<std::size_t>(indexSlot)];
    }

    MTL::RenderPipelineStatePtr pipeline = pipelineFor(program, buffer.format());
    if (!pipeline) {
        return;
    }
    // firstVertex is applied here as a byte offset: vertex 10 of 36 bytes binds at 360. That is
    // why drawPrimitives starts at 0 and why indices count from firstVertex.
    if (!buffer.bind(*encoder_, static_cast<std::size_t>(firstVertex) * buffer.format().stride)) {
        return;
    }
    encoder_->setDepthStencilState(depthStencilFor(state_));
    // Both modes cull back faces and change which winding counts as front. For CULL_FRONT
    // clockwise is front, so the counter-clockwise triangles are the ones removed.
    switch (state_ & RenderState::CULL_MASK) {
        case RenderState::CULL_FRONT:
            encoder_->setFrontFacingWinding(MTL::Winding::Clockwise);
            encoder_->setCullMode(MTL::CullMode::Back);
            break;
        case RenderState::CULL_BACK:
            encoder_->setFrontFacingWinding(MTL::Winding::CounterClockwise);
            encoder_->setCullMode(MTL::CullMode::Back);
            break;
        default:
            encoder_->setFrontFacingWinding(MTL::Winding::CounterClockwise);
            encoder_->setCullMode(MTL::CullMode::None);
            break;
    }
    encoder_->setRenderPipelineState(pipeline);
    // The list holds the names asked for through getUniform, so a sampler whose name was not
    // looked up gets no texture from this loop.
    for (const UniformEntry& entry : program.uniforms) {
        if (entry.kind != UniformKind::SAMPLER) {
            continue;
        }
        std::uint32_t unit = 0;
        std::memcpy(&unit, reinterpret_cast<const std::uint8_t*>(&block_) + entry.place, 4);
        // An out-of-range unit or a destroyed texture leaves that index untouched, and the draw
        // goes on.
        const std::int32_t textureSlot = unit < kTextureUnitCount ? slotOf(textureBag_, units_[unit]) : -1;
        if (textureSlot < 0) {
            continue;
        }
        const TextureRecord& texture = textures_[static_cast<std::size_t>(textureSlot)];
        encoder_->setFragmentTexture(texture.texture, entry.textureIndex);
        encoder_->setFragmentSamplerState(texture.sampler, entry.textureIndex);
    }
    // Metal copies these bytes at the call, so changing the block afterwards affects later draws
    // and not this one.
    encoder_->setFragmentBytes(&block_, sizeof(block_), 1);
    encoder_->setVertexBytes(&block_, sizeof(block_), 1);

    if (indices != nullptr) {
        // Asking for more indices than the buffer holds is cut down: 12 bytes of 16-bit indices
        // hold 6, so a count of 10 draws 6.
        const std::uint32_t available = indices->byteSize / (indices->indices32 ? 4 : 2);
        encoder_->drawIndexedPrimitives(primitive(type), std::min(count, available),
                                        indices->indices32 ? MTL::IndexType::UInt32 : MTL::IndexType::UInt16,
                                        indices->buffer, 0);
    } else {
        encoder_->drawPrimitives(primitive(type), 0, count);
    }
    ++stats_.counters[0];
    stats_.counters[1] += count;
}

// The two makers belong together: the shared state writes its values only into a
// RenderBackendMetal.
RenderManager::BackendFactory metalBackendFactory() {
    return {[](const EngineInitParams& params) { return std::make_unique<RenderBackendMetal>(params); },
            [] { return std::make_unique<GpuProgramSharedStateMetal>(); }, false};
}

}  // namespace grelt

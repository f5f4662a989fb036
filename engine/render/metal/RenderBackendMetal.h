#pragma once

#include <array>
#include <atomic>
#include <cstdint>
#include <memory>
#include <semaphore>
#include <unordered_map>
#include <vector>

#include "Metal/Metal.h"
#include "MetalKit/MetalKit.h"
#include "engine/core/HandleBag.h"
#include "engine/core/Id.h"
#include "engine/render/EngineInitParams.h"
#include "engine/render/IRenderBackend.h"
#include "engine/render/RenderManager.h"
#include "engine/render/metal/MetalUniformBlock.h"
#include "engine/render/metal/MetalVertexBuffer.h"

namespace grelt {

// The render back end on the Metal kit, drawing into the MTK::View passed as
// EngineInitParams::nativeView. Objects live behind handles in fixed tables
// of 4095 entries; at most three frames are in flight. Main thread only; the
// command-buffer completion handler only signals the frame semaphore.
//
// Every handle is checked against its bag: 0, a destroyed handle or one of
// another kind is ignored (creation would otherwise hand out slot 0 aliases).
class RenderBackendMetal final : public IRenderBackend {
public:
    static constexpr std::uint32_t kTableSize = 4095;
    static constexpr std::size_t kTransientLimit = 4095;
    static constexpr int kFramesInFlight = 3;

    struct UniformEntry {
        Id name;
        std::int32_t place = -1;  // byte offset in the block, -1 for shared uniforms
        UniformKind kind = UniformKind::SHARED;
        std::uint32_t textureIndex = 0;
    };

    // Without a view (or a view without a device) the back end makes nothing
    // and draws nothing.
    explicit RenderBackendMetal(const EngineInitParams& params);
    ~RenderBackendMetal() override;
    RenderBackendMetal(const RenderBackendMetal&) = delete;
    RenderBackendMetal& operator=(const RenderBackendMetal&) = delete;

    const RenderBackendCaps& getCaps() const override { return caps_; }
    FrameStats getLastFrameStats() const override { return stats_; }
    void frameBegin() override;
    void frameEnd() override;
    std::uint64_t lastFrameSubmitted() const override { return framesSubmitted_; }
    std::uint64_t lastFrameShown() const override;
    bool takeFrameNotDrawn() override;
    VertexBufferHandle createStaticVertexBuffer(const VertexFormat& format, std::uint32_t vertexCount,
                                                const void* bytes) override;
    VertexBufferHandle createDynamicVertexBuffer(const VertexFormat& format, std::uint32_t vertexCount,
                                                 const void* bytes) override;
    void destroyVertexBuffer(VertexBufferHandle handle) override;
    void bindVertexBuffer(VertexBufferHandle handle, std::uint32_t firstVertex) override;
    void updateVertexBuffer(VertexBufferHandle handle, std::uint32_t firstVertex, std::uint32_t vertexCount,
                            const void* bytes) override;
    IndexBufferHandle createIndexBuffer(std::uint32_t indexCount, const void* bytes, bool indices32) override;
    void destroyIndexBuffer(IndexBufferHandle handle) override;
    void bindIndexBuffer(IndexBufferHandle handle) override;
    TextureHandle createTexture(const PixelData& pixels, TextureFlags flags) override;
    void updateTexture(TextureHandle handle, std::uint32_t x, std::uint32_t y, std::uint32_t width,
                       std::uint32_t height, const void* bytes) override;
    void destroyTexture(TextureHandle handle) override;
    void bindTexture(GpuProgramHandle program, TextureHandle texture, UniformHandle uniform,
                     std::uint32_t unit) override;
    GpuProgramHandle createGpuProgram(const char* vertexFunction, const char* fragmentFunction) override;
    void destroyGpuProgram(GpuProgramHandle handle) override;
    void bindGpuProgram(GpuProgramHandle handle) override { boundProgram_ = handle; }
    UniformHandle getUniform(GpuProgramHandle program, const char* name) override;
    void setUniformValue(GpuProgramHandle program, UniformHandle uniform, const void* value) override;
    void setViewport(const Viewport& viewport) override;
    void setScissorTest(bool enabled, std::int32_t x, std::int32_t y, std::int32_t width,
                        std::int32_t height) override;
    void setClearData(const glm::vec3& color, float depth) override;
    void setState(std::uint64_t state) override { state_ = state; }
    void draw(PrimitiveType type, std::uint32_t count) override;
    void onDeviceLost() override {}
    RenderBackendID getID() const override { return RenderBackendID::METAL; }

    // The block the shared program state writes into.
    MetalUniformBlock& uniformBlock() { return block_; }
    const MetalUniformBlock& uniformBlock() const { return block_; }

    // Blocks until every submitted frame has finished on the GPU; a frame
    // left open is dropped. Asks for no memory: destruction runs it.
    void waitIdle() noexcept override;

    // Inspection, for tools and tests.
    bool hasFrameEncoder() const { return encoder_ != nullptr; }
    std::size_t pipelineCacheSize() const { return pipelines_.size(); }
    std::size_t samplerCacheSize() const { return samplers_.size(); }
    std::size_t depthStencilStateCount() const;
    TextureHandle textureUnit(std::uint32_t unit) const { return unit < kTextureUnitCount ? units_[unit] : 0; }
    MTL::TexturePtr getTexture(TextureHandle handle) const;
    MTL::SamplerStatePtr getTextureSampler(TextureHandle handle) const;
    const MetalVertexBuffer* getVertexBuffer(VertexBufferHandle handle) const;
    const std::vector<UniformEntry>* getProgramUniforms(GpuProgramHandle handle) const;
    std::size_t dynamicBufferCount() const { return dynamicBuffers_.size(); }

private:
    struct IndexBufferRecord {
        bool indices32 = false;
        MTL::BufferPtr buffer;
        std::uint32_t byteSize = 0;
    };
    struct TextureRecord {
        std::uint32_t width = 0;
        std::uint32_t height = 0;
        PixelFormat format = PixelFormat::RGBA;
        MTL::TexturePtr texture;
        MTL::SamplerStatePtr sampler;
    };
    struct ProgramRecord {
        MTL::FunctionPtr vertex;
        MTL::FunctionPtr fragment;
        std::vector<UniformEntry> uniforms;
    };
    using FrameSemaphore = std::counting_semaphore<kFramesInFlight>;

    // The table slot of a live handle of that bag, or -1.
    static std::int32_t slotOf(const HandleBag& bag, std::uint32_t handle);
    // Commits the open frame, to be shown.
    void submitFrame();
    // Drops the frame left open, uncommitted, and gives its slot back.
    void dropOpenFrame() noexcept;
    // A new handle whose slot fits the tables, or 0.
    static std::uint32_t newHandle(HandleBag& bag);
    VertexBufferHandle createVertexBuffer(const VertexFormat& format, std::uint32_t vertexCount, const void* bytes,
                                          bool dynamic);
    MTL::SamplerStatePtr samplerFor(TextureFlags flags);
    MTL::DepthStencilStatePtr depthStencilFor(std::uint64_t state);
    MTL::RenderPipelineStatePtr pipelineFor(const ProgramRecord& program, const VertexFormat& format);

    RenderBackendCaps caps_{4096, 16.0f};
    FrameStats stats_;
    std::int32_t surfaceWidth_ = 0;
    std::int32_t surfaceHeight_ = 0;

    HandleBag vertexBag_;
    HandleBag indexBag_;
    HandleBag textureBag_;
    HandleBag programBag_;
    std::vector<std::unique_ptr<MetalVertexBuffer>> vertexBuffers_;
    std::vector<IndexBufferRecord> indexBuffers_;
    std::vector<TextureRecord> textures_;
    std::vector<ProgramRecord> programs_;
    std::vector<MetalDynamicVertexBuffer*> dynamicBuffers_;

    std::uint64_t state_ = 0;
    GpuProgramHandle boundProgram_ = 0;
    VertexBufferHandle boundVertexBuffer_ = 0;
    IndexBufferHandle boundIndexBuffer_ = 0;
    std::uint32_t firstVertex_ = 0;
    bool indexed_ = false;

    MetalUniformBlock block_{};
    std::array<TextureHandle, kTextureUnitCount> units_{};
    float clearColor_[3] = {0.0f, 0.0f, 0.0f};
    float clearDepth_ = 1.0f;

    MTK::View* view_ = nullptr;
    MTL::DevicePtr device_;
    MTL::CommandQueuePtr queue_;
    MTL::LibraryPtr library_;
    MTL::CommandBufferPtr commandBuffer_;
    MTL::RenderCommandEncoderPtr encoder_;
    // Shared with completion handlers, which may run after a frame's owner
    // has moved on.
    std::shared_ptr<FrameSemaphore> frameSemaphore_;
    // Set by a frame's completion, as its drawing ended; shared as the
    // semaphore is.
    struct FrameOutcomes {
        std::atomic<std::uint64_t> lastShown{0};
        std::atomic<bool> notDrawn{false};
    };
    std::shared_ptr<FrameOutcomes> frameOutcomes_ = std::make_shared<FrameOutcomes>();
    std::uint64_t framesSubmitted_ = 0;
    MTL::TextureDescriptor textureDescriptor_;

    std::unordered_map<TextureFlags, MTL::SamplerStatePtr> samplers_;
    MTL::SamplerDescriptor samplerDescriptor_;
    MTL::DepthStencilStatePtr depthStencilStates_[4];
    MTL::DepthStencilDescriptor depthStencilDescriptor_;
    std::unordered_map<std::uint64_t, MTL::RenderPipelineStatePtr> pipelines_;
    MTL::RenderPipelineDescriptor pipelineDescriptor_;
    MTL::VertexDescriptor vertexDescriptor_;
};

// What the render manager needs to run on Metal: this back end, the Metal
// shared program state, and no ambient pre-pass.
RenderManager::BackendFactory metalBackendFactory();

}  // namespace grelt

#pragma once

#include <cstddef>
#include <cstdint>

#include "Metal/Metal.h"
#include "engine/render/VertexFormat.h"

namespace grelt {

// A vertex buffer of the Metal back end; the kind is chosen by size and use.
class MetalVertexBuffer {
public:
    explicit MetalVertexBuffer(const VertexFormat& format) : format_(format) {}
    virtual ~MetalVertexBuffer() = default;
    MetalVertexBuffer(const MetalVertexBuffer&) = delete;
    MetalVertexBuffer& operator=(const MetalVertexBuffer&) = delete;

    // bytes may be null (contents written later). False on failure.
    virtual bool init(MTL::Device& device, const void* bytes, std::size_t size) = 0;
    // Ignored when offset + count passes the end.
    virtual void update(const void* bytes, std::size_t offset, std::size_t count) = 0;
    // Binds at vertex buffer index 0 from offset; false when nothing lies
    // there (the draw must not run with whatever was bound before).
    virtual bool bind(MTL::RenderCommandEncoder& encoder, std::size_t offset) = 0;
    virtual void frameBegin() {}
    virtual std::size_t getSize() const = 0;
    // Bytes of vertex data the buffer holds.
    virtual std::size_t getDataSize() const = 0;

    const VertexFormat& format() const { return format_; }

private:
    VertexFormat format_;
};

// Up to 4095 bytes kept inside the object and sent with each draw, so small
// sprite, GUI and particle batches never become Metal buffers.
class MetalTransientVertexBuffer final : public MetalVertexBuffer {
public:
    static constexpr std::size_t kCapacity = 4096;
    using MetalVertexBuffer::MetalVertexBuffer;
    bool init(MTL::Device& device, const void* bytes, std::size_t size) override;
    void update(const void* bytes, std::size_t offset, std::size_t count) override;
    bool bind(MTL::RenderCommandEncoder& encoder, std::size_t offset) override;
    std::size_t getSize() const override { return kCapacity; }
    std::size_t getDataSize() const override { return size_; }

private:
    std::uint8_t bytes_[kCapacity] = {};
    std::size_t size_ = 0;
};

// Fixed contents in one Metal buffer; updates are ignored.
class MetalStaticVertexBuffer final : public MetalVertexBuffer {
public:
    using MetalVertexBuffer::MetalVertexBuffer;
    bool init(MTL::Device& device, const void* bytes, std::size_t size) override;
    void update(const void*, std::size_t, std::size_t) override {}
    bool bind(MTL::RenderCommandEncoder& encoder, std::size_t offset) override;
    std::size_t getSize() const override { return buffer_ ? buffer_->length() : 0; }
    std::size_t getDataSize() const override { return getSize(); }

private:
    MTL::BufferPtr buffer_;
};

// A ring of three Metal buffers that follows the three frames in flight, so
// the CPU never writes a buffer the GPU may still read. An update reaches
// only the current buffer.
class MetalDynamicVertexBuffer final : public MetalVertexBuffer {
public:
    static constexpr int kRing = 3;
    using MetalVertexBuffer::MetalVertexBuffer;
    bool init(MTL::Device& device, const void* bytes, std::size_t size) override;
    void update(const void* bytes, std::size_t offset, std::size_t count) override;
    bool bind(MTL::RenderCommandEncoder& encoder, std::size_t offset) override;
    void frameBegin() override { current_ = (current_ + 1) % kRing; }
    std::size_t getSize() const override;
    std::size_t getDataSize() const override { return size_; }
    int currentIndex() const { return current_; }

private:
    MTL::BufferPtr buffers_[kRing];
    std::size_t size_ = 0;
    int current_ = 0;
};

}  // namespace grelt

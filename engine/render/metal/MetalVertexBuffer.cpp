/*
 * Implements three ways for vertex bytes to reach the GPU: copied into the command stream, read
 * from one buffer, or read from a ring of buffers. init must succeed first; update then changes
 * bytes where the kind allows it, and bind hands the encoder the data from a given offset.
 */
#include "engine/render/metal/MetalVertexBuffer.h"

#include <cstring>

namespace grelt {

bool MetalTransientVertexBuffer::init(MTL::Device&, const void* bytes, std::size_t size) {
    // Metal's setVertexBytes is meant for data under 4 KB, so 4095 bytes pass and 4096 are
    // refused.
    if (size >= kCapacity) {
        return false;
    }
    size_ = size;
    if (bytes != nullptr && size != 0) {
        std::memcpy(bytes_, bytes, size);
    }
    return true;
}

void MetalTransientVertexBuffer::update(const void* bytes, std::size_t offset, std::size_t count) {
    // Testing the offset first keeps the subtraction from wrapping. With 100 bytes held, offset 96
    // and count 8 fail because just 4 remain.
    if (bytes == nullptr || offset > size_ || count > size_ - offset) {
        return;
    }
    std::memcpy(bytes_ + offset, bytes, count);
}

bool MetalTransientVertexBuffer::bind(MTL::RenderCommandEncoder& encoder, std::size_t offset) {
    if (offset >= size_) {
        return false;
    }
    encoder.setVertexBytes(bytes_ + offset, size_ - offset, 0);
    return true;
}

bool MetalStaticVertexBuffer::init(MTL::Device& device, const void* bytes, std::size_t size) {
    buffer_ = bytes != nullptr ? device.newBuffer(bytes, size) : device.newBuffer(size);
    return buffer_ != nullptr;
}

bool MetalStaticVertexBuffer::bind(MTL::RenderCommandEncoder& encoder, std::size_t offset) {
    if (!buffer_ || offset >= buffer_->length()) {
        return false;
    }
    encoder.setVertexBuffer(buffer_, offset, 0);
    return true;
}

bool MetalDynamicVertexBuffer::init(MTL::Device& device, const void* bytes, std::size_t size) {
    // Each ring member starts with the same contents, so data given at creation is there whichever
    // buffer is current.
    for (auto& buffer : buffers_) {
        buffer = bytes != nullptr ? device.newBuffer(bytes, size, MTL::ResourceCPUCacheModeWriteCombined)
                                  : device.newBuffer(size, MTL::ResourceCPUCacheModeWriteCombined);
        if (!buffer) {
            return false;
        }
    }
    // Set last, so after a failed first init bind returns false.
    size_ = size;
    return true;
}

void MetalDynamicVertexBuffer::update(const void* bytes, std::size_t offset, std::size_t count) {
    if (bytes == nullptr || offset > size_ || count > size_ - offset) {
        return;
    }
    std::memcpy(static_cast<std::uint8_t*>(buffers_[current_]->contents()) + offset, bytes, count);
}

bool MetalDynamicVertexBuffer::bind(MTL::RenderCommandEncoder& encoder, std::size_t offset) {
    if (offset >= size_) {
        return false;
    }
    encoder.setVertexBuffer(buffers_[current_], offset, 0);
    return true;
}

std::size_t MetalDynamicVertexBuffer::getSize() const {
    std::size_t total = 0;
    for (const auto& buffer : buffers_) {
        total += buffer ? buffer->length() : 0;
    }
    return total;
}

}  // namespace grelt

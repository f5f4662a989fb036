/*
 * Manages a raw byte block of vertices that grows on demand and is released through the allocator
 * it came from. Moving transfers the block together with its allocator and format, leaving the
 * source empty but still usable.
 */
#include "engine/render/VertexData.h"

#include <algorithm>
#include <cstring>
#include <limits>
#include <utility>

#include "engine/render/RenderAllocator.h"

namespace grelt {

VertexData::VertexData(const VertexFormat& format) : VertexData(format, renderAllocator()) {}

VertexData::VertexData(const VertexFormat& format, Allocator& allocator) : allocator_(&allocator), format_(format) {}

VertexData::~VertexData() { release(); }

VertexData::VertexData(VertexData&& other) noexcept
    : bytes_(std::exchange(other.bytes_, nullptr)),
      size_(std::exchange(other.size_, 0)),
      capacity_(std::exchange(other.capacity_, 0)),
      allocator_(other.allocator_),
      format_(other.format_) {}

VertexData& VertexData::operator=(VertexData&& other) noexcept {
    if (this != &other) {
        // Must run before allocator_ is overwritten, because the old block has to go back to its
        // own allocator.
        release();
        bytes_ = std::exchange(other.bytes_, nullptr);
        size_ = std::exchange(other.size_, 0);
        capacity_ = std::exchange(other.capacity_, 0);
        allocator_ = other.allocator_;
        format_ = other.format_;
    }
    return *this;
}

void VertexData::release() {
    if (bytes_ != nullptr) {
        allocator_->dealloc(bytes_);
        bytes_ = nullptr;
    }
    size_ = 0;
    capacity_ = 0;
}

bool VertexData::addVertices(std::size_t count) {
    const std::size_t stride = format_.stride;
    if (count == 0 || stride == 0) {
        return true;
    }
    // Dividing the remaining room by the stride keeps the test itself from overflowing, and makes
    // the sum below fit.
    if (count > (std::numeric_limits<std::size_t>::max() - size_) / stride) {
        return false;
    }
    const std::size_t needed = size_ + count * stride;
    if (needed > capacity_) {
        // Geometric growth keeps vertex-by-vertex filling amortised linear.
        const float grown = static_cast<float>(capacity_) * 1.5f + 4.0f;
        // With stride 32, adding one vertex at a time gives capacities 32, 64, 100 and 154: the
        // needed size wins at first, then the grown one.
        const std::size_t newCapacity = std::max(needed, static_cast<std::size_t>(grown));
        // The old block is freed only after this succeeds, so a failure leaves the contents
        // intact. Success moves the vertices, and pointers from getVertex no longer hold.
        auto* block = static_cast<std::uint8_t*>(allocator_->alloc(newCapacity, 1));
        if (block == nullptr) {
            return false;
        }
        if (size_ != 0) {
            std::memcpy(block, bytes_, size_);
        }
        if (bytes_ != nullptr) {
            allocator_->dealloc(bytes_);
        }
        bytes_ = block;
        capacity_ = newCapacity;
    }
    size_ = needed;
    return true;
}

}  // namespace grelt

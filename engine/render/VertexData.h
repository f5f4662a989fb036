#pragma once

#include <cstddef>
#include <cstdint>

#include "engine/core/Allocator.h"
#include "engine/render/VertexFormat.h"

namespace grelt {

// A growable block of interleaved vertices that loaders and components fill
// in place before handing it to the back end. Move-only: it owns its bytes.
class VertexData {
public:
    // Empty; memory comes from the engine's global allocator.
    explicit VertexData(const VertexFormat& format);
    VertexData(const VertexFormat& format, Allocator& allocator);
    ~VertexData();
    VertexData(VertexData&& other) noexcept;
    VertexData& operator=(VertexData&& other) noexcept;
    VertexData(const VertexData&) = delete;
    VertexData& operator=(const VertexData&) = delete;

    // Grow by count vertices (new bytes uninitialised). False, with nothing
    // changed, when the memory cannot be had.
    bool addVertices(std::size_t count);
    bool addVertex() { return addVertices(1); }
    // Size back to zero; the block is kept.
    void clear() { size_ = 0; }

    std::uint8_t* getVertex(std::size_t index) { return bytes_ + index * format_.stride; }
    const std::uint8_t* getVertex(std::size_t index) const { return bytes_ + index * format_.stride; }
    // Only for attributes present in the format.
    float* getVertexAttribute(std::size_t index, VertexAttribute attribute) {
        return reinterpret_cast<float*>(getVertex(index) + format_.offsetOf(attribute));
    }
    std::size_t getVerticesCount() const { return format_.stride == 0 ? 0 : size_ / format_.stride; }

    const std::uint8_t* data() const { return bytes_; }
    std::size_t size() const { return size_; }
    std::size_t capacity() const { return capacity_; }
    const VertexFormat& format() const { return format_; }

private:
    void release();

    std::uint8_t* bytes_ = nullptr;
    std::size_t size_ = 0;
    std::size_t capacity_ = 0;
    Allocator* allocator_;
    VertexFormat format_;
};

}  // namespace grelt

#pragma once

#include <cstdint>
#include <initializer_list>

namespace grelt {

// Attribute codes; the code is also the attribute index GPU programs read.
enum class VertexAttribute : std::uint8_t {
    POSITION = 0,
    TEXCOORD = 1,
    COLOR = 2,
    NORMAL = 3,
    TANGENT = 4,
    BITANGENT = 5,
};

inline constexpr std::uint32_t kVertexAttributeCount = 6;

// Floats per attribute, by code.
constexpr std::uint32_t vertexAttributeFloats(VertexAttribute attribute) {
    constexpr std::uint8_t floats[kVertexAttributeCount] = {3, 2, 4, 3, 3, 3};
    return floats[static_cast<std::uint32_t>(attribute)];
}

// Which attributes a vertex has and where they lie: one word per attribute
// code (high byte byte offset, low byte float count, 0xFFFF absent), then the
// stride. Interleaved 32-bit floats, tightly packed.
struct VertexFormat {
    static constexpr std::uint16_t kAbsent = 0xFFFF;

    std::uint16_t attributes[kVertexAttributeCount] = {kAbsent, kAbsent, kAbsent, kAbsent, kAbsent, kAbsent};
    std::uint16_t stride = 0;

    VertexFormat() = default;
    // Attributes are laid out in list order.
    VertexFormat(std::initializer_list<VertexAttribute> order);

    bool has(VertexAttribute attribute) const { return attributes[index(attribute)] != kAbsent; }
    std::uint32_t offsetOf(VertexAttribute attribute) const { return attributes[index(attribute)] >> 8; }
    std::uint32_t floatsOf(VertexAttribute attribute) const { return attributes[index(attribute)] & 0xFF; }
    // Bit c set for every present attribute code c.
    std::uint32_t getAttributesMask() const;

    friend bool operator==(const VertexFormat&, const VertexFormat&) = default;

private:
    static constexpr std::uint32_t index(VertexAttribute a) { return static_cast<std::uint32_t>(a); }
};

static_assert(sizeof(VertexFormat) == 14);

// Shared formats, made on first use.
const VertexFormat& vertexFormatP3Tx2C4();
const VertexFormat& vertexFormatP3N3Tx2Tan3Bitan3();

}  // namespace grelt

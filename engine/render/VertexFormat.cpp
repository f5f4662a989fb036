/*
 * Packs an attribute list into one word per attribute plus a running stride, and folds the
 * attributes present into a bit mask that can serve as a key.
 */
#include "engine/render/VertexFormat.h"

namespace grelt {

VertexFormat::VertexFormat(std::initializer_list<VertexAttribute> order) {
    for (VertexAttribute attribute : order) {
        const std::uint32_t floats = vertexAttributeFloats(attribute);
        // The stride so far is this attribute's byte offset, which must fit in eight bits. For
        // position, texcoord and colour the words become 0x0003, 0x0C02 and 0x1404, and the stride
        // ends at 36.
        attributes[index(attribute)] = static_cast<std::uint16_t>((stride << 8) | floats);
        stride = static_cast<std::uint16_t>(stride + floats * 4);
    }
}

std::uint32_t VertexFormat::getAttributesMask() const {
    std::uint32_t mask = 0;
    for (std::uint32_t code = 0; code < kVertexAttributeCount; ++code) {
        if (attributes[code] != kAbsent) {
            mask |= 1u << code;
        }
    }
    return mask;
}

const VertexFormat& vertexFormatP3Tx2C4() {
    static const VertexFormat format{VertexAttribute::POSITION, VertexAttribute::TEXCOORD, VertexAttribute::COLOR};
    return format;
}

const VertexFormat& vertexFormatP3N3Tx2Tan3Bitan3() {
    static const VertexFormat format{VertexAttribute::POSITION, VertexAttribute::NORMAL, VertexAttribute::TEXCOORD,
                                     VertexAttribute::TANGENT, VertexAttribute::BITANGENT};
    return format;
}

}  // namespace grelt

/*
 * Checks how a vertex format packs its attribute list into one word per attribute, a stride and a
 * presence mask, and that the predefined formats are shared.
 */
#include "engine/render/VertexFormat.h"

#include <gtest/gtest.h>

namespace grelt {
namespace {

using VA = VertexAttribute;

// Words are indexed by attribute, not by list position. The high byte is the byte offset, the low
// byte the number of floats, and 0xFFFF marks an absent attribute. For example 0x1404 means 4
// floats at byte 20. The mask has one bit per attribute in the same order.
struct FormatCase {
    const char* label;
    VertexFormat format;
    std::uint16_t words[6];
    std::uint16_t stride;
    std::uint32_t mask;
};

TEST(VertexFormatTest, WordsStrideAndMaskFollowTheListOrder) {
    const FormatCase cases[] = {
        {"P3Tx2C4", vertexFormatP3Tx2C4(), {0x0003, 0x0C02, 0x1404, 0xFFFF, 0xFFFF, 0xFFFF}, 36, 0x07},
        {"P3N3Tx2Tan3Bitan3", vertexFormatP3N3Tx2Tan3Bitan3(), {0x0003, 0x1802, 0xFFFF, 0x0C03, 0x2003, 0x2C03}, 56,
         0x3B},
        {"colour first", VertexFormat{VA::COLOR, VA::POSITION}, {0x1003, 0xFFFF, 0x0004, 0xFFFF, 0xFFFF, 0xFFFF}, 28,
         0x05},
        {"empty", VertexFormat{}, {0xFFFF, 0xFFFF, 0xFFFF, 0xFFFF, 0xFFFF, 0xFFFF}, 0, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.label);
        for (int i = 0; i < 6; ++i) {
            EXPECT_EQ(c.format.attributes[i], c.words[i]) << "attribute " << i;
        }
        EXPECT_EQ(c.format.stride, c.stride);
        EXPECT_EQ(c.format.getAttributesMask(), c.mask);
    }
}

TEST(VertexFormatTest, PredefinedFormatsAreSharedObjects) {
    EXPECT_EQ(&vertexFormatP3Tx2C4(), &vertexFormatP3Tx2C4());
    // Position and normal come first in this list, 12 bytes each, which puts the texture
    // coordinate at 24.
    EXPECT_EQ(vertexFormatP3N3Tx2Tan3Bitan3().offsetOf(VA::TEXCOORD), 24u);
    EXPECT_EQ(vertexFormatP3N3Tx2Tan3Bitan3().floatsOf(VA::BITANGENT), 3u);
    EXPECT_FALSE(vertexFormatP3Tx2C4().has(VA::NORMAL));
}

}  // namespace
}  // namespace grelt

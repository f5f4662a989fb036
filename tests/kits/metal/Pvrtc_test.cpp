#include "MetalTestSupport.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

namespace {

using Texel = std::array<int, 4>;

// Colour A: opaque R5 G5 B4 in bits 14..1 (bit 15 set), or A3 R4 G4 B3.
constexpr std::uint32_t opaqueA(std::uint32_t r5, std::uint32_t g5, std::uint32_t b4)
{
    return 0x8000u | (r5 << 10) | (g5 << 5) | (b4 << 1);
}
constexpr std::uint32_t translucentA(std::uint32_t a3, std::uint32_t r4, std::uint32_t g4, std::uint32_t b3)
{
    return (a3 << 12) | (r4 << 8) | (g4 << 4) | (b3 << 1);
}
// Colour B: opaque R5 G5 B5 in bits 30..16 (bit 31 set), or A3 R4 G4 B4.
constexpr std::uint32_t opaqueB(std::uint32_t r5, std::uint32_t g5, std::uint32_t b5)
{
    return 0x80000000u | (r5 << 26) | (g5 << 21) | (b5 << 16);
}
constexpr std::uint32_t translucentB(std::uint32_t a3, std::uint32_t r4, std::uint32_t g4, std::uint32_t b4)
{
    return (a3 << 28) | (r4 << 24) | (g4 << 20) | (b4 << 16);
}

void putBlock(std::vector<std::uint8_t>& data, std::size_t index, std::uint32_t modulation, std::uint32_t colours)
{
    for (int i = 0; i < 4; ++i) {
        data[index * 8 + i] = static_cast<std::uint8_t>(modulation >> (8 * i));
        data[index * 8 + 4 + i] = static_cast<std::uint8_t>(colours >> (8 * i));
    }
}

std::vector<std::uint8_t> sameBlocks(std::size_t count, std::uint32_t modulation, std::uint32_t colours)
{
    std::vector<std::uint8_t> data(count * 8);
    for (std::size_t i = 0; i < count; ++i)
        putBlock(data, i, modulation, colours);
    return data;
}

// Uploads one compressed level and reads the decoded texels back.
std::vector<std::uint8_t> decode(MTL::PixelFormat format, unsigned width, unsigned height,
                                 const std::vector<std::uint8_t>& data)
{
    auto device = MTL::CreateSystemDefaultDevice();
    auto texture = device->newTexture(MTL::TextureDescriptor::texture2DDescriptor(format, width, height, false));
    EXPECT_TRUE(texture);
    if (!texture)
        return {};
    EXPECT_EQ(data.size(), MTL::pvrtcLevelSize(format, width, height));
    texture->replaceRegion(MTL::Region::Make2D(0, 0, width, height), 0, data.data(), 0);
    std::vector<std::uint8_t> texels(std::size_t(width) * height * 4);
    texture->getBytes(texels.data(), width * 4, MTL::Region::Make2D(0, 0, width, height), 0);
    return texels;
}

Texel at(const std::vector<std::uint8_t>& texels, unsigned width, unsigned x, unsigned y)
{
    const std::uint8_t* p = &texels[(std::size_t(y) * width + x) * 4];
    return Texel{p[0], p[1], p[2], p[3]};
}

} // namespace

TEST(Pvrtc, FourBitBlockModulatesBetweenItsTwoColours)
{
    // Every block alike (so the blend of neighbours is the block itself): A
    // red, B blue; the pixels of each row take modulation values 0, 1, 2, 3.
    const std::uint32_t colours = opaqueA(31, 0, 0) | opaqueB(0, 0, 31);
    const auto texels = decode(MTL::PixelFormat::PVRTC_RGBA_4BPP, 8, 8, sameBlocks(4, 0xE4E4E4E4u, colours));
    ASSERT_EQ(texels.size(), 8u * 8 * 4);
    const Texel row[4] = {{255, 0, 0, 255}, {159, 0, 96, 255}, {96, 0, 159, 255}, {0, 0, 255, 255}};
    for (unsigned y = 0; y < 8; ++y)
        for (unsigned x = 0; x < 8; ++x)
            EXPECT_EQ(at(texels, 8, x, y), row[x % 4]) << x << "," << y;
}

TEST(Pvrtc, PunchThroughAndTranslucentColours)
{
    // A: alpha 3/7, red; B: transparent green. Punch-through mode (bit 0):
    // values 1 and 2 both take the middle, 2 with alpha cleared.
    const std::uint32_t colours = translucentA(3, 15, 0, 0) | translucentB(0, 0, 15, 0) | 1u;
    struct Case {
        MTL::PixelFormat format;
        Texel expected[4];
    } cases[] = {
        {MTL::PixelFormat::PVRTC_RGBA_4BPP, {{255, 0, 0, 109}, {128, 128, 0, 55}, {128, 128, 0, 0}, {0, 255, 0, 0}}},
        // The RGB formats have no alpha: it reads as 1.
        {MTL::PixelFormat::PVRTC_RGB_4BPP,
         {{255, 0, 0, 255}, {128, 128, 0, 255}, {128, 128, 0, 255}, {0, 255, 0, 255}}},
    };
    for (const Case& c : cases) {
        const auto texels = decode(c.format, 8, 8, sameBlocks(4, 0xE4E4E4E4u, colours));
        ASSERT_EQ(texels.size(), 8u * 8 * 4);
        for (unsigned x = 0; x < 4; ++x)
            EXPECT_EQ(at(texels, 8, x + 4, 5), c.expected[x]) << static_cast<int>(c.format) << " x " << x;
    }
}

TEST(Pvrtc, BlocksAreInMortonOrderAndBlendWithWrappedNeighbours)
{
    // 16x8 pixels: 4 x 2 blocks. Block (bx, by) holds colour A with red
    // 8 bx (of 31) and green 31 by; modulation 0 shows colour A alone.
    const unsigned mortonOf[4][2] = {{0, 1}, {2, 3}, {4, 5}, {6, 7}}; // [bx][by]
    std::vector<std::uint8_t> data(8 * 8);
    for (unsigned bx = 0; bx < 4; ++bx)
        for (unsigned by = 0; by < 2; ++by)
            putBlock(data, mortonOf[bx][by], 0, opaqueA(8 * bx, 31 * by, 0) | opaqueB(0, 0, 0));
    const auto texels = decode(MTL::PixelFormat::PVRTC_RGB_4BPP, 16, 8, data);
    ASSERT_EQ(texels.size(), 16u * 8 * 4);
    const int red[4] = {0, 66, 132, 198}; // 5 bits widened by repeating the top bits
    for (unsigned bx = 0; bx < 4; ++bx)
        for (unsigned by = 0; by < 2; ++by)
            EXPECT_EQ(at(texels, 16, bx * 4 + 2, by * 4 + 2), (Texel{red[bx], by ? 255 : 0, 0, 255}))
                << bx << "," << by; // a block's centre is its own colour
    EXPECT_EQ(at(texels, 16, 4, 2), (Texel{33, 0, 0, 255}));  // halfway between blocks 0 and 1
    EXPECT_EQ(at(texels, 16, 0, 2), (Texel{99, 0, 0, 255}));  // halfway to block 3, across the left edge
    EXPECT_EQ(at(texels, 16, 2, 0), (Texel{0, 128, 0, 255})); // halfway to row 1, across the top edge
}

TEST(Pvrtc, TwoBitModulation)
{
    const std::uint32_t colours = opaqueA(31, 0, 0) | opaqueB(0, 0, 31);
    const Texel red{255, 0, 0, 255}, blue{0, 0, 255, 255}, purple{128, 0, 128, 255};
    // Direct mode: one bit per pixel, here set in odd columns.
    {
        const auto texels = decode(MTL::PixelFormat::PVRTC_RGB_2BPP, 16, 8, sameBlocks(4, 0xAAAAAAAAu, colours));
        ASSERT_EQ(texels.size(), 16u * 8 * 4);
        EXPECT_EQ(at(texels, 16, 0, 0), red);
        EXPECT_EQ(at(texels, 16, 1, 0), blue);
        EXPECT_EQ(at(texels, 16, 6, 3), red);
        EXPECT_EQ(at(texels, 16, 15, 7), blue);
    }
    // Interpolated mode: the checkerboard's even rows store 3 (blue), its
    // odd rows 0 (red); the gap at (1, 0) averages its neighbours as the
    // flag bits 0 and 20 say.
    struct Case {
        std::uint32_t modulation;
        Texel gap;
    } cases[] = {
        {0x00FF00FEu, purple}, // bit 0 clear: all four neighbours, (8 + 8 + 0 + 0) / 4
        {0x00EF00FFu, blue},   // bit 0 set, bit 20 clear: left and right
        {0x00FF00FFu, red},    // both set: above and below
    };
    for (const Case& c : cases) {
        const auto texels = decode(MTL::PixelFormat::PVRTC_RGB_2BPP, 16, 8, sameBlocks(4, c.modulation, colours | 1u));
        ASSERT_EQ(texels.size(), 16u * 8 * 4);
        EXPECT_EQ(at(texels, 16, 0, 0), blue) << std::hex << c.modulation; // stored, flag bit read as its value's high bit
        EXPECT_EQ(at(texels, 16, 1, 1), red) << std::hex << c.modulation;
        EXPECT_EQ(at(texels, 16, 1, 0), c.gap) << std::hex << c.modulation;
    }
}

TEST(Pvrtc, DeviceTakesPowerOfTwoSizesAndWholeLevels)
{
    auto device = MTL::CreateSystemDefaultDevice();
    using F = MTL::PixelFormat;
    EXPECT_TRUE(device->newTexture(MTL::TextureDescriptor::texture2DDescriptor(F::PVRTC_RGB_4BPP, 64, 32, true)));
    EXPECT_FALSE(device->newTexture(MTL::TextureDescriptor::texture2DDescriptor(F::PVRTC_RGB_4BPP, 48, 32, false)));
    EXPECT_EQ(MTL::pvrtcLevelSize(F::PVRTC_RGB_4BPP, 64, 32), 16u * 8 * 8);
    EXPECT_EQ(MTL::pvrtcLevelSize(F::PVRTC_RGBA_2BPP, 64, 32), 8u * 8 * 8);
    EXPECT_EQ(MTL::pvrtcLevelSize(F::PVRTC_RGBA_4BPP, 1, 1), 32u); // at least 2 x 2 blocks
    EXPECT_EQ(MTL::pvrtcLevelSize(F::RGBA8Unorm, 64, 32), 0u);

    std::vector<std::string> errors;
    MTL::setValidationHandler([&](const std::string& message) { errors.push_back(message); });
    auto texture = device->newTexture(MTL::TextureDescriptor::texture2DDescriptor(F::PVRTC_RGB_4BPP, 8, 8, false));
    ASSERT_TRUE(texture);
    const auto data = sameBlocks(4, 0, opaqueA(31, 31, 15));
    texture->replaceRegion(MTL::Region::Make2D(0, 0, 4, 4), 0, data.data(), 0);
    texture->replaceRegion(MTL::Region::Make2D(0, 0, 8, 8), 0, data.data(), 32);
    MTL::setValidationHandler(nullptr);
    EXPECT_EQ(errors.size(), 2u);
    std::uint8_t texel[4] = {1, 1, 1, 1};
    texture->getBytes(texel, 4, MTL::Region::Make2D(3, 3, 1, 1), 0);
    EXPECT_EQ(texel[0], 0); // both refused: the level is untouched
}

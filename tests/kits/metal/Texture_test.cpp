/*
 * Exercises texture storage: creating textures, writing and reading single mip levels, refusing
 * bad requests and filling the smaller levels from level 0. Contents are checked by a round trip,
 * with replaceRegion putting bytes in and getBytes copying them out to plain memory. The mip
 * generation tests put a blit pass in between, which must be ended, committed and waited for
 * before the result is read. Each test makes its own device and textures; only the validation
 * handler is set outside them, so the test that installs it also clears it.
 */
#include "MetalTestSupport.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

using namespace metal_test;

TEST(Texture, ReplaceRegionAndGetBytesPerMipLevel)
{
    auto device = MTL::CreateSystemDefaultDevice();
    auto tex = device->newTexture(MTL::TextureDescriptor::texture2DDescriptor(MTL::PixelFormat::RGBA8Unorm, 8, 4, true));
    ASSERT_TRUE(tex);
    // 8x4 halves to 4x2, 2x1 and 1x1; a side that reaches 1 stays there while the other goes on
    // shrinking.
    EXPECT_EQ(tex->mipmapLevelCount(), 4u);
    EXPECT_EQ(tex->level(1).width, 4u);
    EXPECT_EQ(tex->level(3).height, 1u);
    // A 2x2 patch inside level 1, with padded source rows.
    std::uint8_t patch[2 * 12] = {};
    // Each source row is 12 bytes apart but holds only two texels, 8 bytes. The last 4 stay zero,
    // so a copy that ignored the stride would put zeros where the second row's 20 is expected.
    for (int i = 0; i < 8; ++i) {
        patch[i] = static_cast<std::uint8_t>(10 + i);
        patch[12 + i] = static_cast<std::uint8_t>(20 + i);
    }
    tex->replaceRegion(MTL::Region::Make2D(1, 0, 2, 2), 1, patch, 12);
    std::uint8_t back[4 * 2 * 4] = {};
    tex->getBytes(back, 16, MTL::Region::Make2D(0, 0, 4, 2), 1);
    EXPECT_EQ(back[0], 0);
    // The patch starts at x = 1, so its first byte lands at offset 4 of the 16-byte row and its
    // eighth, 10 + 7, at offset 11. Texels 0 and 3 lie outside it and stay zero.
    EXPECT_EQ(back[4], 10);
    EXPECT_EQ(back[11], 17);
    EXPECT_EQ(back[16 + 4], 20);
    EXPECT_EQ(back[16 + 12], 0);
    // Level 0 untouched.
    std::uint8_t level0[4] = {1, 1, 1, 1};
    // The buffer starts as ones, so a zero can only come from the copy.
    tex->getBytes(level0, 4, MTL::Region::Make2D(1, 0, 1, 1), 0);
    EXPECT_EQ(level0[0], 0);
}

// Small storage and storage of several megabytes (kept in huge pages) alike:
// every level reads as zero when new and keeps its own bytes after.
TEST(Texture, NewLevelsReadZeroAndKeepTheirOwnBytes)
{
    struct Size {
        MTL::UInteger width, height;
    };
    for (Size size : {Size{8, 4}, Size{1024, 1024}, Size{1500, 900}}) {
        SCOPED_TRACE(std::to_string(size.width) + "x" + std::to_string(size.height));
        auto device = MTL::CreateSystemDefaultDevice();
        auto tex = device->newTexture(
            MTL::TextureDescriptor::texture2DDescriptor(MTL::PixelFormat::RGBA8Unorm, size.width, size.height, true));
        ASSERT_TRUE(tex);
        for (MTL::UInteger i = 0; i < tex->mipmapLevelCount(); ++i) {
            const MTL::Texture::Level l = tex->level(i);
            // Filled with a non-zero value so that the zeros counted below must have been read
            // from the texture.
            std::vector<std::uint8_t> bytes(l.width * l.height * 4, 0xEE);
            // A row stride of 0 goes with a buffer of exactly width * height * 4 bytes, so the
            // rows have to be packed without gaps.
            tex->getBytes(bytes.data(), 0, MTL::Region::Make2D(0, 0, l.width, l.height), i);
            ASSERT_EQ(std::count(bytes.begin(), bytes.end(), 0), static_cast<std::ptrdiff_t>(bytes.size()))
                << "level " << i;
            // Each level gets its own non-zero value: level 0 holds 1, level 1 holds 2 and so on.
            std::fill(bytes.begin(), bytes.end(), static_cast<std::uint8_t>(i + 1));
            tex->replaceRegion(MTL::Region::Make2D(0, 0, l.width, l.height), i, bytes.data(), 0);
        }
        // Read back only after all levels are written, so a level whose storage overlapped
        // another's would show the wrong value.
        for (MTL::UInteger i = 0; i < tex->mipmapLevelCount(); ++i) {
            const MTL::Texture::Level l = tex->level(i);
            std::vector<std::uint8_t> bytes(l.width * l.height * 4);
            tex->getBytes(bytes.data(), 0, MTL::Region::Make2D(0, 0, l.width, l.height), i);
            EXPECT_EQ(std::count(bytes.begin(), bytes.end(), static_cast<std::uint8_t>(i + 1)),
                      static_cast<std::ptrdiff_t>(bytes.size()))
                << "level " << i;
        }
    }
}

TEST(Texture, RegionsOutsideTheLevelAreRefused)
{
    std::vector<std::string> errors;
    MTL::setValidationHandler([&](const std::string& m) { errors.push_back(m); });
    auto device = MTL::CreateSystemDefaultDevice();
    auto tex = device->newTexture(MTL::TextureDescriptor::texture2DDescriptor(MTL::PixelFormat::RGBA8Unorm, 4, 4, true));
    std::vector<std::uint8_t> bytes(64, 7);
    tex->replaceRegion(MTL::Region::Make2D(0, 0, 4, 4), 1, bytes.data(), 16); // level 1 is 2x2
    // Columns 3 and 4 are asked for, but level 0 ends at column 3.
    tex->replaceRegion(MTL::Region::Make2D(3, 0, 2, 1), 0, bytes.data(), 16);
    // A 4x4 texture has only levels 0 to 2.
    tex->replaceRegion(MTL::Region::Make2D(0, 0, 1, 1), 9, bytes.data(), 4);
    // The handler holds a reference to the local errors vector, so it must be removed before the
    // test returns.
    MTL::setValidationHandler(nullptr);
    EXPECT_EQ(errors.size(), 3u);
    std::uint8_t p[4];
    tex->getBytes(p, 4, MTL::Region::Make2D(0, 0, 1, 1), 1);
    // The source bytes are all 7, so zero shows that the refused write to level 1 did not store
    // even the part that would have fitted.
    EXPECT_EQ(p[0], 0);
}

TEST(Texture, CreationRefusesUnsupportedDescriptors)
{
    auto device = MTL::CreateSystemDefaultDevice();
    using P = MTL::PixelFormat;
    EXPECT_FALSE(device->newTexture(MTL::TextureDescriptor::texture2DDescriptor(static_cast<P>(1), 8, 8, false)));
    EXPECT_FALSE(device->newTexture(MTL::TextureDescriptor::texture2DDescriptor(P::RGBA8Unorm, 0, 8, false)));
    MTL::TextureDescriptor d = MTL::TextureDescriptor::texture2DDescriptor(P::RGBA8Unorm, 8, 8, false);
    // An 8x8 texture has at most four levels: 8, 4, 2 and 1.
    d.mipmapLevelCount = 5;
    EXPECT_FALSE(device->newTexture(d));
    EXPECT_TRUE(device->newTexture(MTL::TextureDescriptor::texture2DDescriptor(P::BGRA8Unorm, 3, 5, true)));
    EXPECT_TRUE(device->newTexture(MTL::TextureDescriptor::texture2DDescriptor(P::Depth32Float, 8, 8, false)));
}

TEST(Texture, MipGenerationTurnsACheckerboardGrey)
{
    auto device = MTL::CreateSystemDefaultDevice();
    auto queue = device->newCommandQueue();
    const unsigned size = 16;
    auto tex = device->newTexture(MTL::TextureDescriptor::texture2DDescriptor(MTL::PixelFormat::RGBA8Unorm, size, size, true));
    std::vector<std::uint8_t> texels(size * size * 4);
    for (unsigned y = 0; y < size; ++y)
        for (unsigned x = 0; x < size; ++x)
            for (int c = 0; c < 4; ++c)
                texels[(y * size + x) * 4 + c] = ((x ^ y) & 1) ? 255 : 0;
    tex->replaceRegion(MTL::Region::Make2D(0, 0, size, size), 0, texels.data(), size * 4);
    auto cb = queue->commandBuffer();
    auto blit = cb->blitCommandEncoder();
    blit->generateMipmaps(tex);
    blit->endEncoding();
    cb->commit();
    cb->waitUntilCompleted();
    // Every 2x2 block of the checkerboard holds two texels of 0 and two of 255, a mean of 127.5.
    // Level 1 is therefore already flat and later levels keep its value; the tolerance of 1 admits
    // rounding either way.
    for (unsigned level = 1; level < tex->mipmapLevelCount(); ++level) {
        unsigned s = size >> level;
        std::vector<std::uint8_t> out(s * s * 4);
        tex->getBytes(out.data(), s * 4, MTL::Region::Make2D(0, 0, s, s), level);
        for (std::uint8_t v : out)
            ASSERT_NEAR(v, 128, 1) << "level " << level;
    }
    std::uint8_t last[4];
    tex->getBytes(last, 4, MTL::Region::Make2D(0, 0, 1, 1), tex->mipmapLevelCount() - 1);
    EXPECT_NEAR(last[0], 128, 1);
}

TEST(Texture, MipGenerationAveragesOddSizes)
{
    auto device = MTL::CreateSystemDefaultDevice();
    auto queue = device->newCommandQueue();
    auto tex = device->newTexture(MTL::TextureDescriptor::texture2DDescriptor(MTL::PixelFormat::RGBA8Unorm, 3, 1, true));
    ASSERT_EQ(tex->mipmapLevelCount(), 2u);
    const std::uint8_t texels[] = {0, 0, 0, 0, 100, 100, 100, 100, 200, 200, 200, 200};
    tex->replaceRegion(MTL::Region::Make2D(0, 0, 3, 1), 0, texels, 12);
    auto cb = queue->commandBuffer();
    auto blit = cb->blitCommandEncoder();
    blit->generateMipmaps(tex);
    blit->endEncoding();
    cb->commit();
    cb->waitUntilCompleted();
    std::uint8_t p[4];
    tex->getBytes(p, 4, MTL::Region::Make2D(0, 0, 1, 1), 1);
    // Halving a width of 3 leaves one texel, and 50 is the mean of the first two, 0 and 100. The
    // third, 200, does not count; an even average of all three would give 100.
    EXPECT_EQ(p[0], 50);
}

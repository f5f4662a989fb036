#include "MetalTestSupport.h"

#include "kits/metal/src/TexelSummary.h"

#include <gtest/gtest.h>

using namespace metal_test;

namespace {

MTL::TexturePtr texture(unsigned width, unsigned height, unsigned levels = 1)
{
    auto device = MTL::CreateSystemDefaultDevice();
    MTL::TextureDescriptor d = MTL::TextureDescriptor::texture2DDescriptor(MTL::PixelFormat::RGBA8Unorm, width, height, false);
    d.mipmapLevelCount = levels;
    return device->newTexture(d);
}

void setTexel(MTL::Texture& tex, unsigned x, unsigned y, RGBA c, unsigned level = 0)
{
    tex.replaceRegion(MTL::Region::Make2D(x, y, 1, 1), level, c.data(), 4);
}

} // namespace

// Up to 256x256 rectangles are answered texel by texel; larger textures by
// blocks (2x2 at 512x512), where a texel makes its whole block non-empty and
// nothing outside it. Alpha and colour are told apart; "every" asks whether
// no block of the rectangle is empty.
TEST(TexelSummary, RectanglesAnswerForTheTexelsOrBlocksTheyTouch)
{
    auto small = texture(19, 10);
    setTexel(*small, 9, 5, {0, 0, 0, 7});   // alpha only
    setTexel(*small, 18, 9, {40, 0, 0, 0}); // colour only, the last texel
    MTL::detail::TexelSummary& s = *small->summary();
    s.ensureBlocks(*small);
    EXPECT_FALSE(s.uniform());
    EXPECT_TRUE(s.anyTexel(9, 5, 9, 5));
    EXPECT_TRUE(s.anyAlpha(0, 0, 9, 5));
    EXPECT_FALSE(s.anyAlpha(8, 4, 8, 5));
    EXPECT_FALSE(s.anyAlpha(10, 0, 18, 9));
    EXPECT_TRUE(s.anyTexel(18, 9, 18, 9));
    EXPECT_FALSE(s.anyAlpha(16, 8, 18, 9));
    EXPECT_FALSE(s.anyTexel(0, 0, 8, 9));
    EXPECT_TRUE(s.anyTexel(0, 0, 18, 9));
    EXPECT_TRUE(s.everyTexel(9, 5, 9, 5));
    EXPECT_FALSE(s.everyTexel(9, 5, 10, 5));
    EXPECT_FALSE(s.everyAlpha(18, 9, 18, 9));

    auto large = texture(512, 512);
    setTexel(*large, 301, 200, {1, 1, 1, 1});
    MTL::detail::TexelSummary& l = *large->summary();
    l.ensureBlocks(*large);
    EXPECT_TRUE(l.anyAlpha(300, 201, 300, 201)); // same 2x2 block
    EXPECT_FALSE(l.anyTexel(302, 200, 511, 511));
    EXPECT_FALSE(l.anyTexel(0, 0, 299, 511));
    EXPECT_TRUE(l.anyTexel(0, 0, 511, 511));
    EXPECT_TRUE(l.everyTexel(300, 200, 301, 201));
    EXPECT_FALSE(l.everyTexel(300, 200, 303, 201));

    // The counts behind both answers: blocks holding such a texel, and all
    // blocks the rectangle touches.
    EXPECT_EQ(s.texelBlocks(9, 5, 18, 9), 2u);
    EXPECT_EQ(s.alphaBlocks(9, 5, 18, 9), 1u);
    EXPECT_EQ(s.blocks(9, 5, 18, 9), 50u);
    EXPECT_EQ(l.texelBlocks(299, 199, 303, 203), 1u);
    EXPECT_EQ(l.blocks(299, 199, 303, 203), 9u); // blocks 149..151 by 99..101
    EXPECT_EQ(l.alphaBlocks(0, 0, 299, 511), 0u);
}

// A texture is uniform only when every texel of every level is the same;
// a change made after a summary was taken is seen by the next one.
TEST(TexelSummary, UniformTexturesAndChangesAfterASummary)
{
    auto tex = texture(8, 8, 4);
    const std::vector<std::uint8_t> grey(8 * 8 * 4, 90);
    for (unsigned level = 0; level < 4; ++level) {
        const unsigned side = 8u >> level;
        tex->replaceRegion(MTL::Region::Make2D(0, 0, side, side), level, grey.data(), side * 4);
    }
    EXPECT_TRUE(tex->summary()->uniform());
    EXPECT_EQ(tex->summary()->uniformTexel(), 0x5A5A5A5Au);

    setTexel(*tex, 0, 0, {90, 90, 90, 91}, 3); // the 1x1 level differs
    EXPECT_FALSE(tex->summary()->uniform());

    setTexel(*tex, 0, 0, {90, 90, 90, 90}, 3);
    EXPECT_TRUE(tex->summary()->uniform());
    tex->level(1).data[5] = 0; // drawn into, as a pass would
    tex->contentsChanged();
    EXPECT_FALSE(tex->summary()->uniform());
}

// A pass takes a texture's summary for one draw and may take it again for a
// later draw after the texels changed (replaced from another thread): the
// summary the first draw took still answers, for the texels as they were.
TEST(TexelSummary, ASummaryTakenStaysWhenTheTexelsChange)
{
    auto tex = texture(16, 16);
    setTexel(*tex, 3, 4, {0, 0, 0, 255});
    const std::shared_ptr<MTL::detail::TexelSummary> before = tex->summary();
    before->ensureBlocks(*tex);
    setTexel(*tex, 3, 4, {0, 0, 0, 0});
    setTexel(*tex, 12, 12, {0, 0, 0, 255});
    const std::shared_ptr<MTL::detail::TexelSummary> after = tex->summary();
    after->ensureBlocks(*tex);
    EXPECT_NE(before, after);
    EXPECT_TRUE(before->anyAlpha(3, 4, 3, 4));
    EXPECT_FALSE(before->anyAlpha(12, 12, 12, 12));
    EXPECT_FALSE(after->anyAlpha(3, 4, 3, 4));
    EXPECT_TRUE(after->anyAlpha(12, 12, 12, 12));
}

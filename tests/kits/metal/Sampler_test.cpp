#include "MetalTestSupport.h"

#include "kits/metal/src/Bilinear8.h"
#include "kits/metal/src/Sampler.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>
#include <utility>

using namespace metal_test;

namespace {

// 2x2 texture: red, green / blue, white (row 0 first).
MTL::TexturePtr fourTexels(Target& t)
{
    auto tex = t.device->newTexture(MTL::TextureDescriptor::texture2DDescriptor(MTL::PixelFormat::RGBA8Unorm, 2, 2, false));
    const std::uint8_t texels[] = {255, 0, 0, 255, 0, 255, 0, 255, 0, 0, 255, 255, 255, 255, 255, 255};
    tex->replaceRegion(MTL::Region::Make2D(0, 0, 2, 2), 0, texels, 8);
    return tex;
}

void drawTexturedQuad(Target& t, const MTL::TexturePtr& tex, const MTL::SamplerDescriptor& sd)
{
    auto pso = t.pipeline("test_vs_textured", "test_fs_textured");
    auto sampler = t.device->newSamplerState(sd);
    // uv (0,0) at the top-left of the target.
    std::vector<Vertex> v = {V(-1, 1, 0.5f, {}, 0, 0), V(1, 1, 0.5f, {}, 1, 0), V(1, -1, 0.5f, {}, 1, 1),
                             V(-1, 1, 0.5f, {}, 0, 0), V(1, -1, 0.5f, {}, 1, 1), V(-1, -1, 0.5f, {}, 0, 1)};
    t.render([&](MTL::RenderCommandEncoder& e) {
        e.setRenderPipelineState(pso);
        e.setFragmentTexture(tex, 0);
        e.setFragmentSamplerState(sampler, 0);
        Target::drawVertices(e, v);
    });
}

// A texture of width x height texels (row by row, four bytes each) with its
// mip chain generated from them.
MTL::TexturePtr mippedTexture(Target& t, unsigned width, unsigned height, const std::vector<std::uint8_t>& texels,
                              MTL::PixelFormat format = MTL::PixelFormat::RGBA8Unorm)
{
    auto tex = t.device->newTexture(MTL::TextureDescriptor::texture2DDescriptor(format, width, height, true));
    tex->replaceRegion(MTL::Region::Make2D(0, 0, width, height), 0, texels.data(), width * 4);
    auto cb = t.queue->commandBuffer();
    auto blit = cb->blitCommandEncoder();
    blit->generateMipmaps(tex);
    blit->endEncoding();
    cb->commit();
    cb->waitUntilCompleted();
    return tex;
}

} // namespace

TEST(Sampler, TexturedQuadNearest)
{
    Target t(8, 8);
    MTL::SamplerDescriptor sd; // nearest, clamp
    drawTexturedQuad(t, fourTexels(t), sd);
    EXPECT_EQ(t.pixel(1, 1), (RGBA{255, 0, 0, 255}));
    EXPECT_EQ(t.pixel(6, 2), (RGBA{0, 255, 0, 255}));
    EXPECT_EQ(t.pixel(3, 4), (RGBA{0, 0, 255, 255}));
    EXPECT_EQ(t.pixel(4, 7), (RGBA{255, 255, 255, 255}));
    EXPECT_EQ(t.pixel(3, 3), (RGBA{255, 0, 0, 255}));
    EXPECT_EQ(t.pixel(4, 3), (RGBA{0, 255, 0, 255}));
}

TEST(Sampler, TexturedQuadLinearClampAndRepeat)
{
    Target t(8, 8);
    MTL::SamplerDescriptor sd;
    sd.minFilter = sd.magFilter = MTL::SamplerMinMagFilter::Linear;
    drawTexturedQuad(t, fourTexels(t), sd);
    // Pixel (3, 3): texel coordinate 0.375 in both directions, weights
    // 0.625 * 0.625 red, 0.375 * 0.625 green, 0.625 * 0.375 blue, 0.375^2 white.
    auto near = [](RGBA p, float r, float g, float b) {
        EXPECT_NEAR(p[0], r * 255, 1.0f);
        EXPECT_NEAR(p[1], g * 255, 1.0f);
        EXPECT_NEAR(p[2], b * 255, 1.0f);
    };
    float red = 0.625f * 0.625f, green = 0.375f * 0.625f, blue = 0.625f * 0.375f, white = 0.375f * 0.375f;
    near(t.pixel(3, 3), red + white, green + white, blue + white);
    near(t.pixel(0, 0), 1, 0, 0); // clamped corner
    sd.sAddressMode = sd.tAddressMode = MTL::SamplerAddressMode::Repeat;
    drawTexturedQuad(t, fourTexels(t), sd);
    // Pixel (0, 0): texel coordinate -0.375 wraps: weights 0.375 from texel 1
    // and 0.625 from texel 0 in each direction.
    near(t.pixel(0, 0), 0.625f * 0.625f + 0.375f * 0.375f, 0.375f * 0.625f + 0.375f * 0.375f,
         0.625f * 0.375f + 0.375f * 0.375f);
}

TEST(Sampler, MinificationPicksTheMipLevelFromDerivatives)
{
    // 16x16 texture whose levels are flat colours; drawn onto 4x4 pixels the
    // footprint is 4 texels per pixel: level 2.
    Target t(4, 4);
    auto tex = t.device->newTexture(MTL::TextureDescriptor::texture2DDescriptor(MTL::PixelFormat::RGBA8Unorm, 16, 16, true));
    ASSERT_EQ(tex->mipmapLevelCount(), 5u);
    for (unsigned level = 0; level < 5; ++level) {
        unsigned s = 16 >> level;
        std::vector<std::uint8_t> texels(s * s * 4);
        for (unsigned i = 0; i < s * s; ++i) {
            texels[i * 4] = static_cast<std::uint8_t>(level * 50);
            texels[i * 4 + 3] = 255;
        }
        tex->replaceRegion(MTL::Region::Make2D(0, 0, s, s), level, texels.data(), s * 4);
    }
    struct Case {
        MTL::SamplerMipFilter mip;
        float lodMin, lodMax;
        int red;
    };
    const Case cases[] = {
        {MTL::SamplerMipFilter::NotMipmapped, 0.0f, 100.0f, 0},
        {MTL::SamplerMipFilter::Nearest, 0.0f, 100.0f, 100},
        {MTL::SamplerMipFilter::Linear, 0.0f, 100.0f, 100},
        {MTL::SamplerMipFilter::Linear, 0.0f, 1.0f, 50},
        {MTL::SamplerMipFilter::Linear, 3.0f, 100.0f, 150},
        {MTL::SamplerMipFilter::Linear, 2.5f, 100.0f, 125}, // halfway between levels 2 and 3
        {MTL::SamplerMipFilter::Linear, 9.0f, 100.0f, 200}, // past the last level: clamped to it
    };
    for (const Case& c : cases) {
        MTL::SamplerDescriptor sd;
        sd.minFilter = sd.magFilter = MTL::SamplerMinMagFilter::Linear;
        sd.mipFilter = c.mip;
        sd.lodMinClamp = c.lodMin;
        sd.lodMaxClamp = c.lodMax;
        drawTexturedQuad(t, tex, sd);
        EXPECT_NEAR(t.pixel(1, 2)[0], c.red, 1) << static_cast<int>(c.mip) << " " << c.lodMin << " " << c.lodMax;
    }
}

TEST(Sampler, UnboundTextureSamplesOpaqueBlack)
{
    Target t(4, 4);
    auto pso = t.pipeline("test_vs_textured", "test_fs_textured");
    t.render(
        [&](MTL::RenderCommandEncoder& e) {
            e.setRenderPipelineState(pso);
            Target::drawVertices(e, {V(-1, -1), V(3, -1), V(-1, 3)});
        },
        {1, 1, 1, 1});
    EXPECT_EQ(t.pixel(2, 2), (RGBA{0, 0, 0, 255}));
}

// The 256-bit trilinear path must give the same bytes as the 128-bit one.
// A texture whose texels are all the same (a solid colour, as the GUI's
// white one) samples as that texel with every filter, at every level, for
// both byte orders.
TEST(Sampler, ASolidTextureSamplesItsTexel)
{
    Target t(40, 24);
    auto pso = t.pipeline("test_vs_textured", "test_fs_textured");
    for (auto format : {MTL::PixelFormat::RGBA8Unorm, MTL::PixelFormat::BGRA8Unorm})
        for (auto mip : {MTL::SamplerMipFilter::NotMipmapped, MTL::SamplerMipFilter::Linear})
            for (auto filter : {MTL::SamplerMinMagFilter::Nearest, MTL::SamplerMinMagFilter::Linear}) {
                const std::vector<std::uint8_t> texels = [] {
                    std::vector<std::uint8_t> b;
                    for (int i = 0; i < 16 * 8; ++i)
                        b.insert(b.end(), {10, 200, 30, 128});
                    return b;
                }();
                auto tex = mippedTexture(t, 16, 8, texels, format);
                MTL::SamplerDescriptor sd;
                sd.minFilter = sd.magFilter = filter;
                sd.mipFilter = mip;
                auto sampler = t.device->newSamplerState(sd);
                // Minified at the far end, magnified at the near one.
                const std::vector<Vertex> v = {V(-1, -1, 0.5f, {}, -2, -3, 1), V(1, -1, 0.5f, {}, 5, -3, 1),
                                               V(1, 1, 0.5f, {}, 5, 9, 8),     V(-1, -1, 0.5f, {}, -2, -3, 1),
                                               V(1, 1, 0.5f, {}, 5, 9, 8),     V(-1, 1, 0.5f, {}, -2, 9, 8)};
                t.render([&](MTL::RenderCommandEncoder& e) {
                    e.setRenderPipelineState(pso);
                    e.setFragmentTexture(tex, 0);
                    e.setFragmentSamplerState(sampler, 0);
                    Target::drawVertices(e, v);
                });
                // The target is RGBA: a BGRA texel's first byte is blue.
                const RGBA want = format == MTL::PixelFormat::RGBA8Unorm ? RGBA{10, 200, 30, 128} : RGBA{30, 200, 10, 128};
                int matching = 0;
                for (unsigned y = 0; y < t.height; ++y)
                    for (unsigned x = 0; x < t.width; ++x)
                        matching += t.pixel(x, y) == want;
                EXPECT_EQ(matching, static_cast<int>(t.width * t.height));
            }
}

TEST(Sampler, WideAndNarrowFilteringPathsAgree)
{
    Target t(96, 64);
    auto pso = t.pipeline("test_vs_textured", "test_fs_textured");
    // Power-of-two sides, and sides whose levels are not (repeating them
    // takes the general path; clamping them stays on the wide one).
    for (auto [width, height] : {std::pair<unsigned, unsigned>{64, 32}, {48, 20}}) {
        std::vector<std::uint8_t> texels(width * height * 4);
        for (std::size_t i = 0; i < texels.size(); ++i)
            texels[i] = static_cast<std::uint8_t>((i * 89) ^ (i >> 5));
        auto tex = mippedTexture(t, width, height, texels);
        // A receding, stretched quad so the level of detail varies across it:
        // minified everywhere at scale 1; at the small scale its near end is
        // magnified, so fragment batches mix quads filtered between two levels
        // with quads that read one.
        // Between levels, and on one level (no mip filtering: the batch of
        // single-level bilinear quads).
        for (auto mip : {MTL::SamplerMipFilter::Linear, MTL::SamplerMipFilter::NotMipmapped})
        for (float scale : {1.0f, 0.15f})
        for (auto mode : {MTL::SamplerAddressMode::Repeat, MTL::SamplerAddressMode::ClampToEdge}) {
            const float u0 = -3 * scale, u1 = 5 * scale, v0 = -2 * scale, v1 = 7 * scale;
            std::vector<Vertex> v = {V(-1, -1, 0.5f, {}, u0, v0, 1), V(1, -1, 0.5f, {}, u1, v0, 1),
                                     V(1, 1, 0.5f, {}, u1, v1, 6),   V(-1, -1, 0.5f, {}, u0, v0, 1),
                                     V(1, 1, 0.5f, {}, u1, v1, 6),   V(-1, 1, 0.5f, {}, u0, v1, 6)};
            MTL::SamplerDescriptor sd;
            sd.minFilter = sd.magFilter = MTL::SamplerMinMagFilter::Linear;
            sd.mipFilter = mip;
            sd.sAddressMode = sd.tAddressMode = mode;
            auto sampler = t.device->newSamplerState(sd);
            auto draw = [&](bool wide) {
                MTL::detail::setSamplerVectorWidth(wide);
                t.render([&](MTL::RenderCommandEncoder& e) {
                    e.setRenderPipelineState(pso);
                    e.setFragmentTexture(tex, 0);
                    e.setFragmentSamplerState(sampler, 0);
                    Target::drawVertices(e, v);
                });
                return t.bytes();
            };
            auto narrow = draw(false);
            auto wide = draw(true);
            MTL::detail::setSamplerVectorWidth(true);
            EXPECT_TRUE(narrow == wide) << width << "x" << height << " scale " << scale << " mip filter "
                                        << static_cast<int>(mip);
            // The quad really spans several levels: not one flat colour.
            EXPECT_NE(std::count(narrow.begin(), narrow.end(), narrow[0]), static_cast<long>(narrow.size()));
        }
    }
}

namespace {

// Every blend of two 8-bit channels with every weight 0..256, through the
// 256-bit filter's blend (weights as it takes them: w * 128, 256 as 32767);
// the number that differ from (a (256 - w) + b w + 128) / 256.
__attribute__((target("avx2"))) int wideBlendsOff()
{
    int off = 0;
    for (int w = 0; w <= 256; ++w) {
        const __m256i weight = _mm256_set1_epi16(static_cast<short>(std::min(w * 128, 32767)));
        for (int a = 0; a < 256; ++a)
            for (int b0 = 0; b0 < 256; b0 += 16) {
                const __m256i x = _mm256_set1_epi16(static_cast<short>(a));
                const __m256i y = _mm256_add_epi16(_mm256_set1_epi16(static_cast<short>(b0)),
                                                   _mm256_setr_epi16(0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15));
                alignas(32) std::uint16_t got[16];
                _mm256_store_si256(reinterpret_cast<__m256i*>(got), MTL::detail::lerp16x(x, y, weight));
                for (int i = 0; i < 16; ++i)
                    off += got[i] != (a * (256 - w) + (b0 + i) * w + 128) >> 8;
            }
    }
    return off;
}

} // namespace

TEST(Sampler, WideBlendRoundsEveryChannelAndWeightAsDocumented)
{
    if (!__builtin_cpu_supports("avx2"))
        GTEST_SKIP() << "no AVX2";
    EXPECT_EQ(wideBlendsOff(), 0);
}

namespace {

// Texture-unit filtering written out lane by lane, the way the kit documents
// it: a repeating coordinate keeps its fraction, a clamped one stays within
// -1..2; scaled to the level, less half a texel, rounded half up to 1/256 of
// a texel (exactly, in doubles): its whole part and its fraction, the 8-bit
// weight; wrapped or clamped neighbours; each channel blended in 16-bit fixed
// point, (a (256 - w) + b w + 128) / 256, across, then down, then between the
// two levels.
struct ReferenceTexture {
    struct Level {
        int width, height;
        std::vector<std::uint8_t> texels;
    };
    std::vector<Level> levels;
    bool repeat = true;

    int wrap(int i, int size) const
    {
        if (repeat)
            return ((i % size) + size) % size;
        return std::min(std::max(i, 0), size - 1);
    }
    static int blend(int a, int b, int w) { return (a * (256 - w) + b * w + 128) >> 8; }
    // Position in 1/256 texels of a level size texels wide.
    long long position(float c, int size) const
    {
        const double kept = repeat ? static_cast<double>(c) - std::trunc(static_cast<double>(c))
                                   : std::min(std::max(static_cast<double>(c), -1.0), 2.0);
        return static_cast<long long>(std::floor(kept * size * 256.0 - 128.0 + 0.5));
    }

    // Channel c of the bilinear sample of level l at (u, v), 0..255.
    int bilinear(int l, float u, float v, int c) const
    {
        const Level& level = levels[static_cast<std::size_t>(l)];
        const long long px = position(u, level.width), py = position(v, level.height);
        const int x0 = static_cast<int>(px >> 8), y0 = static_cast<int>(py >> 8);
        const int wx = static_cast<int>(px & 255), wy = static_cast<int>(py & 255);
        auto at = [&](int x, int y) {
            return level.texels[(static_cast<std::size_t>(wrap(y, level.height)) * level.width + wrap(x, level.width)) * 4 + c];
        };
        const int top = blend(at(x0, y0), at(x0 + 1, y0), wx);
        const int bottom = blend(at(x0, y0 + 1), at(x0 + 1, y0 + 1), wx);
        return blend(top, bottom, wy);
    }
    // Between levels l and l + 1 with the coarser one's weight f8; f8 0
    // reads level l alone.
    int trilinear(int l, int f8, float u, float v, int c) const
    {
        const int fine = bilinear(l, u, v, c);
        return f8 == 0 ? fine : blend(fine, bilinear(l + 1, u, v, c), f8);
    }
};

} // namespace

namespace {

void trilinearLanesMatchReference(unsigned kW, unsigned kH)
{
    Target t(4, 4);
    std::vector<std::uint8_t> texels(kW * kH * 4);
    std::uint32_t seed = 12345;
    for (auto& b : texels) {
        seed = seed * 1664525u + 1013904223u;
        b = static_cast<std::uint8_t>(seed >> 24);
    }
    auto tex = mippedTexture(t, kW, kH, texels);
    ReferenceTexture ref;
    for (unsigned l = 0; l < tex->mipmapLevelCount(); ++l) {
        const int w = std::max(1, static_cast<int>(kW >> l)), h = std::max(1, static_cast<int>(kH >> l));
        ReferenceTexture::Level level{w, h, std::vector<std::uint8_t>(static_cast<std::size_t>(w * h * 4))};
        tex->getBytes(level.texels.data(), static_cast<MTL::UInteger>(w * 4),
                      MTL::Region::Make2D(0, 0, static_cast<MTL::UInteger>(w), static_cast<MTL::UInteger>(h)), l);
        ref.levels.push_back(std::move(level));
    }
    const int lastLevel = static_cast<int>(tex->mipmapLevelCount()) - 1;

    // A quad: where its first lane samples, and its level of detail as the
    // finer level and the coarser one's weight (lod = level + f8 / 256).
    struct Quad {
        float u, v;
        int level, f8;
    };
    struct Batch {
        const char* name;
        Quad quads[4];
        unsigned present; // one bit per quad
        // Steps between lanes that the coordinates hold exactly only where
        // the texture's sides are powers of two.
        bool powerOfTwoSides = false;
    };
    const Batch batches[] = {
        {"one pair of levels", {{0.10f, 0.20f, 1, 64}, {0.13f, 0.20f, 1, 128}, {0.16f, 0.24f, 1, 192}, {0.19f, 0.24f, 1, 32}}, 0xF},
        {"wrapping coordinates", {{-0.02f, 0.98f, 2, 64}, {0.99f, -0.03f, 2, 128}, {1.7f, -1.4f, 2, 96}, {-3.25f, 2.01f, 2, 224}}, 0xF},
        // Far from the texture (steps between lanes that such coordinates
        // still hold exactly): repeating reads what the fraction reads, to
        // the last bit of the coordinate; clamping reads the edges.
        {"far coordinates", {{1000.37f, -2047.61f, 1, 0}, {-70000.3f, 513.77f, 0, 0}, {3.0e9f, -2.5e9f, -1, 0}, {-6.0e7f, 1.0e38f, -1, 0}}, 0xF},
        {"mixed levels", {{0.3f, 0.6f, 0, 192}, {0.4f, 0.6f, 2, 64}, {0.5f, 0.7f, 3, 128}, {0.6f, 0.7f, 1, 160}}, 0xF},
        // One level for the whole batch, texel positions far past 32 bits.
        {"far coordinates on one level", {{300000.3f, 5000.7f, 1, 0}, {-400000.6f, 777.1f, 1, 0}, {310000.4f, -3000.2f, 1, 0}, {-350000.8f, 12.9f, 1, 0}}, 0xF, true},
        {"a pair of levels per pair of quads", {{0.21f, 0.13f, 1, 64}, {0.27f, 0.13f, 1, 192}, {0.21f, 0.52f, 3, 32}, {0.27f, 0.52f, 3, 160}}, 0xF},
        {"magnified and minified", {{0.31f, 0.47f, -1, 0}, {0.35f, 0.47f, 1, 128}, {0.39f, 0.51f, -2, 0}, {0.43f, 0.51f, 2, 32}}, 0xF},
        {"past the last level", {{0.2f, 0.3f, lastLevel + 1, 0}, {0.6f, 0.3f, lastLevel - 1, 128}, {0.2f, 0.7f, lastLevel + 2, 0}, {0.6f, 0.7f, 0, 64}}, 0xF},
        {"quads left out", {{0.25f, 0.25f, 1, 64}, {0.28f, 0.25f, 1, 128}, {0.31f, 0.29f, 1, 192}, {0.34f, 0.29f, 1, 32}}, 0x5},
        {"one quad", {{0.55f, 0.15f, 2, 96}, {0.0f, 0.0f, 2, 96}, {0.0f, 0.0f, 2, 96}, {0.0f, 0.0f, 2, 96}}, 0x1},
        {"two levels before the last", {{0.12f, 0.31f, lastLevel - 2, 160}, {0.47f, 0.31f, lastLevel - 2, 96},
                                         {0.12f, 0.68f, lastLevel - 2, 224}, {0.47f, 0.68f, lastLevel - 2, 32}}, 0xF},
    };
    for (auto mode : {MTL::SamplerAddressMode::Repeat, MTL::SamplerAddressMode::ClampToEdge}) {
        MTL::SamplerDescriptor sd;
        sd.minFilter = sd.magFilter = MTL::SamplerMinMagFilter::Linear;
        sd.mipFilter = MTL::SamplerMipFilter::Linear;
        sd.sAddressMode = sd.tAddressMode = mode;
        ref.repeat = mode == MTL::SamplerAddressMode::Repeat;
        for (const Batch& b : batches) {
            if (b.powerOfTwoSides && ((kW & (kW - 1)) != 0 || (kH & (kH - 1)) != 0))
                continue;
            MTL::LaneFloat u{}, v{};
            std::uint32_t mask = 0;
            for (unsigned q = 0; q < 4; ++q) {
                const Quad& quad = b.quads[q];
                // Texels of level 0 per pixel step: 2^lod, along u across and
                // along v down.
                const float lod = static_cast<float>(quad.level) + static_cast<float>(quad.f8) / 256.0f;
                const float step = std::exp2(lod);
                for (unsigned lane = 0; lane < 4; ++lane) {
                    u[4 * q + lane] = quad.u + static_cast<float>(lane & 1) * step / kW;
                    v[4 * q + lane] = quad.v + static_cast<float>(lane >> 1) * step / kH;
                }
                if ((b.present >> q) & 1)
                    mask |= 0xFu << (4 * q);
            }
            for (bool wide : {false, true}) {
                MTL::detail::setSamplerVectorWidth(wide);
                MTL::LaneFloat rgba[4] = {};
                MTL::detail::sampleLanes(*tex, sd, u, v, mask, rgba);
                for (unsigned q = 0; q < 4; ++q) {
                    const Quad& quad = b.quads[q];
                    const bool present = (b.present >> q) & 1;
                    // Magnified quads read level 0; past the last level, it.
                    const int level = quad.level < 0 ? 0 : std::min(quad.level, lastLevel);
                    const int f8 = quad.level < 0 || quad.level >= lastLevel ? 0 : quad.f8;
                    for (unsigned lane = 4 * q; lane < 4 * q + 4; ++lane)
                        for (int c = 0; c < 4; ++c) {
                            const float want =
                                present ? static_cast<float>(ref.trilinear(level, f8, u[lane], v[lane], c)) * (1.0f / 255.0f)
                                        : 0.0f;
                            EXPECT_EQ(rgba[c][lane], want)
                                << b.name << ", " << (ref.repeat ? "repeat" : "clamp") << ", " << (wide ? "wide" : "narrow")
                                << ", lane " << lane << ", channel " << c;
                        }
                }
            }
            MTL::detail::setSamplerVectorWidth(true);
        }
    }
}

} // namespace

// Batches of four quads, each quad's texture coordinates stepping by a
// chosen footprint so its level of detail is known (log2 of texels per
// pixel; fractions of 1/4 and 1/8 give exact blend weights), sampled through
// every filtering width and compared lane by lane with the reference:
// repeating and clamped, coordinates outside 0..1, magnified quads, quads
// past the last level, batches whose quads share their levels and batches
// that mix them, and batches with quads left out (their lanes read 0). On
// a texture with power-of-two sides, and on one whose levels stop halving
// (40 x 24 down to 5 x 3, then 2 x 1): texel positions on a level do not
// follow from those on the level above.
TEST(Sampler, TrilinearLanesMatchAReferenceFilter)
{
    for (auto [kW, kH] : {std::pair<unsigned, unsigned>{64, 32}, {40, 24}}) {
        SCOPED_TRACE(testing::Message() << kW << "x" << kH);
        trilinearLanesMatchReference(kW, kH);
    }
}

// A NaN coordinate in one lane of a batch whose other coordinates lie near
// the texture: the wide path reads it as the narrow path does, whether it
// finds the lane's texel position from the coordinate or from its fraction.
// The NaN sits in each quad in turn, in a lane the level of detail does not
// read, and every quad is magnified, so the batch reads one level.
TEST(Sampler, ANaNCoordinateSamplesAsTheNarrowPathDoes)
{
    Target t(4, 4);
    constexpr unsigned kW = 64, kH = 32;
    std::vector<std::uint8_t> texels(kW * kH * 4);
    for (std::size_t i = 0; i < texels.size(); ++i)
        texels[i] = static_cast<std::uint8_t>((i * 131) ^ (i >> 3));
    auto tex = mippedTexture(t, kW, kH, texels);
    MTL::SamplerDescriptor sd;
    sd.minFilter = sd.magFilter = MTL::SamplerMinMagFilter::Linear;
    sd.mipFilter = MTL::SamplerMipFilter::Linear;
    sd.sAddressMode = sd.tAddressMode = MTL::SamplerAddressMode::Repeat;
    for (unsigned nanQuad = 0; nanQuad < 4; ++nanQuad)
        for (bool inU : {true, false}) {
            MTL::LaneFloat u{}, v{};
            for (unsigned lane = 0; lane < MTL::kLanes; ++lane) {
                u[lane] = 0.3f + 0.05f * static_cast<float>(lane / 4) + 0.001f * static_cast<float>(lane & 1);
                v[lane] = 0.6f + 0.002f * static_cast<float>(lane >> 1 & 1);
            }
            (inU ? u : v)[4 * nanQuad + 3] = std::numeric_limits<float>::quiet_NaN();
            MTL::LaneFloat got[2][4] = {};
            for (bool wide : {false, true}) {
                MTL::detail::setSamplerVectorWidth(wide);
                MTL::detail::sampleLanes(*tex, sd, u, v, 0xFFFF, got[wide]);
            }
            MTL::detail::setSamplerVectorWidth(true);
            for (int c = 0; c < 4; ++c)
                EXPECT_EQ(std::memcmp(&got[0][c], &got[1][c], sizeof got[0][c]), 0)
                    << "NaN in quad " << nanQuad << (inU ? " u" : " v") << ", channel " << c;
        }
}

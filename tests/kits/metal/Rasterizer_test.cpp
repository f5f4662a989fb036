#include "MetalTestSupport.h"

#include <gtest/gtest.h>

#include <cmath>
#include <random>

using namespace metal_test;

namespace {

const std::array<float, 4> kRed{1, 0, 0, 1};
const std::array<float, 4> kGreen{0, 1, 0, 1};
const std::array<float, 4> kBlue{0, 0, 1, 1};

std::vector<Vertex> fullQuad(float z, std::array<float, 4> c)
{
    return {V(-1, -1, z, c), V(1, -1, z, c), V(1, 1, z, c), V(-1, -1, z, c), V(1, 1, z, c), V(-1, 1, z, c)};
}

int countPixels(const Target& t, RGBA want)
{
    int n = 0;
    for (unsigned y = 0; y < t.height; ++y)
        for (unsigned x = 0; x < t.width; ++x)
            n += t.pixel(x, y) == want;
    return n;
}

} // namespace

TEST(Rasterizer, TriangleInteriorHasItsColourAndTheRestTheClearColour)
{
    Target t(32, 32);
    auto pso = t.pipeline();
    t.render(
        [&](MTL::RenderCommandEncoder& e) {
            e.setRenderPipelineState(pso);
            // Counter-clockwise on screen, left half of the target.
            Target::drawVertices(e, {V(-1, -1, 0.5f, kRed), V(0, -1, 0.5f, kRed), V(-1, 1, 0.5f, kRed)});
        },
        {0, 0, 1, 1});
    EXPECT_EQ(t.pixel(2, 28), (RGBA{255, 0, 0, 255})); // near the bottom-left corner (y grows down)
    EXPECT_EQ(t.pixel(28, 2), (RGBA{0, 0, 255, 255}));
    EXPECT_EQ(t.pixel(20, 28), (RGBA{0, 0, 255, 255})); // right of the triangle
    // The hypotenuse runs from (16, 32) to (0, 0): half the left half is covered.
    EXPECT_NEAR(countPixels(t, RGBA{255, 0, 0, 255}), 32 * 16 / 2, 16);
}

TEST(Rasterizer, VaryingsArePerspectiveCorrect)
{
    Target t(16, 16);
    auto pso = t.pipeline();
    // Same screen triangle, different w per vertex: red varies along it.
    Vertex a = V(-1, -1, 0.5f, {0, 0, 0, 1}, 0, 0, 1.0f);
    Vertex b = V(1, -1, 0.5f, {1, 0, 0, 1}, 0, 0, 4.0f);
    Vertex c = V(-1, 1, 0.5f, {0, 0, 0, 1}, 0, 0, 2.0f);
    t.render([&](MTL::RenderCommandEncoder& e) {
        e.setRenderPipelineState(pso);
        Target::drawVertices(e, {a, b, c});
    });
    for (auto [px, py] : {std::pair{3, 12}, std::pair{7, 9}, std::pair{2, 8}, std::pair{1, 14}}) {
        float x = t.ndcX(px + 0.5f), y = t.ndcY(py + 0.5f);
        // Screen barycentrics of (x, y) in the NDC triangle (-1,-1), (1,-1), (-1,1).
        float bb = (x + 1) / 2, bc = (y + 1) / 2, ba = 1 - bb - bc;
        float num = bb * 1.0f / 4.0f, den = ba / 1.0f + bb / 4.0f + bc / 2.0f;
        float expected = num / den;
        EXPECT_NEAR(t.pixel(px, py)[0], expected * 255.0f, 1.0f) << px << "," << py;
    }
}

TEST(Rasterizer, DepthLessEqualWithAndWithoutDepthWrite)
{
    struct Case {
        bool firstWrites;
        MTL::CompareFunction secondCompare;
        float secondZ;
        RGBA expected;
    };
    const Case cases[] = {
        {true, MTL::CompareFunction::LessEqual, 0.5f, {0, 255, 0, 255}},  // equal passes
        {true, MTL::CompareFunction::LessEqual, 0.3f, {0, 255, 0, 255}},  // nearer passes
        {true, MTL::CompareFunction::LessEqual, 0.7f, {255, 0, 0, 255}},  // farther fails
        {false, MTL::CompareFunction::LessEqual, 0.7f, {0, 255, 0, 255}}, // no depth was written
        {true, MTL::CompareFunction::Always, 0.9f, {0, 255, 0, 255}},
    };
    Target t(16, 16);
    auto pso = t.pipeline();
    for (const Case& c : cases) {
        auto first = t.depthState(MTL::CompareFunction::LessEqual, c.firstWrites);
        auto second = t.depthState(c.secondCompare, true);
        t.render([&](MTL::RenderCommandEncoder& e) {
            e.setRenderPipelineState(pso);
            e.setDepthStencilState(first);
            Target::drawVertices(e, fullQuad(0.5f, kRed));
            e.setDepthStencilState(second);
            Target::drawVertices(e, fullQuad(c.secondZ, kGreen));
        });
        EXPECT_EQ(t.pixel(5, 5), c.expected) << c.firstWrites << " " << c.secondZ;
        float d = 0;
        t.depth->getBytes(&d, 4, MTL::Region::Make2D(5, 5, 1, 1), 0);
        float expectedDepth = c.expected[1] == 255 ? c.secondZ : 0.5f;
        EXPECT_FLOAT_EQ(d, expectedDepth);
    }
}

TEST(Rasterizer, AlphaBlendingWithinOneStep)
{
    struct Case {
        BlendSetup blend;
        std::array<float, 4> src;
        std::array<float, 4> expected; // destination is (0, 0, 1, 1)
    };
    using F = MTL::BlendFactor;
    const Case cases[] = {
        {{true, F::SourceAlpha, F::OneMinusSourceAlpha, F::One, F::OneMinusSourceAlpha},
         {1, 0, 0, 0.25f},
         {0.25f, 0, 0.75f, 1.0f}},
        {{true, F::One, F::One, F::One, F::One}, {0.2f, 0.4f, 0.1f, 0.5f}, {0.2f, 0.4f, 1.0f, 1.0f}},
        {{true, F::Zero, F::SourceAlpha, F::Zero, F::One}, {1, 1, 1, 0.6f}, {0, 0, 0.6f, 1.0f}},
        {{false}, {0.3f, 0.6f, 0.9f, 0.5f}, {0.3f, 0.6f, 0.9f, 0.5f}},
    };
    Target t(8, 8);
    for (const Case& c : cases) {
        auto pso = t.pipeline("test_vs_colour", "test_fs_colour", c.blend);
        t.render(
            [&](MTL::RenderCommandEncoder& e) {
                e.setRenderPipelineState(pso);
                Target::drawVertices(e, fullQuad(0.5f, c.src));
            },
            {0, 0, 1, 1});
        RGBA p = t.pixel(3, 3);
        for (int ch = 0; ch < 4; ++ch)
            EXPECT_NEAR(p[ch], c.expected[ch] * 255.0f, 1.0f) << "channel " << ch;
    }
}

TEST(Rasterizer, CullingByWinding)
{
    struct Case {
        MTL::Winding winding;
        MTL::CullMode cull;
        bool ccwTriangle; // as seen on screen
        bool drawn;
    };
    using W = MTL::Winding;
    using C = MTL::CullMode;
    const Case cases[] = {
        {W::CounterClockwise, C::Back, true, true},  {W::CounterClockwise, C::Back, false, false},
        {W::Clockwise, C::Back, true, false},        {W::Clockwise, C::Back, false, true},
        {W::CounterClockwise, C::Front, true, false}, {W::CounterClockwise, C::None, false, true},
    };
    Target t(16, 16);
    auto pso = t.pipeline();
    for (const Case& c : cases) {
        std::vector<Vertex> tri = {V(-1, -1, 0.5f, kRed), V(1, -1, 0.5f, kRed), V(-1, 1, 0.5f, kRed)};
        if (!c.ccwTriangle)
            std::swap(tri[1], tri[2]);
        t.render([&](MTL::RenderCommandEncoder& e) {
            e.setRenderPipelineState(pso);
            e.setFrontFacingWinding(c.winding);
            e.setCullMode(c.cull);
            Target::drawVertices(e, tri);
        });
        EXPECT_EQ(t.pixel(2, 13)[0], c.drawn ? 255 : 0);
    }
}

TEST(Rasterizer, ScissorLimitsDrawing)
{
    Target t(32, 32);
    auto pso = t.pipeline();
    t.render([&](MTL::RenderCommandEncoder& e) {
        e.setRenderPipelineState(pso);
        e.setScissorRect({5, 7, 10, 6});
        Target::drawVertices(e, fullQuad(0.5f, kGreen));
    });
    EXPECT_EQ(countPixels(t, RGBA{0, 255, 0, 255}), 60);
    EXPECT_EQ(t.pixel(5, 7), (RGBA{0, 255, 0, 255}));
    EXPECT_EQ(t.pixel(14, 12), (RGBA{0, 255, 0, 255}));
    EXPECT_EQ(t.pixel(15, 12), (RGBA{0, 0, 0, 255}));
    EXPECT_EQ(t.pixel(14, 13), (RGBA{0, 0, 0, 255}));
}

TEST(Rasterizer, ViewportPlacesTheImage)
{
    Target t(32, 32);
    auto pso = t.pipeline();
    t.render([&](MTL::RenderCommandEncoder& e) {
        e.setRenderPipelineState(pso);
        e.setViewport({16, 0, 16, 16, 0, 1});
        Target::drawVertices(e, fullQuad(0.5f, kGreen));
    });
    EXPECT_EQ(countPixels(t, RGBA{0, 255, 0, 255}), 256);
    EXPECT_EQ(t.pixel(16, 0)[1], 255);
    EXPECT_EQ(t.pixel(15, 0)[1], 0);
    EXPECT_EQ(t.pixel(16, 16)[1], 0);
}

// Adds 0.25 per cover: any pixel drawn twice would read 128, never 64.
TEST(Rasterizer, FillRuleCoversSharedEdgesExactlyOnce)
{
    Target t(24, 24);
    auto pso = t.pipeline("test_vs_colour", "test_fs_colour",
                          {true, MTL::BlendFactor::One, MTL::BlendFactor::One, MTL::BlendFactor::One,
                           MTL::BlendFactor::One});
    std::array<float, 4> quarter{0.25f, 0.25f, 0.25f, 0.25f};
    std::mt19937 rng(7);
    std::uniform_real_distribution<float> jitter(-0.9f, 0.9f);
    for (int round = 0; round < 8; ++round) {
        // A fan around an interior point to corners and points on the
        // border, plus edges through pixel centres exactly (round 0).
        float cx = round == 0 ? 0.0f : jitter(rng), cy = round == 0 ? 0.0f : jitter(rng);
        std::vector<std::pair<float, float>> rim = {{-1, -1}, {jitter(rng), -1}, {1, -1}, {1, jitter(rng)},
                                                    {1, 1},   {jitter(rng), 1},  {-1, 1}, {-1, jitter(rng)}};
        if (round == 0)
            rim = {{-1, -1}, {0, -1}, {1, -1}, {1, 0}, {1, 1}, {0, 1}, {-1, 1}, {-1, 0}};
        std::vector<Vertex> v;
        for (std::size_t i = 0; i < rim.size(); ++i) {
            auto [ax, ay] = rim[i];
            auto [bx, by] = rim[(i + 1) % rim.size()];
            v.push_back(V(cx, cy, 0.5f, quarter));
            v.push_back(V(ax, ay, 0.5f, quarter));
            v.push_back(V(bx, by, 0.5f, quarter));
        }
        t.render(
            [&](MTL::RenderCommandEncoder& e) {
                e.setRenderPipelineState(pso);
                Target::drawVertices(e, v);
            },
            {0, 0, 0, 0});
        EXPECT_EQ(countPixels(t, RGBA{64, 64, 64, 64}), 24 * 24) << "round " << round;
    }
}

TEST(Rasterizer, TriangleStripAndIndexedDrawsCoverTheQuad)
{
    Target t(16, 16);
    auto pso = t.pipeline("test_vs_colour", "test_fs_colour",
                          {true, MTL::BlendFactor::One, MTL::BlendFactor::One, MTL::BlendFactor::One,
                           MTL::BlendFactor::One});
    std::array<float, 4> quarter{0.25f, 0.25f, 0.25f, 0.25f};
    std::vector<Vertex> quad = {V(-1, -1, 0.5f, quarter), V(1, -1, 0.5f, quarter), V(-1, 1, 0.5f, quarter),
                                V(1, 1, 0.5f, quarter)};
    auto vb = t.device->newBuffer(quad.data(), quad.size() * sizeof(Vertex));
    std::uint16_t i16[] = {0, 1, 3, 0, 3, 2};
    std::uint32_t i32[] = {9, 9, 0, 1, 3, 0, 3, 2}; // drawn from offset 8
    auto ib16 = t.device->newBuffer(i16, sizeof i16);
    auto ib32 = t.device->newBuffer(i32, sizeof i32);
    for (int variant = 0; variant < 3; ++variant) {
        t.render(
            [&](MTL::RenderCommandEncoder& e) {
                e.setRenderPipelineState(pso);
                e.setFrontFacingWinding(MTL::Winding::CounterClockwise);
                e.setCullMode(MTL::CullMode::Back);
                e.setVertexBuffer(vb, 0, 0);
                if (variant == 0)
                    e.drawPrimitives(MTL::PrimitiveType::TriangleStrip, 0, 4);
                else if (variant == 1)
                    e.drawIndexedPrimitives(MTL::PrimitiveType::Triangle, 6, MTL::IndexType::UInt16, ib16, 0);
                else
                    e.drawIndexedPrimitives(MTL::PrimitiveType::Triangle, 6, MTL::IndexType::UInt32, ib32, 8);
            },
            {0, 0, 0, 0});
        EXPECT_EQ(countPixels(t, RGBA{64, 64, 64, 64}), 256) << "variant " << variant;
    }
}

TEST(Rasterizer, LinesAndLineStrips)
{
    Target t(32, 32);
    auto pso = t.pipeline();
    t.render([&](MTL::RenderCommandEncoder& e) {
        e.setRenderPipelineState(pso);
        // Horizontal through row 10 from x = 2 to x = 20 (centres 2.5 .. 19.5).
        Target::drawVertices(e, {V(t.ndcX(2), t.ndcY(10.5f), 0.5f, kRed), V(t.ndcX(20), t.ndcY(10.5f), 0.5f, kRed)},
                             MTL::PrimitiveType::Line);
        // A strip of two vertical segments in column 25, rows 1..29.
        Target::drawVertices(e,
                             {V(t.ndcX(25.5f), t.ndcY(1), 0.5f, kGreen), V(t.ndcX(25.5f), t.ndcY(15), 0.5f, kGreen),
                              V(t.ndcX(25.5f), t.ndcY(30), 0.5f, kGreen)},
                             MTL::PrimitiveType::LineStrip);
    });
    EXPECT_EQ(countPixels(t, RGBA{255, 0, 0, 255}), 18);
    EXPECT_EQ(t.pixel(2, 10)[0], 255);
    EXPECT_EQ(t.pixel(19, 10)[0], 255);
    EXPECT_EQ(t.pixel(20, 10)[0], 0);
    EXPECT_EQ(countPixels(t, RGBA{0, 255, 0, 255}), 29);
}

TEST(Rasterizer, LinesReachingFarOutsideTheTargetDrawTheirVisiblePart)
{
    // Row 8 from x = 2, and column 8 from y = 2, to far past the edge
    // (window coordinates beyond any int), with either end given first.
    struct Case {
        const char* name;
        bool vertical;
        bool farFirst;
    };
    const Case cases[] = {
        {"row, near end first", false, false},
        {"row, far end first", false, true},
        {"column, near end first", true, false},
        {"column, far end first", true, true},
    };
    for (const Case& c : cases) {
        Target t(16, 16);
        auto pso = t.pipeline();
        const Vertex nearEnd = c.vertical ? V(t.ndcX(8.5f), t.ndcY(2), 0.5f, kRed) : V(t.ndcX(2), t.ndcY(8.5f), 0.5f, kRed);
        const Vertex farEnd = c.vertical ? V(t.ndcX(8.5f), -1.0e12f, 0.5f, kRed) : V(1.0e12f, t.ndcY(8.5f), 0.5f, kRed);
        t.render([&](MTL::RenderCommandEncoder& e) {
            e.setRenderPipelineState(pso);
            Target::drawVertices(e, c.farFirst ? std::vector<Vertex>{farEnd, nearEnd} : std::vector<Vertex>{nearEnd, farEnd},
                                 MTL::PrimitiveType::Line);
        });
        EXPECT_EQ(countPixels(t, RGBA{255, 0, 0, 255}), 14) << c.name;
        EXPECT_EQ(c.vertical ? t.pixel(8, 15)[0] : t.pixel(15, 8)[0], 255) << c.name;
    }
}

TEST(Rasterizer, NearPlaneClipsGeometryBehindIt)
{
    Target t(32, 32);
    auto pso = t.pipeline();
    // Depth runs from -1 on the left to +1 on the right; the left half lies
    // in front of the near plane and is cut away.
    Vertex a{-1, -1, -1, 1, 1, 0, 0, 1, 0, 0};
    Vertex b{1, -1, 1, 1, 1, 0, 0, 1, 0, 0};
    Vertex c{1, 1, 1, 1, 1, 0, 0, 1, 0, 0};
    Vertex d{-1, 1, -1, 1, 1, 0, 0, 1, 0, 0};
    auto stats = t.render([&](MTL::RenderCommandEncoder& e) {
        e.setRenderPipelineState(pso);
        Target::drawVertices(e, {a, b, c, a, c, d});
    });
    EXPECT_EQ(t.pixel(4, 16)[0], 0);
    EXPECT_EQ(t.pixel(20, 16)[0], 255);
    EXPECT_EQ(countPixels(t, RGBA{255, 0, 0, 255}), 16 * 32);
    EXPECT_EQ(stats.rasterizedFragments, 16u * 32u);

    // A triangle with a vertex behind the eye (w < 0) still draws its visible part.
    Vertex p{0, -0.5f, 0.5f, 1, 0, 1, 0, 1, 0, 0};
    Vertex q{0.5f, 0.5f, 0.5f, 1, 0, 1, 0, 1, 0, 0};
    Vertex r{-3, 1, -2, -1, 0, 1, 0, 1, 0, 0};
    t.render([&](MTL::RenderCommandEncoder& e) {
        e.setRenderPipelineState(pso);
        Target::drawVertices(e, {p, q, r});
    });
    EXPECT_EQ(t.pixel(17, 17)[1], 255);
    EXPECT_LT(countPixels(t, RGBA{0, 255, 0, 255}), 32 * 32 / 2);
}

TEST(Rasterizer, SameFrameWithOneAndEightThreadsIsIdentical)
{
    Target t(300, 200);
    auto pso = t.pipeline("test_vs_textured", "test_fs_textured",
                          {true, MTL::BlendFactor::SourceAlpha, MTL::BlendFactor::OneMinusSourceAlpha,
                           MTL::BlendFactor::One, MTL::BlendFactor::OneMinusSourceAlpha});
    auto tex = t.device->newTexture(MTL::TextureDescriptor::texture2DDescriptor(MTL::PixelFormat::RGBA8Unorm, 32, 32, true));
    std::vector<std::uint8_t> texels(32 * 32 * 4);
    for (std::size_t i = 0; i < texels.size(); ++i)
        texels[i] = static_cast<std::uint8_t>(i * 37 + (i >> 7));
    tex->replaceRegion(MTL::Region::Make2D(0, 0, 32, 32), 0, texels.data(), 32 * 4);
    MTL::SamplerDescriptor sd;
    sd.minFilter = sd.magFilter = MTL::SamplerMinMagFilter::Linear;
    sd.mipFilter = MTL::SamplerMipFilter::Linear;
    sd.sAddressMode = sd.tAddressMode = MTL::SamplerAddressMode::Repeat;
    auto sampler = t.device->newSamplerState(sd);
    auto depth = t.depthState(MTL::CompareFunction::LessEqual, true);
    std::mt19937 rng(3);
    std::uniform_real_distribution<float> pos(-1.3f, 1.3f), zr(0.0f, 1.0f), uv(-2.0f, 3.0f), wr(0.5f, 3.0f);
    std::vector<Vertex> v;
    for (int i = 0; i < 3000; ++i) {
        float z = zr(rng), w = wr(rng);
        v.push_back(V(pos(rng), pos(rng), z, {1, 1, 1, 1}, uv(rng), uv(rng), w));
    }
    auto vb = t.device->newBuffer(v.data(), v.size() * sizeof(Vertex));
    auto frame = [&](unsigned threads) {
        MTL::setWorkerThreadCount(threads);
        MTL::Statistics s = t.render([&](MTL::RenderCommandEncoder& e) {
            e.setRenderPipelineState(pso);
            e.setDepthStencilState(depth);
            e.setFragmentTexture(tex, 0);
            e.setFragmentSamplerState(sampler, 0);
            e.setVertexBuffer(vb, 0, 0);
            e.drawPrimitives(MTL::PrimitiveType::Triangle, 0, v.size());
        });
        auto bytes = t.bytes();
        std::vector<std::uint8_t> depthBytes(t.width * t.height * 4);
        t.depth->getBytes(depthBytes.data(), t.width * 4, MTL::Region::Make2D(0, 0, t.width, t.height), 0);
        bytes.insert(bytes.end(), depthBytes.begin(), depthBytes.end());
        return std::pair{bytes, s};
    };
    auto blit = t.queue->commandBuffer();
    auto be = blit->blitCommandEncoder();
    be->generateMipmaps(tex);
    be->endEncoding();
    blit->commit();
    blit->waitUntilCompleted();
    auto [one, s1] = frame(1);
    auto [eight, s8] = frame(8);
    MTL::setWorkerThreadCount(0);
    EXPECT_GT(s1.shadedFragments, 10000u);
    EXPECT_EQ(s1.rasterizedFragments, s8.rasterizedFragments);
    EXPECT_EQ(s1.shadedFragments, s8.shadedFragments);
    EXPECT_TRUE(one == eight);
}

TEST(Rasterizer, NonFinitePositionsDropTheirPrimitives)
{
    Target t(16, 16);
    auto pso = t.pipeline();
    const float nan = std::nanf(""), inf = INFINITY;
    std::vector<Vertex> v = {
        V(-1, -1, 0.5f, kRed), V(1, -1, 0.5f, kRed), V(nan, 1, 0.5f, kRed),              // NaN x
        V(-1, -1, 0.5f, kRed), V(1, -1, 0.5f, kRed), V(0, 1, 0.5f, kRed, 0, 0, inf),     // infinite w
        V(-1, -1, nan, kRed),  V(1, -1, 0.5f, kRed), V(-1, 1, 0.5f, kRed),               // NaN depth
        V(-1, 1, 0.5f, kGreen), V(1, 1, 0.5f, kGreen), V(1, 0.5f, 0.5f, kGreen, 0, 0, 1e-30f), // w near zero
    };
    t.render([&](MTL::RenderCommandEncoder& e) {
        e.setRenderPipelineState(pso);
        Target::drawVertices(e, v);
        Target::drawVertices(e, {V(-1, -1, 0.5f, kBlue), V(nan, nan, nan, kBlue)}, MTL::PrimitiveType::Line);
    });
    EXPECT_EQ(countPixels(t, RGBA{255, 0, 0, 255}), 0);
    EXPECT_EQ(countPixels(t, RGBA{0, 0, 255, 255}), 0);
}

TEST(Rasterizer, LoadActionLoadKeepsThePreviousPassAcrossPasses)
{
    Target t(16, 16);
    auto pso = t.pipeline();
    auto depthWrite = t.depthState(MTL::CompareFunction::LessEqual, true);
    auto cb = t.queue->commandBuffer();
    // Pass 1 clears and draws the left half red at depth 0.3.
    auto first = cb->renderCommandEncoder(t.pass({0, 0, 1, 1}));
    first->setRenderPipelineState(pso);
    first->setDepthStencilState(depthWrite);
    Target::drawVertices(*first, {V(-1, -1, 0.3f, kRed), V(0, -1, 0.3f, kRed), V(0, 1, 0.3f, kRed),
                                  V(-1, -1, 0.3f, kRed), V(0, 1, 0.3f, kRed), V(-1, 1, 0.3f, kRed)});
    first->endEncoding();
    // Pass 2 loads colour and depth and draws a full-screen green quad behind the red.
    MTL::RenderPassDescriptor keep = t.pass();
    keep.colorAttachments[0].loadAction = MTL::LoadAction::Load;
    keep.depthAttachment.loadAction = MTL::LoadAction::Load;
    auto second = cb->renderCommandEncoder(keep);
    second->setRenderPipelineState(pso);
    second->setDepthStencilState(depthWrite);
    Target::drawVertices(*second, fullQuad(0.6f, kGreen));
    second->endEncoding();
    cb->commit();
    cb->waitUntilCompleted();
    EXPECT_EQ(t.pixel(3, 8), (RGBA{255, 0, 0, 255}));
    EXPECT_EQ(t.pixel(12, 8), (RGBA{0, 255, 0, 255}));
    EXPECT_EQ(cb->statistics().shadedFragments, 128u + 128u);
}

TEST(Rasterizer, DepthOnlyPassWritesDepth)
{
    Target t(8, 8);
    MTL::RenderPipelineDescriptor d;
    d.vertexFunction = t.library->newFunctionWithName("test_vs_colour");
    d.fragmentFunction = t.library->newFunctionWithName("test_fs_colour");
    d.vertexDescriptor = vertexLayout();
    d.depthAttachmentPixelFormat = MTL::PixelFormat::Depth32Float;
    auto pso = t.device->newRenderPipelineState(d);
    ASSERT_TRUE(pso);
    MTL::RenderPassDescriptor pass;
    pass.depthAttachment.texture = t.depth;
    pass.depthAttachment.loadAction = MTL::LoadAction::Clear;
    pass.depthAttachment.clearDepth = 0.75;
    auto cb = t.queue->commandBuffer();
    auto enc = cb->renderCommandEncoder(pass);
    enc->setRenderPipelineState(pso);
    enc->setDepthStencilState(t.depthState(MTL::CompareFunction::Less, true));
    Target::drawVertices(*enc, {V(-1, -1, 0.25f), V(3, -1, 0.25f), V(-1, 3, 0.25f), // passes
                                V(-1, -1, 0.9f), V(3, -1, 0.9f), V(-1, 3, 0.9f)}); // fails
    enc->endEncoding();
    cb->commit();
    cb->waitUntilCompleted();
    std::vector<float> depth(64);
    t.depth->getBytes(depth.data(), 32, MTL::Region::Make2D(0, 0, 8, 8), 0);
    for (float z : depth)
        ASSERT_FLOAT_EQ(z, 0.25f);
}

// A depth clear may be left out only where nothing could tell: the pass
// does not keep its depth and no draw tests or writes it. A kept depth is
// cleared with no draw at all, and a draw that tests depth sees the cleared
// values whether or not the pass keeps them.
TEST(Rasterizer, DepthIsClearedWhereAPassKeepsItOrADrawReadsIt)
{
    struct Case {
        const char* name;
        MTL::StoreAction store;
        bool testsDepth;
    };
    const Case cases[] = {
        {"kept, no draw", MTL::StoreAction::Store, false},
        {"not kept, depth-tested draw", MTL::StoreAction::DontCare, true},
        {"kept, depth-tested draw", MTL::StoreAction::Store, true},
        {"not kept, no depth", MTL::StoreAction::DontCare, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Target t(70, 9);
        auto pso = t.pipeline();
        // Depth 0 everywhere from an earlier pass: anything left uncleared
        // would hide a draw behind it.
        MTL::RenderPassDescriptor zero = t.pass();
        zero.depthAttachment.clearDepth = 0.0;
        zero.depthAttachment.storeAction = MTL::StoreAction::Store;
        auto cb = t.queue->commandBuffer();
        cb->renderCommandEncoder(zero)->endEncoding();
        MTL::RenderPassDescriptor pass = t.pass();
        pass.depthAttachment.storeAction = c.store;
        auto enc = cb->renderCommandEncoder(pass);
        if (c.testsDepth) {
            enc->setRenderPipelineState(pso);
            enc->setDepthStencilState(t.depthState(MTL::CompareFunction::Less, false));
            Target::drawVertices(*enc, fullQuad(0.5f, kGreen));
        }
        enc->endEncoding();
        cb->commit();
        cb->waitUntilCompleted();
        const RGBA expected = c.testsDepth ? RGBA{0, 255, 0, 255} : RGBA{0, 0, 0, 255};
        EXPECT_EQ(t.pixel(0, 0), expected);
        EXPECT_EQ(t.pixel(69, 8), expected);
        if (c.store == MTL::StoreAction::Store) {
            std::vector<float> depth(70 * 9);
            t.depth->getBytes(depth.data(), 70 * 4, MTL::Region::Make2D(0, 0, 70, 9), 0);
            for (float z : depth)
                ASSERT_EQ(z, 1.0f);
        }
    }
}

// Tiles with nothing drawn on them are cleared apart from the busy ones:
// at an odd size (rows that do not start on 16-byte boundaries), after a
// frame that drew everywhere, every pixel and depth of the next frame is
// either the small triangle's or the clear values.
TEST(Rasterizer, TilesWithoutPrimitivesAreClearedToo)
{
    for (unsigned width : {131u, 193u}) {
        SCOPED_TRACE(width);
        Target t(width, 75);
        auto pso = t.pipeline();
        auto less = t.depthState(MTL::CompareFunction::Less, true);
        t.render([&](MTL::RenderCommandEncoder& e) {
            e.setRenderPipelineState(pso);
            e.setDepthStencilState(less);
            Target::drawVertices(e, fullQuad(0.25f, kRed));
        });
        t.render(
            [&](MTL::RenderCommandEncoder& e) {
                e.setRenderPipelineState(pso);
                e.setDepthStencilState(less);
                // A small triangle near the top-left corner, in the first tile.
                Target::drawVertices(e, {V(t.ndcX(2), t.ndcY(12), 0.5f, kGreen), V(t.ndcX(12), t.ndcY(12), 0.5f, kGreen),
                                         V(t.ndcX(2), t.ndcY(2), 0.5f, kGreen)});
            },
            {0, 0, 1, 1});
        const std::vector<std::uint8_t> colour = t.bytes();
        std::vector<float> depth(std::size_t(width) * t.height);
        t.depth->getBytes(depth.data(), width * 4, MTL::Region::Make2D(0, 0, width, t.height), 0);
        int green = 0, cleared = 0;
        for (std::size_t i = 0; i < depth.size(); ++i) {
            const RGBA pixel{colour[4 * i], colour[4 * i + 1], colour[4 * i + 2], colour[4 * i + 3]};
            if (pixel == RGBA{0, 255, 0, 255} && depth[i] == 0.5f)
                ++green;
            else if (pixel == RGBA{0, 0, 255, 255} && depth[i] == 1.0f)
                ++cleared;
        }
        EXPECT_NEAR(green, 50, 12);
        EXPECT_EQ(green + cleared, static_cast<int>(depth.size()));
    }
}

TEST(Rasterizer, ManySmallDrawsAndALargeOneKeepSubmissionOrder)
{
    // Thousands of one-quad draws around one large draw: small draws share
    // setup work, so their order must survive being grouped together and
    // split around the large one. Each 4x4 cell of a 64x64 target is painted
    // by several draws; the last one to touch it must win.
    Target t(64, 64);
    auto pso = t.pipeline();
    auto cellQuad = [&](int cell, std::array<float, 4> c) {
        const float x0 = t.ndcX(static_cast<float>(cell % 16 * 4)), x1 = t.ndcX(static_cast<float>(cell % 16 * 4 + 4));
        const float y0 = t.ndcY(static_cast<float>(cell / 16 * 4)), y1 = t.ndcY(static_cast<float>(cell / 16 * 4 + 4));
        return std::vector<Vertex>{V(x0, y0, 0.5f, c), V(x1, y0, 0.5f, c), V(x1, y1, 0.5f, c),
                                   V(x0, y0, 0.5f, c), V(x1, y1, 0.5f, c), V(x0, y1, 0.5f, c)};
    };
    auto shade = [](int draw) {
        return std::array<float, 4>{static_cast<float>(draw % 7) / 6.0f, static_cast<float>(draw % 11) / 10.0f,
                                    static_cast<float>(draw % 13) / 12.0f, 1.0f};
    };
    constexpr int kSmallDraws = 1500;
    std::vector<Vertex> large;
    for (int cell = 0; cell < 256; cell += 2) // every other cell, 128 quads in one draw
        for (const Vertex& v : cellQuad(cell, kRed))
            large.push_back(v);
    constexpr int kLargeAt = 1300;
    auto largeBuffer = t.device->newBuffer(large.data(), large.size() * sizeof(Vertex));
    auto frame = [&](unsigned threads) {
        MTL::setWorkerThreadCount(threads);
        MTL::Statistics s = t.render([&](MTL::RenderCommandEncoder& e) {
            e.setRenderPipelineState(pso);
            for (int draw = 0; draw < kSmallDraws; ++draw) {
                if (draw == kLargeAt) {
                    e.setVertexBuffer(largeBuffer, 0, 0);
                    e.drawPrimitives(MTL::PrimitiveType::Triangle, 0, large.size());
                }
                Target::drawVertices(e, cellQuad(draw % 256, shade(draw)));
            }
        });
        return std::pair{t.bytes(), s};
    };
    auto [one, s1] = frame(1);
    auto [eight, s8] = frame(8);
    MTL::setWorkerThreadCount(0);
    EXPECT_EQ(s1.primitives, 2u * kSmallDraws + large.size() / 3);
    EXPECT_TRUE(one == eight);
    for (int cell = 0; cell < 256; ++cell) {
        int last = cell;
        while (last + 256 < kSmallDraws)
            last += 256;
        const bool largeWins = cell % 2 == 0 && last < kLargeAt;
        const std::array<float, 4> c = largeWins ? kRed : shade(last);
        const RGBA want{static_cast<std::uint8_t>(std::lround(c[0] * 255)),
                        static_cast<std::uint8_t>(std::lround(c[1] * 255)),
                        static_cast<std::uint8_t>(std::lround(c[2] * 255)), 255};
        const unsigned px = static_cast<unsigned>(cell % 16 * 4 + 1), py = static_cast<unsigned>(cell / 16 * 4 + 2);
        EXPECT_EQ(t.pixel(px, py), want) << "cell " << cell;
    }
}

TEST(Rasterizer, FragmentBatchesSeeEachQuadsOwnPixelsAndCoverage)
{
    // Each pixel writes its own centre and whether its lane is in the mask:
    // any mix-up between the quads of a batch, or a lane outside the
    // triangle shaded as covered, shows in the image.
    MTL::registerFragmentFunction("test_fs_position", [](const MTL::FragmentInput& in, MTL::FragmentOutput& out) {
        for (unsigned lane = 0; lane < MTL::kLanes; ++lane) {
            out.color[0][lane] = in.positionX[lane] / 255.0f;
            out.color[1][lane] = in.positionY[lane] / 255.0f;
            out.color[2][lane] = (in.mask >> lane) & 1u ? 1.0f : 0.5f;
            out.color[3][lane] = 1.0f;
        }
    });
    // Odd sizes leave partial quads at the right and bottom edges.
    for (const auto& [w, h] : {std::pair{37u, 29u}, std::pair{64u, 66u}}) {
        Target t(w, h);
        auto pso = t.pipeline("test_vs_colour", "test_fs_position");
        t.render([&](MTL::RenderCommandEncoder& e) {
            e.setRenderPipelineState(pso);
            // A slanted triangle: many quads are cut by its edges.
            Target::drawVertices(e, {V(-1, -1), V(1, -0.6f), V(-0.2f, 1)});
        });
        int covered = 0;
        for (unsigned y = 0; y < h; ++y)
            for (unsigned x = 0; x < w; ++x) {
                const RGBA p = t.pixel(x, y);
                if (p == RGBA{0, 0, 0, 255})
                    continue; // the clear colour: not covered
                ++covered;
                // (x + 0.5) / 255 stored as 8 bits rounds to x or x + 1.
                EXPECT_NEAR(p[0], x + 0.5, 0.5) << x << "," << y;
                EXPECT_NEAR(p[1], y + 0.5, 0.5) << x << "," << y;
                EXPECT_EQ(p[2], 255) << x << "," << y;
            }
        EXPECT_GT(covered, static_cast<int>(w * h) / 4);
    }
}

namespace {

// 64x64 texels, mostly all zeros: a few spots of colour, a band whose alpha
// is zero but whose colour is not, and one opaque corner.
MTL::TexturePtr sparseTexture(Target& t)
{
    auto tex = t.device->newTexture(MTL::TextureDescriptor::texture2DDescriptor(MTL::PixelFormat::RGBA8Unorm, 64, 64, false));
    std::vector<std::uint8_t> texels(64 * 64 * 4, 0);
    auto set = [&](int x, int y, RGBA c) { std::copy(c.begin(), c.end(), texels.begin() + (y * 64 + x) * 4); };
    for (int i = 0; i < 9; ++i)
        set((i * 23) % 64, (i * 37 + 5) % 64, {200, static_cast<std::uint8_t>(20 * i), 90, static_cast<std::uint8_t>(40 + 20 * i)});
    for (int x = 0; x < 64; ++x)
        set(x, 40, {180, 60, 30, 0});
    for (int y = 0; y < 6; ++y)
        for (int x = 58; x < 64; ++x)
            set(x, y, {10, 250, 120, 255});
    tex->replaceRegion(MTL::Region::Make2D(0, 0, 64, 64), 0, texels.data(), 64 * 4);
    return tex;
}

// A background that is not one colour, so a blend that wrongly left a pixel
// out or wrongly drew it shows.
std::vector<Vertex> gradientQuad()
{
    return {V(-1, -1, 0.9f, {0.2f, 0.1f, 0.6f, 0.3f}), V(1, -1, 0.9f, {0.9f, 0.3f, 0.1f, 0.8f}),
            V(1, 1, 0.9f, {0.4f, 0.8f, 0.2f, 0.5f}),   V(-1, -1, 0.9f, {0.2f, 0.1f, 0.6f, 0.3f}),
            V(1, 1, 0.9f, {0.4f, 0.8f, 0.2f, 0.5f}),   V(-1, 1, 0.9f, {0.1f, 0.5f, 0.9f, 1.0f})};
}

} // namespace

// A fragment function that promises to scale its texel lets blended draws
// leave out the blocks where the texture holds nothing the blend would add:
// the picture is the one of drawing every pixel, for each blend, address
// mode and filter, for a magnified sprite, for a receding plane whose
// coordinates run past the texture's edges and for a few texels spread over
// the whole target; only the fragments counted fall.
TEST(Rasterizer, BlendedDrawsLeaveOutEmptyTexelsWithTheSamePicture)
{
    Target t(160, 120);
    auto tex = sparseTexture(t);
    auto background = t.pipeline();
    using F = MTL::BlendFactor;
    struct Blend {
        const char* name;
        BlendSetup setup;
        bool leavesOut;
    };
    const Blend blends[] = {
        {"add", {true, F::One, F::One, F::One, F::One}, true},
        {"alpha", {true, F::SourceAlpha, F::OneMinusSourceAlpha, F::SourceAlpha, F::OneMinusSourceAlpha}, true},
        {"add by alpha", {true, F::SourceAlpha, F::One, F::SourceAlpha, F::One}, true},
        {"premultiplied", {true, F::One, F::OneMinusSourceAlpha, F::One, F::OneMinusSourceAlpha}, true},
        // A zero colour still scales the target by its own colour here.
        {"multiply", {true, F::DestinationColor, F::Zero, F::DestinationAlpha, F::Zero}, false},
    };
    const std::vector<Vertex> sprite = {V(-0.8f, -0.7f, 0.5f, {}, -0.3f, 1.2f), V(0.9f, -0.7f, 0.5f, {}, 1.1f, 1.2f),
                                        V(0.9f, 0.8f, 0.5f, {}, 1.1f, -0.2f),   V(-0.8f, -0.7f, 0.5f, {}, -0.3f, 1.2f),
                                        V(0.9f, 0.8f, 0.5f, {}, 1.1f, -0.2f),   V(-0.8f, 0.8f, 0.5f, {}, -0.3f, -0.2f)};
    const std::vector<Vertex> plane = {V(-1, -1, 0.5f, {}, -0.6f, -0.3f, 1), V(1, -1, 0.5f, {}, 1.4f, -0.3f, 1),
                                       V(1, 1, 0.5f, {}, 1.4f, 1.7f, 3),     V(-1, -1, 0.5f, {}, -0.6f, -0.3f, 1),
                                       V(1, 1, 0.5f, {}, 1.4f, 1.7f, 3),     V(-1, 1, 0.5f, {}, -0.6f, 1.7f, 3)};
    // A few texels around the opaque corner spread over the whole target:
    // whole tiles and rows of blocks read only full blocks of texels, or
    // only empty ones, beside rows that read both.
    const std::vector<Vertex> zoomed = {V(-1, -1, 0.5f, {}, 0.8f, 0.14f), V(1, -1, 0.5f, {}, 1.06f, 0.14f),
                                        V(1, 1, 0.5f, {}, 1.06f, -0.04f), V(-1, -1, 0.5f, {}, 0.8f, 0.14f),
                                        V(1, 1, 0.5f, {}, 1.06f, -0.04f), V(-1, 1, 0.5f, {}, 0.8f, -0.04f)};
    for (const Blend& blend : blends)
        for (auto mode : {MTL::SamplerAddressMode::Repeat, MTL::SamplerAddressMode::ClampToEdge})
            for (auto filter : {MTL::SamplerMinMagFilter::Linear, MTL::SamplerMinMagFilter::Nearest})
                for (const auto* shape : {&sprite, &plane, &zoomed}) {
                    SCOPED_TRACE(std::string(blend.name) + (mode == MTL::SamplerAddressMode::Repeat ? " repeat" : " clamp") +
                                 (filter == MTL::SamplerMinMagFilter::Linear ? " linear" : " nearest") +
                                 (shape == &sprite ? " sprite" : shape == &plane ? " plane" : " zoomed"));
                    MTL::SamplerDescriptor sd;
                    sd.minFilter = sd.magFilter = filter;
                    sd.sAddressMode = sd.tAddressMode = mode;
                    auto sampler = t.device->newSamplerState(sd);
                    auto draw = [&](const char* fs) {
                        auto pso = t.pipeline("test_vs_textured", fs, blend.setup);
                        const MTL::Statistics s = t.render([&](MTL::RenderCommandEncoder& e) {
                            e.setRenderPipelineState(background);
                            Target::drawVertices(e, gradientQuad());
                            e.setRenderPipelineState(pso);
                            e.setFragmentTexture(tex, 0);
                            e.setFragmentSamplerState(sampler, 0);
                            Target::drawVertices(e, *shape);
                        });
                        return std::pair{t.bytes(), s};
                    };
                    const auto [every, everyStats] = draw("test_fs_textured");
                    const auto [promised, promisedStats] = draw("test_fs_texel");
                    EXPECT_TRUE(every == promised);
                    if (blend.leavesOut)
                        EXPECT_LT(promisedStats.shadedFragments, everyStats.shadedFragments);
                    else
                        EXPECT_EQ(promisedStats.shadedFragments, everyStats.shadedFragments);
                }
}

// Nothing is left out where the draw writes depth: the depth buffer would
// miss the pixels.
TEST(Rasterizer, DrawsThatWriteDepthLeaveNothingOut)
{
    Target t(64, 64);
    auto tex = sparseTexture(t);
    auto pso = t.pipeline("test_vs_textured", "test_fs_texel",
                          {true, MTL::BlendFactor::One, MTL::BlendFactor::One, MTL::BlendFactor::One, MTL::BlendFactor::One});
    auto sampler = t.device->newSamplerState(MTL::SamplerDescriptor{});
    auto writes = t.depthState(MTL::CompareFunction::LessEqual, true);
    const std::vector<Vertex> quad = {V(-1, -1, 0.25f, {}, 0, 1), V(1, -1, 0.25f, {}, 1, 1), V(1, 1, 0.25f, {}, 1, 0),
                                      V(-1, -1, 0.25f, {}, 0, 1), V(1, 1, 0.25f, {}, 1, 0), V(-1, 1, 0.25f, {}, 0, 0)};
    const MTL::Statistics s = t.render([&](MTL::RenderCommandEncoder& e) {
        e.setRenderPipelineState(pso);
        e.setDepthStencilState(writes);
        e.setFragmentTexture(tex, 0);
        e.setFragmentSamplerState(sampler, 0);
        Target::drawVertices(e, quad);
    });
    EXPECT_EQ(s.shadedFragments, 64u * 64u);
    std::vector<float> depth(64 * 64);
    t.depth->getBytes(depth.data(), 64 * 4, MTL::Region::Make2D(0, 0, 64, 64), 0);
    EXPECT_EQ(std::count(depth.begin(), depth.end(), 0.25f), 64 * 64);
}

// What the rasteriser learnt of a texture's texels is dropped when they
// change: through replaceRegion between frames, and by a pass drawing into
// the texture that a later pass samples.
TEST(Rasterizer, TexelsChangedSinceTheLastFrameAreDrawn)
{
    Target t(32, 32);
    auto pso = t.pipeline("test_vs_textured", "test_fs_texel",
                          {true, MTL::BlendFactor::SourceAlpha, MTL::BlendFactor::OneMinusSourceAlpha,
                           MTL::BlendFactor::SourceAlpha, MTL::BlendFactor::OneMinusSourceAlpha});
    auto sampler = t.device->newSamplerState(MTL::SamplerDescriptor{});
    const std::vector<Vertex> quad = {V(-1, -1, 0.5f, {}, 0, 1), V(1, -1, 0.5f, {}, 1, 1), V(1, 1, 0.5f, {}, 1, 0),
                                      V(-1, -1, 0.5f, {}, 0, 1), V(1, 1, 0.5f, {}, 1, 0), V(-1, 1, 0.5f, {}, 0, 0)};
    auto tex = t.device->newTexture(MTL::TextureDescriptor::texture2DDescriptor(MTL::PixelFormat::RGBA8Unorm, 8, 8, false));
    auto drawTexture = [&] {
        t.render([&](MTL::RenderCommandEncoder& e) {
            e.setRenderPipelineState(pso);
            e.setFragmentTexture(tex, 0);
            e.setFragmentSamplerState(sampler, 0);
            Target::drawVertices(e, quad);
        });
    };
    drawTexture(); // all texels transparent: nothing drawn
    EXPECT_EQ(countPixels(t, RGBA{0, 0, 0, 255}), 32 * 32);
    const std::vector<std::uint8_t> opaque(8 * 8 * 4, 255);
    tex->replaceRegion(MTL::Region::Make2D(0, 0, 8, 8), 0, opaque.data(), 8 * 4);
    drawTexture();
    EXPECT_EQ(countPixels(t, RGBA{255, 255, 255, 255}), 32 * 32);

    // A pass draws green into a transparent texture; the next samples it.
    auto canvas = t.device->newTexture(MTL::TextureDescriptor::texture2DDescriptor(MTL::PixelFormat::RGBA8Unorm, 8, 8, false));
    tex = canvas;
    drawTexture(); // learns that the canvas is empty
    auto cb = t.queue->commandBuffer();
    MTL::RenderPassDescriptor into;
    into.colorAttachments[0].texture = canvas;
    into.colorAttachments[0].loadAction = MTL::LoadAction::Clear;
    into.colorAttachments[0].clearColor = {0, 1, 0, 1};
    auto enc = cb->renderCommandEncoder(into);
    enc->endEncoding();
    cb->commit();
    cb->waitUntilCompleted();
    drawTexture();
    EXPECT_EQ(countPixels(t, RGBA{0, 255, 0, 255}), 32 * 32);
}

// A tinted sprite's fragment function that makes its promise is drawn by the
// rasteriser itself, row by row: the bytes are those of running the function
// on every quad, for opaque and blended draws, both target byte orders,
// textures of one colour, flat and varying tints, sprites turned at an angle
// and edges that end inside an eight-pixel run at the target's border.
TEST(Rasterizer, TintedSpritesDrawnByTheRasteriserMatchTheirFragmentFunction)
{
    using F = MTL::BlendFactor;
    const BlendSetup blends[] = {
        {},
        {true, F::SourceAlpha, F::OneMinusSourceAlpha, F::SourceAlpha, F::OneMinusSourceAlpha},
        {true, F::One, F::One, F::One, F::One},
        {true, F::One, F::OneMinusSourceAlpha, F::One, F::OneMinusSourceAlpha},
    };
    for (auto format : {MTL::PixelFormat::RGBA8Unorm, MTL::PixelFormat::BGRA8Unorm}) {
        Target t(203, 77, format);
        auto noisy = t.device->newTexture(MTL::TextureDescriptor::texture2DDescriptor(MTL::PixelFormat::RGBA8Unorm, 32, 16, false));
        std::vector<std::uint8_t> texels(32 * 16 * 4);
        for (std::size_t i = 0; i < texels.size(); ++i)
            texels[i] = static_cast<std::uint8_t>((i * 131) ^ (i >> 3));
        noisy->replaceRegion(MTL::Region::Make2D(0, 0, 32, 16), 0, texels.data(), 32 * 4);
        auto solid = t.device->newTexture(MTL::TextureDescriptor::texture2DDescriptor(MTL::PixelFormat::BGRA8Unorm, 8, 8, false));
        const std::vector<std::uint8_t> grey(8 * 8 * 4, 200);
        solid->replaceRegion(MTL::Region::Make2D(0, 0, 8, 8), 0, grey.data(), 8 * 4);
        MTL::SamplerDescriptor sd;
        sd.minFilter = sd.magFilter = MTL::SamplerMinMagFilter::Linear;
        sd.sAddressMode = sd.tAddressMode = MTL::SamplerAddressMode::Repeat;
        auto sampler = t.device->newSamplerState(sd);
        // Sprites: an upright one at a fraction of a pixel with a flat tint,
        // one turned with a tint that varies, one reaching past every edge.
        auto corner = [](float x, float y, std::array<float, 4> c, float u, float v) { return V(x, y, 0.5f, c, u, v); };
        const std::array<float, 4> flat{0.9f, 0.6f, 0.3f, 0.7f};
        const std::vector<Vertex> sprites = {
            corner(-0.83f, 0.71f, flat, 0.1f, 0.2f), corner(0.37f, 0.71f, flat, 1.4f, 0.2f),
            corner(0.37f, -0.52f, flat, 1.4f, 1.3f), corner(-0.83f, 0.71f, flat, 0.1f, 0.2f),
            corner(0.37f, -0.52f, flat, 1.4f, 1.3f), corner(-0.83f, -0.52f, flat, 0.1f, 1.3f),
            corner(0.1f, 0.9f, {1, 0, 0, 1}, 0, 0),  corner(0.95f, 0.2f, {0, 1, 0, 0.5f}, 2, 0),
            corner(0.3f, -0.8f, {0, 0, 1, 0.2f}, 2, 3),
            corner(-1.3f, 1.2f, flat, -1, -1),       corner(1.2f, 1.3f, flat, 3, -1),
            corner(1.1f, -1.4f, flat, 3, 2),
        };
        for (const auto& tex : {noisy, solid})
            for (const BlendSetup& blend : blends) {
                auto draw = [&](const char* fs) {
                    auto background = t.pipeline();
                    auto pso = t.pipeline("test_vs_tinted", fs, blend);
                    const MTL::Statistics s = t.render([&](MTL::RenderCommandEncoder& e) {
                        e.setRenderPipelineState(background);
                        Target::drawVertices(e, gradientQuad());
                        e.setRenderPipelineState(pso);
                        e.setFragmentTexture(tex, 0);
                        e.setFragmentSamplerState(sampler, 0);
                        Target::drawVertices(e, sprites);
                    });
                    return std::pair{t.bytes(), s};
                };
                const auto [quads, quadStats] = draw("test_fs_tinted");
                const auto [rows, rowStats] = draw("test_fs_tinted_drawn");
                EXPECT_TRUE(quads == rows) << "format " << static_cast<int>(format) << " blend " << blend.enabled << " "
                                           << static_cast<int>(blend.srcRGB) << " texture " << tex->width();
                EXPECT_EQ(quadStats.rasterizedFragments, rowStats.rasterizedFragments);
            }
    }
}

// A draw tinted by bytes of its own, in perspective and depth-tested (with
// and without depth writes, over a background that wrote depth), is drawn by
// the rasteriser itself with the bytes and fragment counts of running its
// function: colour and depth alike.
TEST(Rasterizer, TintedPerspectiveDepthTestedDrawsMatchTheirFragmentFunction)
{
    Target t(150, 97);
    auto tex = t.device->newTexture(MTL::TextureDescriptor::texture2DDescriptor(MTL::PixelFormat::RGBA8Unorm, 64, 32, false));
    std::vector<std::uint8_t> texels(64 * 32 * 4);
    for (std::size_t i = 0; i < texels.size(); ++i)
        texels[i] = static_cast<std::uint8_t>((i * 53) ^ (i >> 4));
    tex->replaceRegion(MTL::Region::Make2D(0, 0, 64, 32), 0, texels.data(), 64 * 4);
    MTL::SamplerDescriptor sd;
    sd.minFilter = sd.magFilter = MTL::SamplerMinMagFilter::Linear;
    sd.sAddressMode = MTL::SamplerAddressMode::Repeat;
    auto sampler = t.device->newSamplerState(sd);
    // A receding plane crossing a tilted one that writes depth first.
    const std::vector<Vertex> ground = {V(-1, -1, 0.2f, {}, 0, 0, 1), V(1, -1, 0.2f, {}, 3, 0, 1), V(1, 1, 0.9f, {}, 3, 2, 4),
                                        V(-1, -1, 0.2f, {}, 0, 0, 1), V(1, 1, 0.9f, {}, 3, 2, 4), V(-1, 1, 0.9f, {}, 0, 2, 4)};
    const std::vector<Vertex> wall = {V(-0.7f, -0.9f, 0.6f, {0.3f, 0.5f, 0.7f, 1}), V(0.8f, -0.6f, 0.3f, {0.3f, 0.5f, 0.7f, 1}),
                                      V(0.1f, 0.9f, 0.5f, {0.3f, 0.5f, 0.7f, 1})};
    const float tint[4] = {0.9f, 0.7f, 0.4f, 0.8f};
    using F = MTL::BlendFactor;
    const BlendSetup blends[] = {{}, {true, F::One, F::One, F::One, F::One},
                                 {true, F::SourceAlpha, F::OneMinusSourceAlpha, F::SourceAlpha, F::OneMinusSourceAlpha}};
    for (const BlendSetup& blend : blends)
        for (bool writes : {false, true}) {
            auto draw = [&](const char* fs) {
                auto background = t.pipeline();
                auto pso = t.pipeline("test_vs_textured", fs, blend);
                auto depthWriting = t.depthState(MTL::CompareFunction::LessEqual, true);
                auto depthTested = t.depthState(MTL::CompareFunction::LessEqual, writes);
                const MTL::Statistics s = t.render([&](MTL::RenderCommandEncoder& e) {
                    e.setRenderPipelineState(background);
                    e.setDepthStencilState(depthWriting);
                    Target::drawVertices(e, wall);
                    e.setRenderPipelineState(pso);
                    e.setDepthStencilState(depthTested);
                    e.setFragmentTexture(tex, 0);
                    e.setFragmentSamplerState(sampler, 0);
                    e.setFragmentBytes(tint, sizeof tint, 0);
                    Target::drawVertices(e, ground);
                });
                std::vector<std::uint8_t> bytes = t.bytes();
                std::vector<std::uint8_t> depth(t.width * t.height * 4);
                t.depth->getBytes(depth.data(), t.width * 4, MTL::Region::Make2D(0, 0, t.width, t.height), 0);
                bytes.insert(bytes.end(), depth.begin(), depth.end());
                return std::pair{bytes, s};
            };
            const auto [quads, quadStats] = draw("test_fs_bytes_tinted");
            const auto [rows, rowStats] = draw("test_fs_bytes_tinted_drawn");
            EXPECT_TRUE(quads == rows) << "blend " << blend.enabled << " " << static_cast<int>(blend.srcRGB) << " writes " << writes;
            EXPECT_EQ(quadStats.rasterizedFragments, rowStats.rasterizedFragments);
            EXPECT_EQ(quadStats.shadedFragments, rowStats.shadedFragments);
            EXPECT_LT(rowStats.shadedFragments, rowStats.rasterizedFragments); // the wall hides part of it
        }
}

TEST(Rasterizer, SmallTrianglesOfOneDrawEachShadeWithTheirOwnVaryings)
{
    // One draw of many small triangles, two to each 3x5-pixel cell, each of
    // its own colour and with 1/w changing across it: quads of several
    // triangles (and both parts of quads their edges cut) share fragment
    // batches, and each pixel must still take its own triangle's colour.
    constexpr int kCellW = 3, kCellH = 5, kCols = 11, kRows = 7;
    Target t(kCellW * kCols, kCellH * kRows);
    auto pso = t.pipeline();
    auto colourOf = [](int tri) {
        return std::array<float, 4>{static_cast<float>(tri % 5) / 4.0f, static_cast<float>(tri % 7) / 6.0f,
                                    static_cast<float>(tri % 3) / 2.0f, 1.0f};
    };
    std::vector<Vertex> mesh;
    for (int row = 0; row < kRows; ++row)
        for (int col = 0; col < kCols; ++col) {
            const int cell = row * kCols + col;
            const float x0 = t.ndcX(static_cast<float>(col * kCellW)), x1 = t.ndcX(static_cast<float>((col + 1) * kCellW));
            const float y0 = t.ndcY(static_cast<float>(row * kCellH)), y1 = t.ndcY(static_cast<float>((row + 1) * kCellH));
            // w differs at every corner, so no triangle is affine.
            auto corner = [&](float x, float y, int tri, float w) { return V(x, y, 0.5f, colourOf(tri), 0, 0, w); };
            const float w00 = 1.0f + 0.1f * static_cast<float>(cell % 4), w11 = 2.0f + 0.2f * static_cast<float>(cell % 3);
            // Pixel (x, y) of the cell above its diagonal (x / w < y / h, y down) is triangle 2 cell + 1's.
            for (const Vertex& v : {corner(x0, y0, 2 * cell, w00), corner(x1, y0, 2 * cell, 1.5f), corner(x1, y1, 2 * cell, w11),
                                    corner(x0, y0, 2 * cell + 1, w00), corner(x1, y1, 2 * cell + 1, w11),
                                    corner(x0, y1, 2 * cell + 1, 3.0f)})
                mesh.push_back(v);
        }
    auto buffer = t.device->newBuffer(mesh.data(), mesh.size() * sizeof(Vertex));
    t.render([&](MTL::RenderCommandEncoder& e) {
        e.setRenderPipelineState(pso);
        e.setVertexBuffer(buffer, 0, 0);
        e.drawPrimitives(MTL::PrimitiveType::Triangle, 0, mesh.size());
    });
    int checked = 0;
    for (int y = 0; y < kCellH * kRows; ++y)
        for (int x = 0; x < kCellW * kCols; ++x) {
            const int cell = (y / kCellH) * kCols + x / kCellW;
            // Pixel centre within its cell, in cell widths and heights.
            const float cx = (static_cast<float>(x % kCellW) + 0.5f) / kCellW;
            const float cy = (static_cast<float>(y % kCellH) + 0.5f) / kCellH;
            if (std::abs(cx - cy) < 0.05f)
                continue; // on the diagonal: either triangle's
            const std::array<float, 4> c = colourOf(cx > cy ? 2 * cell : 2 * cell + 1);
            const RGBA p = t.pixel(static_cast<unsigned>(x), static_cast<unsigned>(y));
            for (int k = 0; k < 3; ++k)
                EXPECT_NEAR(p[static_cast<std::size_t>(k)], c[static_cast<std::size_t>(k)] * 255.0f, 1.0f)
                    << x << "," << y << " channel " << k;
            ++checked;
        }
    EXPECT_GT(checked, kCellW * kCols * kCellH * kRows * 3 / 4);
}

// A plane tilted in depth drawn over a flat one with the nearer-or-equal test
// and depth writes, then again in another colour, at a size whose last column
// and row start a 2x2 quad of their own: every pixel, the edge ones too,
// takes the nearer surface's depth and the last colour drawn at it. Once in a
// pass that clears its attachments and once in one that loads the previous
// pass's.
TEST(Rasterizer, NearerOrEqualDepthHoldsForEveryPixelUpToOddEdges)
{
    constexpr unsigned kW = 131, kH = 75;
    for (bool loaded : {false, true}) {
        SCOPED_TRACE(loaded ? "loaded" : "cleared");
        Target t(kW, kH);
        auto pso = t.pipeline();
        auto lessEqual = t.depthState(MTL::CompareFunction::LessEqual, true);
        const std::vector<Vertex> tilted = {V(-1, -1, 0.2f, kGreen), V(1, -1, 0.8f, kGreen), V(1, 1, 0.8f, kGreen),
                                            V(-1, -1, 0.2f, kGreen), V(1, 1, 0.8f, kGreen), V(-1, 1, 0.2f, kGreen)};
        auto cb = t.queue->commandBuffer();
        MTL::RenderPassDescriptor first = t.pass();
        first.depthAttachment.storeAction = MTL::StoreAction::Store;
        auto enc = cb->renderCommandEncoder(first);
        enc->setRenderPipelineState(pso);
        enc->setDepthStencilState(lessEqual);
        Target::drawVertices(*enc, fullQuad(0.5f, kRed));
        if (loaded) {
            enc->endEncoding();
            MTL::RenderPassDescriptor second = first;
            second.colorAttachments[0].loadAction = MTL::LoadAction::Load;
            second.depthAttachment.loadAction = MTL::LoadAction::Load;
            enc = cb->renderCommandEncoder(second);
            enc->setRenderPipelineState(pso);
            enc->setDepthStencilState(lessEqual);
        }
        Target::drawVertices(*enc, tilted);
        std::vector<Vertex> again = tilted;
        for (Vertex& v : again) {
            v.g = 0;
            v.b = 1;
        }
        Target::drawVertices(*enc, again);
        enc->endEncoding();
        cb->commit();
        cb->waitUntilCompleted();

        const std::vector<std::uint8_t> colour = t.bytes();
        std::vector<float> depth(std::size_t(kW) * kH);
        t.depth->getBytes(depth.data(), kW * 4, MTL::Region::Make2D(0, 0, kW, kH), 0);
        int checked = 0;
        for (unsigned y = 0; y < kH; ++y)
            for (unsigned x = 0; x < kW; ++x) {
                const float z = 0.2f + 0.6f * (static_cast<float>(x) + 0.5f) / kW;
                if (std::abs(z - 0.5f) < 1e-3f)
                    continue; // where the planes meet: either
                const std::size_t i = std::size_t(y) * kW + x;
                const RGBA want = z < 0.5f ? RGBA{0, 0, 255, 255} : RGBA{255, 0, 0, 255};
                const RGBA got{colour[4 * i], colour[4 * i + 1], colour[4 * i + 2], colour[4 * i + 3]};
                ASSERT_EQ(got, want) << x << "," << y;
                ASSERT_NEAR(depth[i], std::min(z, 0.5f), 1e-5f) << x << "," << y;
                ++checked;
            }
        EXPECT_GT(checked, static_cast<int>(kW * kH) - static_cast<int>(kH) * 2);
    }
}

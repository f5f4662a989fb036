/*
 * Drives the toolkit renderer against a recording back end and checks what reaches it: draws,
 * texture binds, vertex uploads and scissor rectangles. A paint runs from BeginPaint through draw
 * calls, which fill the batcher with quads of four vertices, to EndPaint, which sends what is
 * left. Tests therefore inspect vertices and the clip through getBatcher() while a paint is open,
 * and the back end's records after it ends. A change of bitmap, an explicit flush or the deletion
 * of the bitmap in use closes the current batch.
 */
#include "engine/gui/TBRendererImpl.h"

#include <gtest/gtest.h>

#include <array>
#include <memory>
#include <string>
#include <vector>

#include "engine/render/RenderManager.h"
#include "tb/TBBitmapFragment.h"
#include "tb/TBCore.h"
#include "tests/engine/render/RecordingBackend.h"

namespace grelt {
namespace {

// Also keeps the scissor rectangles and the uploaded vertex count.
class ScissorBackend : public test::RecordingBackend {
public:
    // One setScissorTest call as received; the last call of a paint has `on` false.
    struct Scissor {
        bool on;
        std::int32_t x, y, w, h;
    };
    void setScissorTest(bool enabled, std::int32_t x, std::int32_t y, std::int32_t w, std::int32_t h) override {
        scissors.push_back({enabled, x, y, w, h});
    }
    // Keeps the range in vertices and ignores the data, since tests read vertex contents from the
    // batcher instead.
    void updateVertexBuffer(VertexBufferHandle, std::uint32_t first, std::uint32_t count, const void*) override {
        uploads.push_back({first, count});
    }
    RenderBackendID getID() const override { return id; }
    std::vector<Scissor> scissors;
    std::vector<std::pair<std::uint32_t, std::uint32_t>> uploads;
    // A test may change this before painting to see the scissor rectangle computed for another
    // kind of back end.
    RenderBackendID id = RenderBackendID::GL;
};

class TBRendererImplTest : public ::testing::Test {
protected:
    void SetUp() override {
        manager = std::make_unique<RenderManager>(RenderManager::BackendFactory{
            [this](const EngineInitParams&) {
                auto b = std::make_unique<ScissorBackend>();
                // The manager owns the back end; this raw pointer is for inspection and is good
                // only as long as the manager keeps it.
                backend = b.get();
                return b;
            },
            [] { return std::make_unique<test::RecordingSharedState>(); }, false});
        EngineInitParams params;
        params.windowWidth = 200;
        params.windowHeight = 100;
        manager->initialize(params);
        renderer = std::make_unique<TBRendererImpl>(*manager);
        // Draws recorded during set-up are dropped so that a test counts only its own.
        backend->draws.clear();
    }
    void TearDown() override {
        // Bitmaps go first because deleting one reaches into the renderer that made it; the
        // renderer in turn refers to the manager, which is shut down last.
        bitmaps.clear();
        renderer.reset();
        manager->shutdown();
    }

    tb::TBBitmap* bitmap(int w, int h) {
        std::vector<std::uint32_t> pixels(static_cast<std::size_t>(w * h), 0xFFFFFFFFu);
        bitmaps.emplace_back(renderer->CreateBitmap(w, h, pixels.data()));
        return bitmaps.back().get();
    }
    // The cast holds only for bitmaps made by this renderer, never for an atlas fragment.
    TextureHandle texture(tb::TBBitmap* b) { return static_cast<TBRendererImpl::TBBitmapImpl*>(b)->getTexture(); }
    // Vertex i of the paint: x, y, z, u, v, r, g, b, a.
    std::array<float, 9> vertex(int i) const {
        std::array<float, 9> v{};
        // Nine floats per vertex, so vertex 2 starts at float 18. The batcher must exist, which it
        // does not after a context loss.
        const float* p = &renderer->getBatcher()->vertices[static_cast<std::size_t>(i) * 9];
        for (int k = 0; k < 9; ++k) v[k] = p[k];
        return v;
    }
    // Textures bound to unit 0 by the paint's draws, in order.
    std::vector<std::string> boundTextures() const { return backend->entries("bindTexture"); }

    std::unique_ptr<RenderManager> manager;
    ScissorBackend* backend = nullptr;
    std::unique_ptr<TBRendererImpl> renderer;
    std::vector<std::unique_ptr<tb::TBBitmap>> bitmaps;
};

TEST_F(TBRendererImplTest, SameBitmapAndClipShareOneBatch) {
    tb::TBBitmap* a = bitmap(8, 8);
    renderer->BeginPaint(200, 100);
    renderer->DrawBitmap(tb::TBRect(0, 0, 8, 8), tb::TBRect(0, 0, 8, 8), a);
    renderer->DrawBitmap(tb::TBRect(10, 0, 8, 8), tb::TBRect(0, 0, 8, 8), a);
    renderer->EndPaint();
    ASSERT_EQ(backend->draws.size(), 1u);
    // Two quads of 6 indices each, over the 2 * 4 = 8 vertices checked in the upload below.
    EXPECT_EQ(backend->draws[0].count, 12u);
    EXPECT_NE(backend->draws[0].indexBuffer, 0u);
    EXPECT_EQ(backend->draws[0].firstVertex, 0u);
    ASSERT_EQ(backend->uploads.size(), 1u) << "one vertex upload per paint";
    EXPECT_EQ(backend->uploads[0].second, 8u);
}

TEST_F(TBRendererImplTest, BitmapChangesCutBatchesAndUntexturedDrawsUseWhite) {
    tb::TBBitmap* a = bitmap(8, 8);
    tb::TBBitmap* b = bitmap(4, 4);
    // Only binds made by the paint should count, so whatever bitmap creation logged is removed
    // first.
    backend->log->clear();
    renderer->BeginPaint(200, 100);
    // Going back to the first bitmap must open a third batch: joining the first one would change
    // the painting order.
    for (tb::TBBitmap* bm : {a, b, a}) renderer->DrawBitmap(tb::TBRect(0, 0, 4, 4), tb::TBRect(0, 0, 4, 4), bm);
    renderer->DrawBitmapColored(tb::TBRect(0, 0, 4, 4), tb::TBRect(), tb::TBColor(255, 0, 0), (tb::TBBitmap*)nullptr);
    renderer->EndPaint();
    ASSERT_EQ(backend->draws.size(), 4u);
    const TextureHandle white = manager->getEmbedResources().whiteTexture;
    const std::vector<TextureHandle> expected = {texture(a), texture(b), texture(a), white};
    const auto binds = boundTextures();
    ASSERT_EQ(binds.size(), 4u);
    for (std::size_t i = 0; i < 4; ++i) {
        EXPECT_EQ(binds[i], "bindTexture " + std::to_string(expected[i]) + " unit 0") << i;
        // Each quad adds four vertices, so draw i starts at vertex 4 * i: 0, 4, 8, 12.
        EXPECT_EQ(backend->draws[i].firstVertex, 4u * i);
        EXPECT_EQ(backend->draws[i].count, 6u);
    }
}

TEST_F(TBRendererImplTest, VerticesAreTranslatedAndCounterClockwiseOnScreen) {
    tb::TBBitmap* a = bitmap(16, 16);
    renderer->BeginPaint(200, 100);
    renderer->Translate(10, 20);
    renderer->DrawBitmap(tb::TBRect(1, 2, 8, 4), tb::TBRect(0, 8, 16, 8), a);
    // The target (1, 2, 8, 4) moved by (10, 20) spans x 11 to 19 and y 22 to 26. The source rows 8
    // to 16 of a 16-pixel bitmap give v from 0.5 to 1. Vertices run bottom left, bottom right, top
    // left, top right.
    const std::array<std::array<float, 5>, 4> expected = {{{11, 26, 0, 0, 1},
                                                           {19, 26, 0, 1, 1},
                                                           {11, 22, 0, 0, 0.5f},
                                                           {19, 22, 0, 1, 0.5f}}};
    for (int i = 0; i < 4; ++i) {
        const auto v = vertex(i);
        for (int k = 0; k < 5; ++k) EXPECT_FLOAT_EQ(v[k], expected[i][k]) << "vertex " << i << " component " << k;
        EXPECT_FLOAT_EQ(v[8], 1.0f);
    }
    // Triangles (0, 1, 2) and (1, 3, 2) with y pointing down on screen: the
    // signed area in a y-up frame is positive (counter-clockwise).
    auto area = [&](int p, int q, int r) {
        // Twice the signed area, with y negated. For (0, 1, 2) that is 8 * 4 - 0 * 0 = 32.
        const auto a0 = vertex(p), a1 = vertex(q), a2 = vertex(r);
        return (a1[0] - a0[0]) * (-(a2[1]) + a0[1]) - (-(a1[1]) + a0[1]) * (a2[0] - a0[0]);
    };
    EXPECT_GT(area(0, 1, 2), 0.0f);
    EXPECT_GT(area(1, 3, 2), 0.0f);
    renderer->EndPaint();
    renderer->Translate(-10, -20);
}

TEST_F(TBRendererImplTest, ClipIntersectsInScreenSpaceAndReturnsWidgetCoordinates) {
    renderer->BeginPaint(200, 100);
    renderer->Translate(10, 10);
    // SetClipRect returns the previous clip relative to the current translation, so a caller can
    // pass it back later: the screen's (0, 0) becomes (-10, -10).
    const tb::TBRect first = renderer->SetClipRect(tb::TBRect(0, 0, 100, 50), false);
    EXPECT_EQ(first, tb::TBRect(-10, -10, 200, 100)) << "the full-screen clip seen from the widget";
    const tb::TBRect previous = renderer->SetClipRect(tb::TBRect(5, 5, 200, 200), true);
    EXPECT_EQ(previous, tb::TBRect(0, 0, 100, 50));
    // The request would reach 205 on both axes, but the old clip ends at 100 and 50, leaving 100 -
    // 5 = 95 by 50 - 5 = 45.
    EXPECT_EQ(renderer->GetClipRect(), tb::TBRect(5, 5, 95, 45));
    // The batcher holds the same clip in screen space, moved by the translation of 10.
    EXPECT_EQ(renderer->getBatcher()->clip, (TBRendererImpl::Rect{15, 15, 95, 45}));
    renderer->DrawBitmapColored(tb::TBRect(0, 0, 4, 4), tb::TBRect(), tb::TBColor(), (tb::TBBitmap*)nullptr);
    // The quad is still waiting in the open batch, so its scissor call comes from EndPaint.
    backend->scissors.clear();
    renderer->EndPaint();
    renderer->Translate(-10, -10);
    // GL back ends count y from the bottom: 100 - 15 - 45 = 40; then off.
    ASSERT_EQ(backend->scissors.size(), 2u);
    EXPECT_TRUE(backend->scissors[0].on);
    EXPECT_EQ(backend->scissors[0].x, 15);
    EXPECT_EQ(backend->scissors[0].y, 40);
    EXPECT_EQ(backend->scissors[0].w, 95);
    EXPECT_EQ(backend->scissors[0].h, 45);
    EXPECT_FALSE(backend->scissors[1].on);
}

TEST_F(TBRendererImplTest, MetalScissorKeepsTopDownY) {
    backend->id = RenderBackendID::METAL;
    renderer->BeginPaint(200, 100);
    renderer->SetClipRect(tb::TBRect(3, 7, 20, 30), false);
    renderer->DrawBitmapColored(tb::TBRect(0, 0, 4, 4), tb::TBRect(), tb::TBColor(), (tb::TBBitmap*)nullptr);
    backend->scissors.clear();
    renderer->EndPaint();
    ASSERT_FALSE(backend->scissors.empty());
    // The bottom-up rule would have given 100 - 7 - 30 = 63.
    EXPECT_EQ(backend->scissors[0].y, 7);
}

TEST_F(TBRendererImplTest, OpacityAndColourAlpha) {
    struct Case {
        float opacity;
        int colourAlpha;
        float expectedAlpha;
    };
    // Opacity is cut to a whole byte first: 0.5 * 255 = 127.5 becomes 127. With a colour alpha of
    // 128, 127 * 128 / 255 = 63.7 becomes 63. Values outside 0 to 1 are clamped.
    const Case cases[] = {{0.5f, 255, 127.0f / 255}, {1.0f, 128, 128.0f / 255}, {0.5f, 128, 63.0f / 255},
                          {2.0f, 255, 1.0f}, {-1.0f, 255, 0.0f}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.opacity);
        // Set before BeginPaint, so the paint must not reset the opacity.
        renderer->SetOpacity(c.opacity);
        renderer->BeginPaint(200, 100);
        renderer->DrawBitmapColored(tb::TBRect(0, 0, 4, 4), tb::TBRect(), tb::TBColor(10, 20, 30, c.colourAlpha),
                                    (tb::TBBitmap*)nullptr);
        EXPECT_FLOAT_EQ(vertex(0)[8], c.expectedAlpha);
        // Opacity touches alpha alone; red stays 10 / 255 in every case.
        EXPECT_FLOAT_EQ(vertex(3)[5], 10.0f / 255);
        renderer->EndPaint();
    }
    renderer->SetOpacity(0.5f);
    EXPECT_FLOAT_EQ(renderer->GetOpacity(), 127.0f / 255);
}

TEST_F(TBRendererImplTest, TiledDrawRepeatsTheTexture) {
    tb::TBBitmap* a = bitmap(16, 16);
    renderer->BeginPaint(200, 100);
    // Texture coordinates count repeats: 64 / 16 = 4 across and 32 / 16 = 2 down. Vertex 2 is the
    // top left corner and vertex 1 the bottom right.
    renderer->DrawBitmapTile(tb::TBRect(0, 0, 64, 32), a);
    EXPECT_FLOAT_EQ(vertex(2)[3], 0.0f);
    EXPECT_FLOAT_EQ(vertex(2)[4], 0.0f);
    EXPECT_FLOAT_EQ(vertex(1)[3], 4.0f);
    EXPECT_FLOAT_EQ(vertex(1)[4], 2.0f);
    renderer->EndPaint();
    // Coordinates above 1 repeat only when the texture wraps.
    EXPECT_EQ(backend->textureFlags[texture(a)], TextureFlag::BILINEAR | TextureFlag::WRAP);
}

TEST_F(TBRendererImplTest, The4096thRectangleOfAPaintIsDropped) {
    renderer->BeginPaint(200, 100);
    for (int i = 0; i < 4096; ++i)
        renderer->DrawBitmapColored(tb::TBRect(0, 0, 1, 1), tb::TBRect(), tb::TBColor(), (tb::TBBitmap*)nullptr);
    renderer->EndPaint();
    std::uint32_t indices = 0;
    // Summed over the draws, so the check does not depend on how the paint is split into batches.
    for (const auto& d : backend->draws) indices += d.count;
    EXPECT_EQ(indices, 4095u * 6);
    // The next paint starts empty again.
    backend->draws.clear();
    renderer->BeginPaint(200, 100);
    renderer->DrawBitmapColored(tb::TBRect(0, 0, 1, 1), tb::TBRect(), tb::TBColor(), (tb::TBBitmap*)nullptr);
    renderer->EndPaint();
    ASSERT_EQ(backend->draws.size(), 1u);
    EXPECT_EQ(backend->draws[0].count, 6u);
}

TEST_F(TBRendererImplTest, FragmentsCarryTheirBatchAndFlushClosesIt) {
    // Atlases are 32 pixels wide here, so a fragment at rect.x starts at u = rect.x / 32.
    tb::TBBitmapFragmentManager fragments(32);
    const std::uint32_t pixels[4] = {0xFFFFFFFFu, 0xFFFFFFFFu, 0xFFFFFFFFu, 0xFFFFFFFFu};
    tb::TBBitmapFragment* f = fragments.CreateNewFragment(tb::TBID(1u), 2, 2, pixels);
    ASSERT_NE(f, nullptr);
    // The toolkit makes atlas bitmaps through its global renderer.
    tb::TBRenderer* saved = tb::g_renderer;
    tb::g_renderer = renderer.get();
    renderer->BeginPaint(200, 100);
    renderer->DrawBitmap(tb::TBRect(0, 0, 2, 2), tb::TBRect(0, 0, 2, 2), f);
    // The fragment is stamped with the id of the batch it was last drawn in, which ties it to the
    // open batch when it is flushed.
    EXPECT_EQ(f->batch_id, static_cast<std::uint32_t>(renderer->getBatcher()->batchId));
    const auto& v = vertex(2);
    EXPECT_FLOAT_EQ(v[3], static_cast<float>(f->rect.x) / 32.0f) << "source moved by the fragment's place";
    renderer->FlushBitmapFragment(f);
    EXPECT_EQ(renderer->getBatcher()->batches.size(), 1u);
    // The flush has closed the first batch, so the same fragment now starts a second one and the
    // paint ends with two draws.
    renderer->DrawBitmap(tb::TBRect(0, 0, 2, 2), tb::TBRect(0, 0, 2, 2), f);
    renderer->EndPaint();
    EXPECT_EQ(backend->draws.size(), 2u);
    // The atlas bitmaps must go while the renderer that made them is alive and still the global
    // one.
    fragments.Clear();
    tb::g_renderer = saved;
}

TEST_F(TBRendererImplTest, ABitmapDeletedMidPaintClosesItsBatchAndFreesItsTexture) {
    tb::TBBitmap* a = bitmap(8, 8);
    const TextureHandle handle = texture(a);
    renderer->BeginPaint(200, 100);
    renderer->DrawBitmap(tb::TBRect(0, 0, 8, 8), tb::TBRect(0, 0, 8, 8), a);
    bitmaps.clear();
    EXPECT_EQ(renderer->getBatcher()->batches.size(), 1u);
    // The bitmap is gone, so keeping its pointer would leave the batcher comparing later draws
    // with freed memory.
    EXPECT_EQ(renderer->getBatcher()->currentBitmap, nullptr);
    EXPECT_EQ(backend->textures.count(handle), 0u);
    renderer->EndPaint();
}

// Keeps the order in which the renderer reports losing and regaining its context.
class ContextListener : public tb::TBRendererListener {
public:
    void OnContextLost() override { calls.push_back("lost"); }
    void OnContextRestored() override { calls.push_back("restored"); }
    std::vector<std::string> calls;
};

TEST_F(TBRendererImplTest, ContextLossDropsTheBatcherUntilRestored) {
    ContextListener listener;
    renderer->AddListener(&listener);
    renderer->InvokeContextLost();
    EXPECT_EQ(renderer->getBatcher(), nullptr);
    // A whole paint without a batcher must pass quietly and draw nothing.
    renderer->BeginPaint(200, 100);
    renderer->DrawBitmapColored(tb::TBRect(0, 0, 4, 4), tb::TBRect(), tb::TBColor(), (tb::TBBitmap*)nullptr);
    renderer->EndPaint();
    EXPECT_TRUE(backend->draws.empty());
    renderer->InvokeContextRestored();
    ASSERT_NE(renderer->getBatcher(), nullptr);
    EXPECT_EQ((std::vector<std::string>{"lost", "restored"}), listener.calls);
    // The listener lives on this test's stack while the renderer lasts until TearDown, so it has
    // to be unlinked here.
    renderer->RemoveListener(&listener);
}

}  // namespace
}  // namespace grelt

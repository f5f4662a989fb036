/*
 * Checks that the first draw of a pass, when nothing it depends on has changed, is put back from a
 * kept copy without running its fragment function, and that the result equals a full draw. Scene
 * records the same two draws each frame, render() runs them with reuse on or off and gathers a
 * Frame, and expectSameFrame() compares two of those. settle() runs first where a test needs a
 * kept copy. The evidence of reuse is a shared counter raised by the opening's fragment function,
 * so tests look at its difference across a frame.
 */
#include "MetalTestSupport.h"

#include <gtest/gtest.h>

#include <atomic>
#include <functional>
#include <string>

using namespace metal_test;

namespace {

// Batches the opening's fragment function ran: zero in a frame whose
// opening was put back from the kept copy.
std::atomic<int> g_openingBatches{0};

// The texel times the colour in the first 16 bytes of fragment buffer 0.
void fsCountedTinted(const MTL::FragmentInput& in, MTL::FragmentOutput& out)
{
    // Relaxed order is enough: the counter carries no other data, and it is read after the wait
    // for the command buffer.
    g_openingBatches.fetch_add(1, std::memory_order_relaxed);
    fsBytesTinted(in, out);
}

void registerCounted()
{
    MTL::registerFragmentFunction("pass_reuse_counted", fsCountedTinted);
    // The same function promising to read only the tint, not what follows it.
    MTL::registerFragmentFunction("pass_reuse_counted_tint_only", fsCountedTinted);
    // Covers tint[0] to tint[3]. The scene binds 32 bytes, so tint[4] to tint[7] lie outside the
    // promise.
    MTL::declareBufferReads("pass_reuse_counted_tint_only", 0, {{0, 16}});
    // The triangle drawn after the opening reads no buffer (the tint stays
    // bound for it).
    MTL::declareBufferReads("test_fs_colour", 0, {});
}

// A still frame: a textured, tinted full-screen quad (the opening) and a
// small coloured triangle drawn over it.
struct Scene {
    // Keeps a pointer to the target, which must outlive the scene. Registration comes first
    // because the pipelines look the functions up by name.
    explicit Scene(Target& t) : t(&t)
    {
        registerCounted();
        opening = t.pipeline("test_vs_textured", "pass_reuse_counted");
        other = t.pipeline("test_vs_textured", "pass_reuse_counted",
                           {true, MTL::BlendFactor::One, MTL::BlendFactor::One, MTL::BlendFactor::One,
                            MTL::BlendFactor::One});
        triangle = t.pipeline();
        depth = t.depthState(MTL::CompareFunction::LessEqual, true);
        const std::vector<Vertex> quad = {V(-1, -1, 0.5f, {1, 1, 1, 1}, 0, 0), V(1, -1, 0.5f, {1, 1, 1, 1}, 1, 0),
                                          V(1, 1, 0.5f, {1, 1, 1, 1}, 1, 1), V(-1, 1, 0.5f, {1, 1, 1, 1}, 0, 1)};
        vertices = t.device->newBuffer(quad.data(), quad.size() * sizeof(Vertex));
        const std::uint16_t order[6] = {0, 1, 2, 0, 2, 3};
        indices = t.device->newBuffer(order, sizeof order);
        texture = t.device->newTexture(
            MTL::TextureDescriptor::texture2DDescriptor(MTL::PixelFormat::RGBA8Unorm, 8, 8, false));
        std::vector<std::uint8_t> texels(8 * 8 * 4);
        // Since 53 is odd, the 256 bytes take each value from 0 to 255 once, so neighbouring
        // texels differ and the choice of sampler matters.
        for (std::size_t i = 0; i < texels.size(); ++i)
            texels[i] = static_cast<std::uint8_t>(i * 53 + 17);
        texture->replaceRegion(MTL::Region::Make2D(0, 0, 8, 8), 0, texels.data(), 8 * 4);
        MTL::SamplerDescriptor sd;
        sd.minFilter = sd.magFilter = MTL::SamplerMinMagFilter::Linear;
        linear = t.device->newSamplerState(sd);
        nearest = t.device->newSamplerState(MTL::SamplerDescriptor{});
        sampler = linear;
    }

    void encode(MTL::RenderCommandEncoder& e) const
    {
        e.setRenderPipelineState(opening);
        e.setDepthStencilState(depth);
        if (viewport)
            e.setViewport(MTL::Viewport{0, 0, double(t->width) / 2, double(t->height), 0, 1});
        // On a 40 x 30 target this leaves columns 1 to 37 and rows 2 to 26. The sizes are
        // unsigned, so the target must be wider than 3 and taller than 5.
        if (scissor)
            e.setScissorRect(MTL::ScissorRect{1, 2, t->width - 3, t->height - 5});
        e.setVertexBuffer(vertices, 0, 0);
        e.setFragmentBytes(tint, sizeof tint, 0);
        e.setFragmentTexture(texture, 0);
        e.setFragmentSamplerState(sampler, 0);
        e.drawIndexedPrimitives(MTL::PrimitiveType::Triangle, indexCount, MTL::IndexType::UInt16, indices, 0);
        // Depth state, viewport, scissor and tint carry over from the opening. At depth 0.2 the
        // triangle lies in front of the quad's 0.5.
        e.setRenderPipelineState(triangle);
        Target::drawVertices(e, {V(-0.5f, -0.5f, 0.2f, {0, 1, 0, 1}), V(0.5f, -0.5f, 0.2f, {0, 1, 0, 1}),
                                 V(0, 0.5f, 0.2f, {0, 1, 0, 1})});
    }

    Target* t;
    MTL::RenderPipelineStatePtr opening, other, triangle;
    MTL::DepthStencilStatePtr depth;
    MTL::BufferPtr vertices, indices;
    MTL::TexturePtr texture;
    MTL::SamplerStatePtr linear, nearest, sampler;
    float tint[8] = {1.0f, 0.75f, 0.5f, 1.0f, 0, 0, 0, 0};
    MTL::ClearColor clear{0.1, 0.2, 0.3, 1.0};
    MTL::UInteger indexCount = 6;
    bool viewport = false, scissor = false;
};

struct Frame {
    std::vector<std::uint8_t> colour;
    std::vector<float> depth;
    MTL::Statistics stats;
    int openingBatches = 0;
};

Frame render(const Scene& scene, bool reuse)
{
    MTL::setPassReuse(reuse);
    const int before = g_openingBatches.load();
    Frame f;
    f.stats = scene.t->render([&](MTL::RenderCommandEncoder& e) { scene.encode(e); }, scene.clear);
    f.openingBatches = g_openingBatches.load() - before;
    f.colour = scene.t->bytes();
    f.depth.resize(std::size_t(scene.t->width) * scene.t->height);
    scene.t->depth->getBytes(f.depth.data(), scene.t->width * 4,
                             MTL::Region::Make2D(0, 0, scene.t->width, scene.t->height), 0);
    // Leaves reuse on for passes that tests encode without this function.
    MTL::setPassReuse(true);
    return f;
}

void expectSameFrame(const Frame& got, const Frame& want)
{
    // No tolerance: bytes and depths must match exactly, and the counts must include the opening's
    // fragments even when it was put back and its function did not run.
    EXPECT_EQ(got.colour, want.colour);
    EXPECT_EQ(got.depth, want.depth);
    EXPECT_EQ(got.stats.primitives, want.stats.primitives);
    EXPECT_EQ(got.stats.rasterizedFragments, want.stats.rasterizedFragments);
    EXPECT_EQ(got.stats.shadedFragments, want.stats.shadedFragments);
}

// Frames with the cache, until the opening comes from the kept copy.
Frame settle(const Scene& scene)
{
    render(scene, true); // learnt
    render(scene, true); // matched: drawn and kept
    return render(scene, true);
}

} // namespace

TEST(PassReuse, AStillOpeningIsPutBackWithTheSameBytesAndStatistics)
{
    Target t(70, 45); // partial tiles and rows
    Scene scene(t);
    const Frame reused = settle(scene);
    EXPECT_EQ(reused.openingBatches, 0);
    const Frame drawn = render(scene, false);
    EXPECT_GT(drawn.openingBatches, 0);
    expectSameFrame(reused, drawn);
    // The triangle after the opening is still drawn over it.
    EXPECT_EQ(t.pixel(35, 22), (RGBA{0, 255, 0, 255}));
}

TEST(PassReuse, AnythingTheOpeningDependsOnDrawsItAgain)
{
    struct Case {
        const char* name;
        std::function<void(Scene&)> change;
        bool coversTheTarget = true; // afterwards: worth keeping again
    };
    // The flag fits the area drawn rather than exact coverage. Index 4 set to 1 turns the second
    // triangle into 0, 1, 3, which overlaps the first and leaves the top quarter bare, yet the two
    // halves still add up to the target's area. Moving vertex 2 to x = 0.25 leaves 3.25 of 4
    // square NDC units, the scissor leaves 925 of 1200 pixels, and the viewport or three indices
    // leave half.
    const Case cases[] = {
        {"vertex buffer contents (the camera moved)",
         [](Scene& s) { static_cast<Vertex*>(s.vertices->contents())[2].x = 0.25f; }, false},
        {"index buffer contents",
         [](Scene& s) { static_cast<std::uint16_t*>(s.indices->contents())[4] = 1; }},
        {"fragment bytes (an animated uniform)", [](Scene& s) { s.tint[1] = 0.25f; }},
        {"texture texels", [](Scene& s) {
             const std::uint8_t red[4] = {255, 0, 0, 255};
             s.texture->replaceRegion(MTL::Region::Make2D(3, 3, 1, 1), 0, red, 4);
         }},
        {"sampler", [](Scene& s) { s.sampler = s.nearest; }},
        {"pipeline", [](Scene& s) { s.opening = s.other; }},
        {"depth state", [](Scene& s) { s.depth = s.t->depthState(MTL::CompareFunction::Always, false); }},
        {"viewport", [](Scene& s) { s.viewport = true; }, false},
        {"scissor", [](Scene& s) { s.scissor = true; }, false},
        {"index count", [](Scene& s) { s.indexCount = 3; }, false},
        {"clear colour", [](Scene& s) { s.clear = MTL::ClearColor{0.9, 0.1, 0.1, 1.0}; }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Target t(40, 30);
        Scene scene(t);
        ASSERT_EQ(settle(scene).openingBatches, 0);
        c.change(scene);
        const Frame next = render(scene, true);
        EXPECT_GT(next.openingBatches, 0);
        // The same changed scene with reuse off is the reference, so a stale picture fails here
        // even if some batches ran.
        const Frame drawn = render(scene, false);
        expectSameFrame(next, drawn);
        // And the changed opening is kept in its turn where it still
        // covers the target (less costs less than its copy).
        EXPECT_EQ(settle(scene).openingBatches == 0, c.coversTheTarget);
    }
}

TEST(PassReuse, AResizedTargetDrawsTheOpeningAgain)
{
    Target t(40, 30);
    Scene scene(t);
    ASSERT_EQ(settle(scene).openingBatches, 0);
    // The same pass on attachments of another size (the window was resized).
    Target resized(48, 30);
    // pass() reads these members, so the scene now draws into the 48 x 30 textures with its old
    // pipelines. Both targets have the same height, which needs no change.
    t.colour = resized.colour;
    t.depth = resized.depth;
    t.width = resized.width;
    const Frame next = render(scene, true);
    EXPECT_GT(next.openingBatches, 0);
    expectSameFrame(next, render(scene, false));
}

TEST(PassReuse, BytesOutsideTheDeclaredReadsDoNotDrawTheOpeningAgain)
{
    Target t(40, 30);
    Scene scene(t);
    scene.opening = t.pipeline("test_vs_textured", "pass_reuse_counted_tint_only");
    ASSERT_EQ(settle(scene).openingBatches, 0);
    scene.tint[6] = 9.0f; // past the 16 bytes the function reads
    EXPECT_EQ(render(scene, true).openingBatches, 0);
    // Bytes 8 to 11, whereas tint[6] was bytes 24 to 27. The frame just before was put back, so
    // this change alone accounts for a new draw.
    scene.tint[2] = 0.0f; // inside them
    const Frame next = render(scene, true);
    EXPECT_GT(next.openingBatches, 0);
    expectSameFrame(next, render(scene, false));
}

TEST(PassReuse, PassesThatDoNotStartFromAClearOrOpenSmallAreDrawnInFull)
{
    struct Case {
        const char* name;
        std::function<void(MTL::RenderPassDescriptor&)> pass;
        std::function<void(Scene&)> scene;
    };
    // In the last case, vertex 2 moved to the centre leaves two triangles of area 1 each, half of
    // the target's 4 square NDC units.
    const Case cases[] = {
        {"colour loaded", [](MTL::RenderPassDescriptor& p) { p.colorAttachments[0].loadAction = MTL::LoadAction::Load; },
         [](Scene&) {}},
        {"depth loaded", [](MTL::RenderPassDescriptor& p) { p.depthAttachment.loadAction = MTL::LoadAction::Load; },
         [](Scene& s) {
             // Loaded depth starts far, so the opening passes its test.
             const std::vector<float> far(std::size_t(s.t->width) * s.t->height, 1.0f);
             // Written once, before the first frame. Later frames load the depth the last one
             // left, where the opening's 0.5 equals its own and passes LessEqual, so it is still
             // shaded outside the triangle.
             s.t->depth->replaceRegion(MTL::Region::Make2D(0, 0, s.t->width, s.t->height), 0, far.data(),
                                       s.t->width * 4);
         }},
        // An opening covering less than the target once costs less than its copy.
        {"small opening", [](MTL::RenderPassDescriptor&) {},
         [](Scene& s) { static_cast<Vertex*>(s.vertices->contents())[2] = V(0, 0, 0.5f); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Target t(40, 30);
        Scene scene(t);
        c.scene(scene);
        auto frame = [&] {
            const int before = g_openingBatches.load();
            auto cb = t.queue->commandBuffer();
            MTL::RenderPassDescriptor p = t.pass(scene.clear);
            c.pass(p);
            auto e = cb->renderCommandEncoder(p);
            scene.encode(*e);
            e->endEncoding();
            cb->commit();
            cb->waitUntilCompleted();
            return g_openingBatches.load() - before;
        };
        // settle() reaches a kept copy by its third frame, so a fourth one still drawn shows that
        // none is in use.
        for (int i = 0; i < 4; ++i)
            EXPECT_GT(frame(), 0) << "frame " << i;
    }
}

TEST(PassReuse, EachPassOfACommandBufferKeepsItsOwnOpening)
{
    Target t(40, 30);
    Scene first(t);
    Scene second(t);
    // Different tints make the two openings distinct, so giving one pass the other's copy would
    // change the picture.
    second.tint[0] = 0.25f;
    auto frame = [&] {
        const int before = g_openingBatches.load();
        auto cb = t.queue->commandBuffer();
        for (const Scene* s : {&first, &second}) {
            auto e = cb->renderCommandEncoder(t.pass(s->clear));
            s->encode(*e);
            e->endEncoding();
        }
        cb->commit();
        cb->waitUntilCompleted();
        return g_openingBatches.load() - before;
    };
    const int both = frame();
    // The first frame learns both openings, this one keeps them, and the next should run neither.
    frame();
    EXPECT_EQ(frame(), 0);
    const std::vector<std::uint8_t> kept = t.bytes();
    // A change in the second pass draws its opening alone.
    second.tint[0] = 0.5f;
    const int changed = frame();
    EXPECT_GT(changed, 0);
    EXPECT_LT(changed, both);
    const std::vector<std::uint8_t> redrawn = t.bytes();
    // The second pass's picture is the one left in the target.
    EXPECT_EQ(redrawn, render(second, false).colour);
    // With the old tint back, a full draw must equal the bytes saved from the reused frame. They
    // were copied out then because later frames overwrite the target.
    second.tint[0] = 0.25f;
    EXPECT_EQ(kept, render(second, false).colour);
}

TEST(PassReuse, TurnedOffEveryFrameDrawsItsOpening)
{
    Target t(40, 30);
    Scene scene(t);
    // Three frames, as many as settle() needs, so the last would use a copy if the switch were
    // ignored.
    for (int i = 0; i < 3; ++i)
        EXPECT_GT(render(scene, false).openingBatches, 0);
}

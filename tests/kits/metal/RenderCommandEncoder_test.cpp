/*
 * These tests drive a render command encoder against small offscreen targets and judge it by two
 * results: the pixels read back and the validation messages collected along the way. A test builds
 * a pipeline, binds data, draws, and reads pixels once the commands have completed. Refused calls
 * are expected to report a message and leave earlier state or the cleared target as it was. Tests
 * that must act between encoding and commit, or after either, build the command buffer by hand
 * instead of going through the target's render helper.
 */
#include "MetalTestSupport.h"

#include <gtest/gtest.h>

using namespace metal_test;

namespace {

// Collects validation messages for as long as it lives. The handler holds this object's address,
// so it must not be copied or moved while installed. The destructor clears the handler and does
// not restore an earlier one, so two overlapping instances would leave the survivor deaf.
struct CapturedErrors {
    std::vector<std::string> messages;
    CapturedErrors()
    {
        MTL::setValidationHandler([this](const std::string& m) { messages.push_back(m); });
    }
    ~CapturedErrors() { MTL::setValidationHandler(nullptr); }
};

// One triangle larger than the view: its long edge runs along x + y = 2 and touches the corner (1,
// 1), so the whole -1..1 square is covered by three vertices.
std::vector<Vertex> cover() { return {V(-1, -1), V(3, -1), V(-1, 3)}; }

} // namespace

TEST(RenderCommandEncoder, InlineBytesAboveFourKiBAreRefused)
{
    CapturedErrors errors;
    Target t(4, 4);
    auto pso = t.pipeline("test_vs_colour", "test_fs_bytes_colour");
    std::vector<float> green = {0, 1, 0, 1};
    std::vector<float> big(1025, 1.0f); // 4100 bytes, first colour white
    std::vector<float> limit(1024, 0.0f); // exactly 4096 bytes
    limit[2] = limit[3] = 1.0f;           // blue
    t.render([&](MTL::RenderCommandEncoder& e) {
        e.setRenderPipelineState(pso);
        e.setFragmentBytes(green.data(), 16, 0);
        // The refused call must leave the 16 green bytes bound at index 0. Had it replaced them,
        // the pixel would come out white.
        e.setFragmentBytes(big.data(), big.size() * 4, 0);
        Target::drawVertices(e, cover());
    });
    // Fatal on a mismatch, because the next line indexes the first message.
    ASSERT_EQ(errors.messages.size(), 1u);
    EXPECT_NE(errors.messages[0].find("4096"), std::string::npos);
    EXPECT_EQ(t.pixel(1, 1), (RGBA{0, 255, 0, 255}));
    t.render([&](MTL::RenderCommandEncoder& e) {
        e.setRenderPipelineState(pso);
        e.setFragmentBytes(limit.data(), limit.size() * 4, 0);
        Target::drawVertices(e, cover());
    });
    // Messages accumulate over both renders, so a count still at 1 shows that exactly 4096 bytes
    // raised nothing: the limit is inclusive.
    EXPECT_EQ(errors.messages.size(), 1u);
    EXPECT_EQ(t.pixel(1, 1), (RGBA{0, 0, 255, 255}));
}

TEST(RenderCommandEncoder, SetBytesAreCopiedWhenEncodedButBuffersReadAtExecution)
{
    Target t(4, 4);
    auto pso = t.pipeline("test_vs_colour", "test_fs_bytes_colour");
    auto colour = t.device->newBuffer(16);
    float* c = static_cast<float*>(colour->contents());
    c[0] = 1, c[1] = 0, c[2] = 0, c[3] = 1; // red at encoding
    float bytes[4] = {1, 0, 0, 1};

    auto cb = t.queue->commandBuffer();
    auto enc = cb->renderCommandEncoder(t.pass());
    enc->setRenderPipelineState(pso);
    enc->setFragmentBuffer(colour, 0, 0);
    // cover() returns a temporary that is gone after this statement, so this relies on the bytes
    // being copied during the call.
    enc->setVertexBytes(cover().data(), 3 * sizeof(Vertex), 0);
    enc->drawPrimitives(MTL::PrimitiveType::Triangle, 0, 3);
    enc->endEncoding();
    c[0] = 0, c[1] = 1; // green before commit: the draw must see it
    cb->commit();
    // The pixel may be read only after the commands have finished.
    cb->waitUntilCompleted();
    EXPECT_EQ(t.pixel(2, 2), (RGBA{0, 255, 0, 255}));

    auto cb2 = t.queue->commandBuffer();
    auto enc2 = cb2->renderCommandEncoder(t.pass());
    enc2->setRenderPipelineState(pso);
    enc2->setFragmentBytes(bytes, 16, 0);
    enc2->setVertexBytes(cover().data(), 3 * sizeof(Vertex), 0);
    enc2->drawPrimitives(MTL::PrimitiveType::Triangle, 0, 3);
    enc2->endEncoding();
    // The array now holds blue (0, 0, 1, 1), so a red pixel proves the draw used the copy taken at
    // encoding.
    bytes[0] = 0, bytes[2] = 1; // changes after set-bytes are not seen
    cb2->commit();
    cb2->waitUntilCompleted();
    EXPECT_EQ(t.pixel(2, 2), (RGBA{255, 0, 0, 255}));
}

TEST(RenderCommandEncoder, UniformBlockAtIndexOneReachesBothStages)
{
    // The engine's layout: a 752-byte block at vertex and fragment index 1,
    // vertices as bytes at index 0.
    MTL::registerVertexFunction(
        "test_vs_block",
        [](const MTL::VertexInput& in, MTL::VertexOutput& out) {
            // 188 floats are 752 bytes. The typed view is only tested for null; without it the
            // scale is 0, every vertex lands on x = y = 0 and nothing is drawn.
            const float* block = in.buffer(1).as<float[188]>() ? static_cast<const float*>(in.buffer(1).data) : nullptr;
            const float* p = in.attribute(0);
            float scale = block ? block[0] : 0.0f; // first matrix element
            out.position[0] = p[0] * scale;
            out.position[1] = p[1] * scale;
            out.position[2] = p[2];
            out.position[3] = p[3];
        },
        {0}, 0);
    MTL::registerFragmentFunction("test_fs_block", [](const MTL::FragmentInput& in, MTL::FragmentOutput& out) {
        const auto* block = static_cast<const float*>(in.buffer(1).data);
        // Byte 544 is float 136, so the colour is floats 136 to 139. A block that arrives shorter
        // than 752 bytes gives zeros instead of a read past its end.
        for (int c = 0; c < 4; ++c)
            out.color[c] = MTL::lanes::splat(in.buffer(1).length >= 752 ? block[544 / 4 + c] : 0.0f);
    });
    Target t(8, 8);
    MTL::RenderPipelineDescriptor d;
    d.vertexFunction = t.library->newFunctionWithName("test_vs_block");
    d.fragmentFunction = t.library->newFunctionWithName("test_fs_block");
    d.vertexDescriptor = vertexLayout();
    d.colorAttachments[0].pixelFormat = MTL::PixelFormat::RGBA8Unorm;
    d.depthAttachmentPixelFormat = MTL::PixelFormat::Depth32Float;
    auto pso = t.device->newRenderPipelineState(d);
    ASSERT_TRUE(pso);
    std::vector<std::uint8_t> block(752, 0);
    float half = 0.5f;
    std::memcpy(block.data(), &half, 4);
    // Green 0.5 is 127.5 of 255, expected below as 128.
    float diffuse[4] = {0.0f, 0.5f, 1.0f, 1.0f};
    std::memcpy(block.data() + 544, diffuse, 16);
    t.render([&](MTL::RenderCommandEncoder& e) {
        e.setRenderPipelineState(pso);
        e.setVertexBytes(block.data(), block.size(), 1);
        e.setFragmentBytes(block.data(), block.size(), 1);
        // Two triangles filling the view before scaling. Halved, they span -0.5..0.5, which on 8
        // pixels is 2 to 6: pixels 2 through 5.
        Target::drawVertices(e, {V(-1, -1), V(1, -1), V(1, 1), V(-1, -1), V(1, 1), V(-1, 1)});
    });
    // Scaled by one half: only the middle 4x4 pixels are drawn.
    EXPECT_EQ(t.pixel(3, 3), (RGBA{0, 128, 255, 255}));
    // Pixel 1 lies outside that span and keeps the clear colour.
    EXPECT_EQ(t.pixel(1, 1), (RGBA{0, 0, 0, 255}));
}

TEST(RenderCommandEncoder, DrawsWithoutPipelineOrWithMismatchedFormatsAreDropped)
{
    CapturedErrors errors;
    Target t(4, 4);
    auto pso = t.pipeline();
    MTL::RenderPipelineDescriptor d;
    d.vertexFunction = t.library->newFunctionWithName("test_vs_colour");
    d.fragmentFunction = t.library->newFunctionWithName("test_fs_colour");
    d.vertexDescriptor = vertexLayout();
    d.colorAttachments[0].pixelFormat = MTL::PixelFormat::BGRA8Unorm; // target is RGBA8
    d.depthAttachmentPixelFormat = MTL::PixelFormat::Depth32Float;
    auto wrong = t.device->newRenderPipelineState(d);
    // Creating the mismatched pipeline succeeds, since it is not tied to a target until a draw
    // uses it.
    ASSERT_TRUE(wrong);
    t.render([&](MTL::RenderCommandEncoder& e) {
        // No pipeline is set yet, so this draw is the first of the two expected messages.
        Target::drawVertices(e, cover());
        e.setRenderPipelineState(wrong);
        Target::drawVertices(e, cover());
    });
    EXPECT_EQ(errors.messages.size(), 2u);
    EXPECT_EQ(t.pixel(1, 1), (RGBA{0, 0, 0, 255}));
}

TEST(RenderCommandEncoder, IndexedDrawsReadingPastTheirBufferStopAtItsEnd)
{
    CapturedErrors errors;
    Target t(4, 4);
    auto pso = t.pipeline();
    std::vector<Vertex> v = cover();
    auto vb = t.device->newBuffer(v.data(), v.size() * sizeof(Vertex));
    std::uint16_t indices[] = {0, 1, 2, 60000}; // last index points far past the vertices
    auto ib = t.device->newBuffer(indices, sizeof indices);
    t.render([&](MTL::RenderCommandEncoder& e) {
        e.setRenderPipelineState(pso);
        e.setVertexBuffer(vb, 0, 0);
        // Nine 16-bit indices need 18 bytes and the buffer holds 8. The complete triangle 0, 1, 2
        // must still be drawn, which turns the pixel white.
        e.drawIndexedPrimitives(MTL::PrimitiveType::Triangle, 9, MTL::IndexType::UInt16, ib, 0);
        // Offset 2 is in bytes and skips one index, leaving 1, 2, 60000: inside the index buffer,
        // but outside the vertices.
        e.drawIndexedPrimitives(MTL::PrimitiveType::Triangle, 3, MTL::IndexType::UInt16, ib, 2);
    });
    EXPECT_EQ(t.pixel(1, 1), (RGBA{255, 255, 255, 255}));
    // One message for the two draws together, so only one of them reports.
    EXPECT_EQ(errors.messages.size(), 1u);
}

TEST(RenderCommandEncoder, EncodingAfterEndOrCommitIsRefused)
{
    CapturedErrors errors;
    Target t(4, 4);
    auto pso = t.pipeline();
    auto cb = t.queue->commandBuffer();
    auto enc = cb->renderCommandEncoder(t.pass());
    EXPECT_FALSE(cb->renderCommandEncoder(t.pass())); // one open encoder at a time
    enc->endEncoding();
    // Setting state on an ended encoder is the second of the three messages; the refused second
    // encoder above was the first.
    enc->setRenderPipelineState(pso);
    // Ending the first encoder frees the command buffer to open another.
    auto enc2 = cb->renderCommandEncoder(t.pass());
    ASSERT_TRUE(enc2);
    enc2->endEncoding();
    cb->commit();
    cb->waitUntilCompleted();
    EXPECT_FALSE(cb->renderCommandEncoder(t.pass()));
    EXPECT_EQ(errors.messages.size(), 3u);
}

TEST(RenderCommandEncoder, OversizedDrawsAreRefused)
{
    CapturedErrors errors;
    Target t(4, 4);
    auto pso = t.pipeline();
    auto ib = t.device->newBuffer(64);
    t.render([&](MTL::RenderCommandEncoder& e) {
        e.setRenderPipelineState(pso);
        // Valid vertices are bound so that the refusals come from the draw arguments themselves.
        e.setVertexBytes(cover().data(), 3 * sizeof(Vertex), 0);
        e.drawPrimitives(MTL::PrimitiveType::Triangle, 0, MTL::RenderCommandEncoder::kMaxDrawCount + 1);
        e.drawIndexedPrimitives(MTL::PrimitiveType::Triangle, MTL::RenderCommandEncoder::kMaxDrawCount + 1,
                                MTL::IndexType::UInt32, ib, 0);
        // Start plus count passes 32 bits: 4294967280 + 30 wraps to 14, so a check on the wrapped
        // sum would see a small draw.
        e.drawPrimitives(MTL::PrimitiveType::Triangle, 0xFFFFFFF0u, 30);
    });
    EXPECT_EQ(errors.messages.size(), 3u);
    EXPECT_EQ(t.pixel(1, 1), (RGBA{0, 0, 0, 255}));
}

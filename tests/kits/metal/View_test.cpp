#include "MetalKit/MetalKit.h"
#include "MetalTestSupport.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

using namespace metal_test;

namespace {

struct RecordingDelegate : MTK::ViewDelegate {
    int draws = 0;
    std::vector<MTK::Size> sizes;
    std::function<void(MTK::View&)> onDraw;
    void drawInMTKView(MTK::View& view) override
    {
        ++draws;
        if (onDraw)
            onDraw(view);
    }
    void drawableSizeWillChange(MTK::View&, MTK::Size size) override { sizes.push_back(size); }
};

std::unique_ptr<MTK::View> makeView(double w, double h)
{
    auto view = std::make_unique<MTK::View>(MTK::Rect{0, 0, w, h}, MTL::CreateSystemDefaultDevice());
    view->setColorPixelFormat(MTL::PixelFormat::BGRA8Unorm);
    view->setDepthStencilPixelFormat(MTL::PixelFormat::Depth32Float);
    view->setPreferredFramesPerSecond(60);
    return view;
}

} // namespace

TEST(View, RenderPassDescriptorHasColourAndDepthAtTheDrawableSize)
{
    auto view = makeView(20, 10);
    EXPECT_EQ(view->drawableSize().width, 20);
    auto pass = view->currentRenderPassDescriptor();
    ASSERT_TRUE(pass);
    auto colour = pass->colorAttachments[0].texture;
    ASSERT_TRUE(colour);
    EXPECT_EQ(colour->pixelFormat(), MTL::PixelFormat::BGRA8Unorm);
    EXPECT_EQ(static_cast<unsigned>(colour->pixelFormat()), 80u);
    EXPECT_EQ(colour->width(), 20u);
    EXPECT_EQ(colour->height(), 10u);
    ASSERT_TRUE(pass->depthAttachment.texture);
    EXPECT_EQ(static_cast<unsigned>(pass->depthAttachment.texture->pixelFormat()), 252u);
    EXPECT_EQ(pass->colorAttachments[0].loadAction, MTL::LoadAction::Clear);
    // Same drawable for the whole draw.
    EXPECT_EQ(view->currentDrawable()->texture(), colour);
    EXPECT_EQ(view->currentRenderPassDescriptor(), pass);
}

TEST(View, TestSwitchLeavesTheViewWithoutDrawable)
{
    auto view = makeView(8, 8);
    view->setDrawablesAvailable(false);
    EXPECT_FALSE(view->currentDrawable());
    EXPECT_FALSE(view->currentRenderPassDescriptor());
    view->setDrawablesAvailable(true);
    EXPECT_TRUE(view->currentRenderPassDescriptor());
}

TEST(View, DrawCallsTheDelegateAndSizeChangesAreReported)
{
    auto view = makeView(8, 8);
    RecordingDelegate delegate;
    view->setDelegate(&delegate);
    view->draw();
    view->draw();
    EXPECT_EQ(delegate.draws, 2);
    view->setDrawableSize({32, 16});
    view->setDrawableSize({32, 16}); // unchanged: not reported again
    ASSERT_EQ(delegate.sizes.size(), 1u);
    EXPECT_EQ(delegate.sizes[0].width, 32);
    EXPECT_EQ(view->currentRenderPassDescriptor()->colorAttachments[0].texture->width(), 32u);
}

TEST(View, PresentedFramesReachThePresenterAndThePngCapture)
{
    auto view = makeView(6, 4);
    Target t(1, 1); // registers the test functions
    MTL::RenderPipelineDescriptor d;
    d.vertexFunction = t.library->newFunctionWithName("test_vs_colour");
    d.fragmentFunction = t.library->newFunctionWithName("test_fs_colour");
    d.vertexDescriptor = vertexLayout();
    d.colorAttachments[0].pixelFormat = view->colorPixelFormat();
    d.depthAttachmentPixelFormat = view->depthStencilPixelFormat();
    auto pso = view->device()->newRenderPipelineState(d);
    ASSERT_TRUE(pso);
    auto queue = view->device()->newCommandQueue();

    std::vector<std::uint8_t> presented;
    view->setPresenter([&](const MTL::Texture& tex) {
        presented.resize(tex.width() * tex.height() * 4);
        tex.getBytes(presented.data(), tex.width() * 4, MTL::Region::Make2D(0, 0, tex.width(), tex.height()), 0);
    });
    RecordingDelegate delegate;
    MTL::CommandBufferPtr last;
    delegate.onDraw = [&](MTK::View& v) {
        auto cb = queue->commandBuffer();
        auto enc = cb->renderCommandEncoder(v.currentRenderPassDescriptor());
        enc->setRenderPipelineState(pso);
        Target::drawVertices(*enc, {V(-1, -1, 0.5f, {1, 0.5f, 0, 1}), V(3, -1, 0.5f, {1, 0.5f, 0, 1}),
                                    V(-1, 3, 0.5f, {1, 0.5f, 0, 1})});
        enc->endEncoding();
        cb->presentDrawable(v.currentDrawable());
        cb->commit();
        last = cb;
    };
    view->setDelegate(&delegate);
    view->draw();
    last->waitUntilCompleted();
    ASSERT_EQ(presented.size(), 6u * 4u * 4u);
    // BGRA in memory.
    EXPECT_EQ(presented[0], 0);
    EXPECT_EQ(presented[1], 128);
    EXPECT_EQ(presented[2], 255);
    ASSERT_TRUE(view->lastPresentedTexture());

    auto path = std::filesystem::temp_directory_path() / "metal_view_capture_test.png";
    ASSERT_TRUE(view->captureFrame(path.string()));
    std::ifstream in(path, std::ios::binary);
    std::vector<char> header(8);
    in.read(header.data(), 8);
    EXPECT_EQ(std::string(header.begin() + 1, header.begin() + 4), "PNG");
    std::filesystem::remove(path);
}

TEST(View, CaptureWithoutAPresentedFrameFails)
{
    auto view = makeView(4, 4);
    EXPECT_FALSE(view->captureFrame((std::filesystem::temp_directory_path() / "never.png").string()));
}

#include "MetalTestSupport.h"

#include <gtest/gtest.h>

#include <atomic>
#include <future>
#include <new>
#include <semaphore>

using namespace metal_test;

TEST(CommandBuffer, CompletionHandlersRunAfterCommitAndExecution)
{
    Target t(4, 4);
    auto pso = t.pipeline();
    auto cb = t.queue->commandBuffer();
    bool ran = false;
    RGBA seen{};
    MTL::CommandBufferStatus statusInHandler = MTL::CommandBufferStatus::NotEnqueued;
    cb->addCompletedHandler([&](MTL::CommandBuffer& b) {
        ran = true;
        seen = t.pixel(1, 1);
        statusInHandler = b.status();
    });
    auto enc = cb->renderCommandEncoder(t.pass());
    enc->setRenderPipelineState(pso);
    Target::drawVertices(*enc, {V(-1, -1, 0.5f, {1, 0, 0, 1}), V(3, -1, 0.5f, {1, 0, 0, 1}), V(-1, 3, 0.5f, {1, 0, 0, 1})});
    enc->endEncoding();
    EXPECT_EQ(cb->status(), MTL::CommandBufferStatus::NotEnqueued);
    cb->waitUntilCompleted(); // not committed: returns at once
    EXPECT_FALSE(ran);
    cb->commit();
    cb->waitUntilCompleted();
    EXPECT_TRUE(ran);
    EXPECT_EQ(seen, (RGBA{255, 0, 0, 255}));
    EXPECT_EQ(statusInHandler, MTL::CommandBufferStatus::Scheduled);
    EXPECT_EQ(cb->status(), MTL::CommandBufferStatus::Completed);
}

TEST(CommandBuffer, CommandBuffersCompleteInCommitOrder)
{
    auto device = MTL::CreateSystemDefaultDevice();
    auto q1 = device->newCommandQueue();
    auto q2 = device->newCommandQueue();
    std::vector<int> order;
    std::mutex m;
    std::vector<MTL::CommandBufferPtr> buffers;
    for (int i = 0; i < 6; ++i) {
        auto cb = (i % 2 ? q1 : q2)->commandBuffer();
        cb->addCompletedHandler([&, i](MTL::CommandBuffer&) {
            std::lock_guard lock(m);
            order.push_back(i);
        });
        cb->commit();
        buffers.push_back(cb);
    }
    buffers.back()->waitUntilCompleted();
    EXPECT_EQ(order, (std::vector<int>{0, 1, 2, 3, 4, 5}));
}

// The engine keeps three frames in flight: each frame waits on a counting
// semaphore of 3 and its completion handler signals it.
TEST(CommandBuffer, FourthFrameWaitsForACompletion)
{
    auto device = MTL::CreateSystemDefaultDevice();
    auto queue = device->newCommandQueue();
    std::counting_semaphore<3> frames(3);
    std::promise<void> gate;
    std::shared_future<void> opened = gate.get_future().share();
    struct Opener {
        std::promise<void>& p;
        bool done = false;
        void open()
        {
            if (!done)
                p.set_value();
            done = true;
        }
        ~Opener() { open(); } // never leave the execution thread blocked
    } opener{gate};

    std::atomic<int> completions{0};
    std::vector<MTL::CommandBufferPtr> inFlight;
    for (int frame = 0; frame < 3; ++frame) {
        ASSERT_TRUE(frames.try_acquire());
        auto cb = queue->commandBuffer();
        if (frame == 0)
            cb->addScheduledHandler([opened](MTL::CommandBuffer&) { opened.wait(); }); // holds the GPU busy
        cb->addCompletedHandler([&frames, &completions](MTL::CommandBuffer&) {
            ++completions;
            frames.release();
        });
        cb->commit();
        inFlight.push_back(cb);
    }
    // All three slots are taken and nothing can have completed.
    EXPECT_FALSE(frames.try_acquire());
    EXPECT_EQ(completions.load(), 0);
    opener.open();
    frames.acquire(); // returns once a frame completes
    EXPECT_GE(completions.load(), 1);
    for (auto& cb : inFlight)
        cb->waitUntilCompleted();
}

TEST(CommandBuffer, StatisticsCountRasterisedAndShadedFragments)
{
    Target t(16, 16);
    auto pso = t.pipeline();
    auto depth = t.depthState(MTL::CompareFunction::LessEqual, true);
    auto stats = t.render([&](MTL::RenderCommandEncoder& e) {
        e.setRenderPipelineState(pso);
        e.setDepthStencilState(depth);
        // Full screen near, then full screen far (hidden).
        Target::drawVertices(e, {V(-1, -1, 0.2f), V(3, -1, 0.2f), V(-1, 3, 0.2f)});
        Target::drawVertices(e, {V(-1, -1, 0.8f), V(3, -1, 0.8f), V(-1, 3, 0.8f)});
    });
    EXPECT_EQ(stats.primitives, 2u);
    EXPECT_EQ(stats.rasterizedFragments, 512u);
    EXPECT_EQ(stats.shadedFragments, 256u);
}

// Work that runs out of memory ends its buffer with the Error status, its
// draws undone; its completed handlers run all the same (a frame's slot is
// given back by one), so waitUntilCompleted returns, and the buffers after
// it run as usual.
TEST(CommandBuffer, WorkThatRunsOutOfMemoryEndsInErrorAndStillCompletes)
{
    Target t(4, 4);
    auto pso = t.pipeline();
    // A buffer that fills the target red, committed and waited for.
    const auto paintRed = [&](const MTL::CommandBufferPtr& cb) {
        auto enc = cb->renderCommandEncoder(t.pass());
        enc->setRenderPipelineState(pso);
        Target::drawVertices(*enc, {V(-1, -1, 0.5f, {1, 0, 0, 1}), V(3, -1, 0.5f, {1, 0, 0, 1}), V(-1, 3, 0.5f, {1, 0, 0, 1})});
        enc->endEncoding();
        cb->commit();
        cb->waitUntilCompleted();
    };
    auto cb = t.queue->commandBuffer();
    bool completed = false;
    cb->addScheduledHandler([](MTL::CommandBuffer&) { throw std::bad_alloc(); });
    cb->addCompletedHandler([&](MTL::CommandBuffer&) { completed = true; });
    paintRed(cb);
    EXPECT_TRUE(completed);
    EXPECT_EQ(cb->status(), MTL::CommandBufferStatus::Error);
    EXPECT_NE(t.pixel(1, 1), (RGBA{255, 0, 0, 255}));

    auto next = t.queue->commandBuffer();
    paintRed(next);
    EXPECT_EQ(next->status(), MTL::CommandBufferStatus::Completed);
    EXPECT_EQ(t.pixel(1, 1), (RGBA{255, 0, 0, 255}));
}

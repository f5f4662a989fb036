/*
 * Checks the Metal kit's device, its function library and the lane helpers used by shader code,
 * without drawing anything. The objects build on each other: the device makes buffers and the
 * library, the library finds functions by name, and a descriptor holding those functions is
 * accepted or refused as a pipeline. Failure shows as a null object, for pipelines with an error
 * text as well. Tests that look up shader functions must call registerTestFunctions first, and the
 * switch that hides the device is shared state that has to be turned on again.
 */
#include "MetalTestSupport.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>

using namespace metal_test;

namespace {

// The lane helpers as a shader function uses them (built as shader
// functions are, so the build the processor picks is the one tested).
MTL_SHADER void laneHelpers(const MTL::LaneFloat& a, const MTL::LaneFloat& b, MTL::LaneFloat out[4])
{
    // The argument order matters: where a is NaN the result is b, so swapping the two would change
    // lane 4 of the test below.
    out[0] = MTL::lanes::min(a, b);
    out[1] = MTL::lanes::max(a, b);
    out[2] = MTL::lanes::sqrt(a);
    out[3] = MTL::lanes::rsqrt(a);
}

} // namespace

TEST(Device, TestSwitchMakesTheSystemReportNoDevice)
{
    ASSERT_TRUE(MTL::CreateSystemDefaultDevice());
    MTL::setSystemDefaultDeviceAvailable(false);
    EXPECT_FALSE(MTL::CreateSystemDefaultDevice());
    MTL::setSystemDefaultDeviceAvailable(true);
    // Shows that the switch can be undone and leaves a device for the tests that follow.
    EXPECT_TRUE(MTL::CreateSystemDefaultDevice());
}

TEST(Device, BuffersCopyTheirInitialBytes)
{
    auto device = MTL::CreateSystemDefaultDevice();
    const std::uint8_t bytes[] = {1, 2, 3, 4, 5};
    auto b = device->newBuffer(bytes, sizeof bytes, MTL::ResourceCPUCacheModeWriteCombined);
    ASSERT_TRUE(b);
    EXPECT_EQ(b->length(), 5u);
    EXPECT_EQ(static_cast<const std::uint8_t*>(b->contents())[4], 5);
    // Without initial bytes the buffer is zero-filled; the last byte is checked to cover the whole
    // length.
    auto zeroed = device->newBuffer(64);
    EXPECT_EQ(static_cast<const std::uint8_t*>(zeroed->contents())[63], 0);
    EXPECT_FALSE(device->newBuffer(0));
}

TEST(Library, FunctionsAreFoundByRegisteredName)
{
    registerTestFunctions();
    auto library = MTL::CreateSystemDefaultDevice()->newDefaultLibrary();
    auto vs = library->newFunctionWithName("test_vs_colour");
    ASSERT_TRUE(vs);
    EXPECT_EQ(vs->functionType(), MTL::FunctionType::Vertex);
    EXPECT_EQ(vs->varyingCount(), 4u);
    // The attribute indices the vertex function reads. The pipeline test below removes the format
    // of index 1 to provoke a refusal.
    EXPECT_EQ(vs->attributes(), (std::vector<unsigned>{0, 1}));
    auto fs = library->newFunctionWithName("test_fs_colour");
    ASSERT_TRUE(fs);
    EXPECT_EQ(fs->functionType(), MTL::FunctionType::Fragment);
    EXPECT_FALSE(library->newFunctionWithName("ColoredPass_Missing"));
    EXPECT_FALSE(library->newFunctionWithName(""));
}

TEST(Library, LaneHelpersWorkOnEachLaneOfEveryQuad)
{
    // A value of its own in every lane, with the edge cases spread over the
    // quads: each lane's result must be its own input's.
    const float nan = std::numeric_limits<float>::quiet_NaN(), inf = std::numeric_limits<float>::infinity();
    const float as[MTL::kLanes] = {4.0f, -1.0f, 0.0f, 2.25f, nan, 9.0f, -0.0f, 0.5f,
                                   inf, 1e-30f, 16.0f, -inf, 3.0f, 7.0f, 100.0f, 0.25f};
    MTL::LaneFloat a, b;
    for (unsigned i = 0; i < MTL::kLanes; ++i) {
        a[i] = as[i];
        // Runs from -5.5 to 9.5, so min and max each pick from both inputs: lane 0 compares 4 with
        // -5.5, lane 15 compares 0.25 with 9.5.
        b[i] = static_cast<float>(i) - 5.5f;
    }
    MTL::LaneFloat out[4];
    laneHelpers(a, b, out);
    for (unsigned i = 0; i < MTL::kLanes; ++i) {
        const float x = a[i], y = b[i];
        // min and max give b where a is NaN; roots are 0 where a is not positive.
        const float expected[4] = {x < y ? x : y, x > y ? x : y, x > 0.0f ? std::sqrt(x) : 0.0f,
                                   x > 0.0f ? 1.0f / std::sqrt(x) : 0.0f};
        for (int f = 0; f < 4; ++f) {
            const float got = out[f][i];
            // Compares bits because == would treat -0 and 0 as equal. In lane 6 the input is -0,
            // for which the helper must give +0 while std::sqrt gives -0. It also rules out an
            // approximate reciprocal root.
            EXPECT_EQ(std::memcmp(&got, &expected[f], sizeof got), 0)
                << "helper " << f << " lane " << i << ": " << got << " instead of " << expected[f];
        }
    }
}

TEST(Device, PipelineCreationChecksFunctionsAndAttributes)
{
    registerTestFunctions();
    auto device = MTL::CreateSystemDefaultDevice();
    auto library = device->newDefaultLibrary();
    // Builds a fresh valid descriptor on each call, so every case below differs from a working one
    // by a single change.
    auto base = [&] {
        MTL::RenderPipelineDescriptor d;
        d.vertexFunction = library->newFunctionWithName("test_vs_colour");
        d.fragmentFunction = library->newFunctionWithName("test_fs_colour");
        d.vertexDescriptor = vertexLayout();
        d.colorAttachments[0].pixelFormat = MTL::PixelFormat::BGRA8Unorm;
        return d;
    };
    std::string error;
    // The unchanged descriptor has to pass first, or the refusals below would prove nothing about
    // the changes.
    EXPECT_TRUE(device->newRenderPipelineState(base(), &error)) << error;

    struct Case {
        const char* what;
        void (*change)(MTL::RenderPipelineDescriptor&);
    };
    const Case cases[] = {
        {"missing attribute", [](MTL::RenderPipelineDescriptor& d) { d.vertexDescriptor.attributes[1].format = MTL::VertexFormat::Invalid; }},
        {"no vertex function", [](MTL::RenderPipelineDescriptor& d) { d.vertexFunction = nullptr; }},
        {"fragment as vertex", [](MTL::RenderPipelineDescriptor& d) { d.vertexFunction = d.fragmentFunction; }},
        {"depth format", [](MTL::RenderPipelineDescriptor& d) { d.depthAttachmentPixelFormat = MTL::PixelFormat::RGBA8Unorm; }},
    };
    for (const Case& c : cases) {
        auto d = base();
        c.change(d);
        // Cleared so that a message from an earlier case cannot satisfy the check that this one
        // gave its own.
        error.clear();
        EXPECT_FALSE(device->newRenderPipelineState(d, &error)) << c.what;
        EXPECT_FALSE(error.empty()) << c.what;
    }
    auto d = base();
    d.vertexDescriptor.attributes[1].format = MTL::VertexFormat::Invalid;
    device->newRenderPipelineState(d, &error);
    // The message has to name the attribute at fault, not just report a failure.
    EXPECT_NE(error.find("attribute 1"), std::string::npos);
    // reset() clears everything, as for a reused descriptor.
    d.reset();
    EXPECT_FALSE(d.vertexFunction);
    EXPECT_FALSE(d.colorAttachments[0].blendingEnabled);
}

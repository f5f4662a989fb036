#include "MetalTestSupport.h"

#include <gtest/gtest.h>

using namespace metal_test;

TEST(Device, TestSwitchMakesTheSystemReportNoDevice)
{
    ASSERT_TRUE(MTL::CreateSystemDefaultDevice());
    MTL::setSystemDefaultDeviceAvailable(false);
    EXPECT_FALSE(MTL::CreateSystemDefaultDevice());
    MTL::setSystemDefaultDeviceAvailable(true);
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
    EXPECT_EQ(vs->attributes(), (std::vector<unsigned>{0, 1}));
    auto fs = library->newFunctionWithName("test_fs_colour");
    ASSERT_TRUE(fs);
    EXPECT_EQ(fs->functionType(), MTL::FunctionType::Fragment);
    EXPECT_FALSE(library->newFunctionWithName("ColoredPass_Missing"));
    EXPECT_FALSE(library->newFunctionWithName(""));
}

TEST(Device, PipelineCreationChecksFunctionsAndAttributes)
{
    registerTestFunctions();
    auto device = MTL::CreateSystemDefaultDevice();
    auto library = device->newDefaultLibrary();
    auto base = [&] {
        MTL::RenderPipelineDescriptor d;
        d.vertexFunction = library->newFunctionWithName("test_vs_colour");
        d.fragmentFunction = library->newFunctionWithName("test_fs_colour");
        d.vertexDescriptor = vertexLayout();
        d.colorAttachments[0].pixelFormat = MTL::PixelFormat::BGRA8Unorm;
        return d;
    };
    std::string error;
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
        error.clear();
        EXPECT_FALSE(device->newRenderPipelineState(d, &error)) << c.what;
        EXPECT_FALSE(error.empty()) << c.what;
    }
    auto d = base();
    d.vertexDescriptor.attributes[1].format = MTL::VertexFormat::Invalid;
    device->newRenderPipelineState(d, &error);
    EXPECT_NE(error.find("attribute 1"), std::string::npos);
    // reset() clears everything, as for a reused descriptor.
    d.reset();
    EXPECT_FALSE(d.vertexFunction);
    EXPECT_FALSE(d.colorAttachments[0].blendingEnabled);
}

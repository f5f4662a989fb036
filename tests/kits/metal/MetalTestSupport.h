/*
 * Draws small shapes through the Metal API and reads the pixels back, so that a test can compare
 * them with values it worked out. A Target registers the shader functions below by name and holds
 * the device, queue and textures; pipeline() looks up a pair of those names, render() records,
 * commits and waits for one pass, and pixel() or bytes() read what it left. Vertices go in at
 * buffer index 0 in the layout of vertexLayout(). Varying numbers are the contract between a
 * vertex function and the fragment function paired with it.
 */
#pragma once
// Small helpers shared by the kit's tests: test shader functions, a render
// target of a few pixels, and vertex layouts.
#include "Metal/Metal.h"

#include <array>
#include <cstring>
#include <vector>

namespace metal_test {

// Vertex: clip position (float4) at 0, colour (float4) at 16, uv (float2) at 32.
struct Vertex {
    float x, y, z, w;
    float r, g, b, a;
    float u, v;
};

// Takes the position as it should be after the divide by w and multiplies it by w beforehand, so w
// changes the perspective without moving the vertex. V(1, 1, 0.5f) with w = 4 stores (4, 4, 2, 4),
// which divides back to (1, 1, 0.5).
inline Vertex V(float x, float y, float z = 0.5f, std::array<float, 4> c = {1, 1, 1, 1}, float u = 0, float v = 0,
                float w = 1.0f)
{
    return Vertex{x * w, y * w, z * w, w, c[0], c[1], c[2], c[3], u, v};
}

inline void vsColour(const MTL::VertexInput& in, MTL::VertexOutput& out)
{
    std::memcpy(out.position, in.attribute(0), 16);
    std::memcpy(out.varyings, in.attribute(1), 16);
}

inline void fsColour(const MTL::FragmentInput& in, MTL::FragmentOutput& out)
{
    for (int c = 0; c < 4; ++c)
        out.color[c] = in.varying(c);
}

inline void vsTextured(const MTL::VertexInput& in, MTL::VertexOutput& out)
{
    std::memcpy(out.position, in.attribute(0), 16);
    out.varyings[0] = in.attribute(2)[0];
    out.varyings[1] = in.attribute(2)[1];
}

inline void fsTextured(const MTL::FragmentInput& in, MTL::FragmentOutput& out)
{
    in.sample(0, in.varying(0), in.varying(1), out.color);
}

// Colour from the 16 bytes at fragment buffer index 0.
// Vertex: tint (float4 colour) and uv: varyings 0-3 tint, 4-5 uv.
inline void vsTinted(const MTL::VertexInput& in, MTL::VertexOutput& out)
{
    std::memcpy(out.position, in.attribute(0), 16);
    std::memcpy(out.varyings, in.attribute(1), 16);
    out.varyings[4] = in.attribute(2)[0];
    out.varyings[5] = in.attribute(2)[1];
}

// The texel times the tint, channel by channel.
inline void fsTinted(const MTL::FragmentInput& in, MTL::FragmentOutput& out)
{
    MTL::LaneFloat texel[4];
    in.sample(0, in.varying(4), in.varying(5), texel);
    for (int c = 0; c < 4; ++c)
        out.color[c] = in.varying(c) * texel[c];
}

// The texel (uv in varyings 0-1) times the 16 bytes at fragment buffer 0.
inline void fsBytesTinted(const MTL::FragmentInput& in, MTL::FragmentOutput& out)
{
    // A null pointer counts as a tint of zero, which makes all four channels 0.
    const float* c = static_cast<const float*>(in.buffer(0).data);
    MTL::LaneFloat texel[4];
    in.sample(0, in.varying(0), in.varying(1), texel);
    for (int i = 0; i < 4; ++i)
        out.color[i] = texel[i] * (c ? c[i] : 0.0f);
}

inline void fsBytesColour(const MTL::FragmentInput& in, MTL::FragmentOutput& out)
{
    const float* c = static_cast<const float*>(in.buffer(0).data);
    for (int i = 0; i < 4; ++i)
        out.color[i] = MTL::lanes::splat(c ? c[i] : 0.0f);
}

inline void registerTestFunctions()
{
    // The list names the attributes the function reads and the last number the varyings it writes,
    // so both must change with the function body: vsColour reads 0 and 1 and fills four varyings.
    MTL::registerVertexFunction("test_vs_colour", vsColour, {0, 1}, 4);
    MTL::registerFragmentFunction("test_fs_colour", fsColour);
    MTL::registerVertexFunction("test_vs_textured", vsTextured, {0, 2}, 2);
    MTL::registerFragmentFunction("test_fs_textured", fsTextured);
    // The same function with its promise made: the colour is the texel.
    MTL::registerFragmentFunction("test_fs_texel", fsTextured, MTL::FragmentTraits{0, 0, 1});
    MTL::registerFragmentFunction("test_fs_bytes_colour", fsBytesColour);
    MTL::registerVertexFunction("test_vs_tinted", vsTinted, {0, 1, 2}, 6);
    MTL::registerFragmentFunction("test_fs_tinted", fsTinted);
    // The same function with its promise made: the rasteriser draws it.
    MTL::registerFragmentFunction("test_fs_tinted_drawn", fsTinted, MTL::FragmentTraits{0, 4, 5, 0});
    MTL::registerFragmentFunction("test_fs_bytes_tinted", fsBytesTinted);
    MTL::registerFragmentFunction("test_fs_bytes_tinted_drawn", fsBytesTinted, MTL::FragmentTraits{0, 0, 1, -1, 0, 0});
}

inline MTL::VertexDescriptor vertexLayout()
{
    MTL::VertexDescriptor d;
    d.attributes[0] = {MTL::VertexFormat::Float4, 0, 0};
    d.attributes[1] = {MTL::VertexFormat::Float4, 16, 0};
    d.attributes[2] = {MTL::VertexFormat::Float2, 32, 0};
    // Ten floats, 40 bytes. The offsets 0, 16 and 32 above must follow any change to Vertex.
    d.layouts[0].stride = sizeof(Vertex);
    return d;
}

// The defaults One and Zero keep the source and drop the target's colour, so blending switched on
// with them still overwrites. Tests fill this by position: enabled, then source and destination
// for RGB, then for alpha.
struct BlendSetup {
    bool enabled = false;
    MTL::BlendFactor srcRGB = MTL::BlendFactor::One, dstRGB = MTL::BlendFactor::Zero;
    MTL::BlendFactor srcA = MTL::BlendFactor::One, dstA = MTL::BlendFactor::Zero;
};

// A small RGBA8 colour target with a Depth32Float depth target.
class Target {
public:
    // The colour format must take 4 bytes a pixel, because pixel() and bytes() read that many.
    Target(unsigned width, unsigned height, MTL::PixelFormat colourFormat = MTL::PixelFormat::RGBA8Unorm)
        : device(MTL::CreateSystemDefaultDevice()), queue(device->newCommandQueue()), width(width), height(height)
    {
        registerTestFunctions();
        colour = device->newTexture(MTL::TextureDescriptor::texture2DDescriptor(colourFormat, width, height, false));
        depth = device->newTexture(
            MTL::TextureDescriptor::texture2DDescriptor(MTL::PixelFormat::Depth32Float, width, height, false));
        library = device->newDefaultLibrary();
    }

    MTL::RenderPipelineStatePtr pipeline(const char* vs = "test_vs_colour", const char* fs = "test_fs_colour",
                                         BlendSetup blend = {})
    {
        MTL::RenderPipelineDescriptor d;
        d.vertexFunction = library->newFunctionWithName(vs);
        d.fragmentFunction = library->newFunctionWithName(fs);
        d.vertexDescriptor = vertexLayout();
        d.colorAttachments[0].pixelFormat = colour->pixelFormat();
        d.colorAttachments[0].blendingEnabled = blend.enabled;
        d.colorAttachments[0].sourceRGBBlendFactor = blend.srcRGB;
        d.colorAttachments[0].destinationRGBBlendFactor = blend.dstRGB;
        d.colorAttachments[0].sourceAlphaBlendFactor = blend.srcA;
        d.colorAttachments[0].destinationAlphaBlendFactor = blend.dstA;
        d.depthAttachmentPixelFormat = MTL::PixelFormat::Depth32Float;
        return device->newRenderPipelineState(d);
    }

    MTL::DepthStencilStatePtr depthState(MTL::CompareFunction f, bool write)
    {
        MTL::DepthStencilDescriptor d;
        d.depthCompareFunction = f;
        d.depthWriteEnabled = write;
        return device->newDepthStencilState(d);
    }

    // Uses whatever textures colour and depth hold at the call, so a test can swap them and draw
    // into others. Depth clears to 1.0, the far end, so a first draw at 0.5 passes LessEqual.
    MTL::RenderPassDescriptor pass(MTL::ClearColor clear = {0, 0, 0, 1}) const
    {
        MTL::RenderPassDescriptor p;
        p.colorAttachments[0].texture = colour;
        p.colorAttachments[0].loadAction = MTL::LoadAction::Clear;
        p.colorAttachments[0].clearColor = clear;
        p.depthAttachment.texture = depth;
        p.depthAttachment.loadAction = MTL::LoadAction::Clear;
        p.depthAttachment.clearDepth = 1.0;
        return p;
    }

    // Records one pass with draw(encoder), commits and waits.
    template <class F>
    MTL::Statistics render(F&& draw, MTL::ClearColor clear = {0, 0, 0, 1})
    {
        auto cb = queue->commandBuffer();
        auto enc = cb->renderCommandEncoder(pass(clear));
        draw(*enc);
        // Encoding has to end before the commit, and the wait has to come before a read of the
        // textures, or a test could see an unfinished frame.
        enc->endEncoding();
        cb->commit();
        cb->waitUntilCompleted();
        return cb->statistics();
    }

    static void drawVertices(MTL::RenderCommandEncoder& e, const std::vector<Vertex>& v,
                             MTL::PrimitiveType type = MTL::PrimitiveType::Triangle)
    {
        // Takes over vertex index 0, so a buffer bound there earlier must be bound again before
        // the next draw that needs it.
        e.setVertexBytes(v.data(), v.size() * sizeof(Vertex), 0);
        e.drawPrimitives(type, 0, v.size());
    }

    std::array<std::uint8_t, 4> pixel(unsigned x, unsigned y) const
    {
        std::array<std::uint8_t, 4> p{};
        colour->getBytes(p.data(), 4, MTL::Region::Make2D(x, y, 1, 1), 0);
        return p;
    }

    std::vector<std::uint8_t> bytes() const
    {
        // Rows are packed without padding: pixel (x, y) starts at (y * width + x) * 4.
        std::vector<std::uint8_t> b(width * height * 4);
        colour->getBytes(b.data(), width * 4, MTL::Region::Make2D(0, 0, width, height), 0);
        return b;
    }

    // Pixel centre (x + 0.5, y + 0.5) in NDC (y up).
    float ndcX(float px) const { return px / width * 2.0f - 1.0f; }
    // The argument is a position in pixels, so a caller adds the 0.5 for a centre itself. Rows
    // grow downwards and NDC y upwards, hence the subtraction: with a height of 30, 10.5 gives 1 -
    // 0.35 * 2 = 0.3.
    float ndcY(float py) const { return 1.0f - py / height * 2.0f; }

    // Declared before queue because members are initialised in this order and the initialiser of
    // queue calls device.
    MTL::DevicePtr device;
    MTL::CommandQueuePtr queue;
    MTL::LibraryPtr library;
    MTL::TexturePtr colour;
    MTL::TexturePtr depth;
    unsigned width, height;
};

using RGBA = std::array<std::uint8_t, 4>;

} // namespace metal_test

/*
 * Checks descriptors and turns them into buffers, textures, samplers and pipeline states. A
 * request that fails a check yields null rather than an exception, and a pipeline can also report
 * the reason as text. Pipeline creation relies on the attribute list that the vertex function
 * carries from its registration.
 */
#include "Metal/MTLDevice.h"

#include "Metal/MTLCommandQueue.h"

#include <algorithm>
#include <atomic>
#include <cstring>

namespace MTL {

namespace {
std::atomic<bool> g_deviceAvailable{true};

// PVRTC is judged by the texture's size, other formats by a short list of accepted ones.
bool validTextureFormat(const TextureDescriptor& d)
{
    const PixelFormat f = d.pixelFormat;
    if (isPvrtc(f)) {
        // PVRTC blocks tile power-of-two textures only.
        auto pow2 = [](UInteger n) { return n != 0 && (n & (n - 1)) == 0; };
        // Clearing the lowest set bit leaves zero only for a power of two: 64 & 63 is 0, while 96
        // & 95 is 64. Zero would pass that test too, hence the separate check.
        return pow2(d.width) && pow2(d.height);
    }
    return f == PixelFormat::RGBA8Unorm || f == PixelFormat::BGRA8Unorm || f == PixelFormat::Depth32Float;
}

const char* attributeFormatCheck(VertexFormat f)
{
    switch (f) {
    case VertexFormat::Float:
    case VertexFormat::Float2:
    case VertexFormat::Float3:
    case VertexFormat::Float4:
        return nullptr;
    default:
        return "unsupported vertex format";
    }
}
} // namespace

void setSystemDefaultDeviceAvailable(bool available) { g_deviceAvailable = available; }

// Availability is read on each call, so switching it off affects later calls only; a device
// already handed out stays usable. All successful calls share one device.
DevicePtr CreateSystemDefaultDevice()
{
    if (!g_deviceAvailable)
        return nullptr;
    static DevicePtr device = std::make_shared<Device>();
    return device;
}

CommandQueuePtr Device::newCommandQueue() { return std::make_shared<CommandQueue>(); }

BufferPtr Device::newBuffer(UInteger length, ResourceOptions options)
{
    if (length == 0)
        return nullptr;
    return std::make_shared<Buffer>(length, options);
}

BufferPtr Device::newBuffer(const void* bytes, UInteger length, ResourceOptions options)
{
    // A zero length comes back null from the other overload, so the copy is skipped. Null bytes
    // still give a buffer, just without the copy.
    BufferPtr b = newBuffer(length, options);
    if (b && bytes)
        std::memcpy(b->contents(), bytes, length);
    return b;
}

TexturePtr Device::newTexture(const TextureDescriptor& d)
{
    if (d.textureType != TextureType::Type2D || !validTextureFormat(d) || d.width == 0 || d.height == 0 ||
        d.width > maxTextureSize() || d.height > maxTextureSize() || d.mipmapLevelCount == 0)
        return nullptr;
    // A full chain halves the larger side down to 1: 256 by 64 takes eight halvings, so nine
    // levels are allowed.
    UInteger maxLevels = 1;
    for (UInteger s = std::max(d.width, d.height); s > 1; s >>= 1)
        ++maxLevels;
    if (d.mipmapLevelCount > maxLevels)
        return nullptr;
    return std::make_shared<Texture>(d);
}

SamplerStatePtr Device::newSamplerState(const SamplerDescriptor& d) { return std::make_shared<SamplerState>(d); }

DepthStencilStatePtr Device::newDepthStencilState(const DepthStencilDescriptor& d)
{
    return std::make_shared<DepthStencilState>(d);
}

RenderPipelineStatePtr Device::newRenderPipelineState(const RenderPipelineDescriptor& d, std::string* error)
{
    // The error string is written only on failure; on success the caller's string keeps whatever
    // it held.
    auto fail = [&](std::string message) -> RenderPipelineStatePtr {
        if (error)
            *error = std::move(message);
        return nullptr;
    };
    if (!d.vertexFunction || d.vertexFunction->functionType() != FunctionType::Vertex)
        return fail("no vertex function");
    if (!d.fragmentFunction || d.fragmentFunction->functionType() != FunctionType::Fragment)
        return fail("no fragment function");
    // Invalid stands for no attachment and is accepted, so a depth-only pipeline passes. Only
    // colour attachment 0 is looked at.
    PixelFormat cf = d.colorAttachments[0].pixelFormat;
    if (cf != PixelFormat::Invalid && cf != PixelFormat::RGBA8Unorm && cf != PixelFormat::BGRA8Unorm)
        return fail("unsupported colour attachment pixel format");
    if (d.depthAttachmentPixelFormat != PixelFormat::Invalid && d.depthAttachmentPixelFormat != PixelFormat::Depth32Float)
        return fail("unsupported depth attachment pixel format");
    // Only attributes the function reads are checked; others in the descriptor may hold anything.
    for (unsigned a : d.vertexFunction->attributes()) {
        const VertexAttributeDescriptor& attr = d.vertexDescriptor.attributes[a];
        // Tested before the general format check, which would report a missing attribute as merely
        // unsupported.
        if (attr.format == VertexFormat::Invalid)
            return fail("vertex function " + d.vertexFunction->name() + " reads attribute " + std::to_string(a) +
                        ", which the vertex descriptor does not define");
        if (const char* problem = attributeFormatCheck(attr.format))
            return fail(std::string(problem) + " for attribute " + std::to_string(a));
        if (attr.bufferIndex >= kMaxBufferBindings)
            return fail("attribute " + std::to_string(a) + " names buffer index beyond 30");
    }
    return std::make_shared<RenderPipelineState>(d);
}

LibraryPtr Device::newDefaultLibrary() { return std::make_shared<Library>(); }

} // namespace MTL

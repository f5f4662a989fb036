#pragma once
#include "Metal/MTLBuffer.h"
#include "Metal/MTLDepthStencil.h"
#include "Metal/MTLLibrary.h"
#include "Metal/MTLRenderPipeline.h"
#include "Metal/MTLSampler.h"
#include "Metal/MTLTexture.h"

namespace MTL {

class CommandQueue;
using CommandQueuePtr = std::shared_ptr<CommandQueue>;

// The rasteriser seen as a device. Objects are reference counted with
// std::shared_ptr: every new... call hands out a shared_ptr, and command
// buffers keep what they use alive until they complete.
class Device : public std::enable_shared_from_this<Device> {
public:
    std::string name() const { return "CPU rasteriser"; }

    CommandQueuePtr newCommandQueue();
    BufferPtr newBuffer(UInteger length, ResourceOptions options = ResourceStorageModeShared);
    BufferPtr newBuffer(const void* bytes, UInteger length, ResourceOptions options = ResourceStorageModeShared);
    // Null for zero sizes, unsupported formats (PVRTC) or more levels than the
    // size allows.
    TexturePtr newTexture(const TextureDescriptor& descriptor);
    SamplerStatePtr newSamplerState(const SamplerDescriptor& descriptor);
    DepthStencilStatePtr newDepthStencilState(const DepthStencilDescriptor& descriptor);
    // Null with a message in error when a function is missing or of the wrong
    // kind, or when the vertex function reads an attribute that the vertex
    // descriptor does not define.
    RenderPipelineStatePtr newRenderPipelineState(const RenderPipelineDescriptor& descriptor,
                                                  std::string* error = nullptr);
    LibraryPtr newDefaultLibrary();

    UInteger maxTextureSize() const { return 16384; }
};

using DevicePtr = std::shared_ptr<Device>;

// The process-wide device, or null while the test switch below is off.
DevicePtr CreateSystemDefaultDevice();
void setSystemDefaultDeviceAvailable(bool available);

} // namespace MTL

#pragma once

#include <cstdint>

#include <glm/vec3.hpp>

#include "engine/render/PixelData.h"
#include "engine/render/VertexFormat.h"

namespace grelt {

// Renderer resources are 32-bit handles (slot index in the low 19 bits,
// generation above); 0 is never valid and is what failed creations return.
using VertexBufferHandle = std::uint32_t;
using IndexBufferHandle = std::uint32_t;
using TextureHandle = std::uint32_t;
using GpuProgramHandle = std::uint32_t;
// Per program, 1-based; 0 = the program has no such uniform.
using UniformHandle = std::uint32_t;

inline constexpr std::uint32_t kInvalidHandle = 0;
inline constexpr std::uint32_t kTextureUnitCount = 8;

enum class RenderBackendID : std::uint32_t { GL = 0, METAL = 1 };

enum class PrimitiveType : std::uint32_t { LINES = 0, TRIANGLES = 1, LINE_STRIP = 2, TRIANGLE_STRIP = 3 };

enum class UniformKind : std::uint32_t {
    SCALAR = 0,   // 4 bytes
    SAMPLER = 1,  // 4 bytes holding a texture unit
    VECTOR = 2,   // 16 bytes
    SHARED = 3,   // written only by the shared program state
};

struct RenderBackendCaps {
    std::uint32_t maxTextureSize = 0;
    float maxAnisotropy = 0.0f;
};

struct FrameStats {
    // The first three are zeroed at every frame start; the fourth is the
    // number of live textures.
    std::uint64_t counters[5] = {0, 0, 0, 0, 0};

    std::uint64_t liveTextures() const { return counters[3]; }
};

// In pixels of the drawable.
struct Viewport {
    std::int32_t x = 0;
    std::int32_t y = 0;
    std::int32_t width = 0;
    std::int32_t height = 0;

    friend bool operator==(const Viewport&, const Viewport&) = default;
};

// The engine's graphics interface: resources by handle, uniform values,
// fixed-function state and draws inside a frame. Uniform values and texture
// units are back-end state, not program state: a value set for one program
// is seen by every later draw of any program reading that uniform.
//
// Within a frame: frameBegin, then any number of (bindGpuProgram, uniform
// and texture settings, setState, bindVertexBuffer, optional bindIndexBuffer,
// draw), then frameEnd. Resources may be made and destroyed at any time on
// the main thread. Handles that are 0, stale or of another kind are ignored.
class IRenderBackend {
public:
    virtual ~IRenderBackend() = default;

    virtual const RenderBackendCaps& getCaps() const = 0;
    virtual FrameStats getLastFrameStats() const = 0;

    // May wait for a free frame slot; clears colour and depth.
    virtual void frameBegin() = 0;
    // Submits and presents the frame.
    virtual void frameEnd() = 0;
    // Frames are numbered from 1 as they are submitted whole (frameEnd; a
    // frame left open at the next frameBegin was cut short and is not one).
    // The last one submitted, and the last one drawn whole and shown; 0 for
    // none. Whether one could not be drawn since the last call (its drawing
    // ran out of memory) and so never showed. waitIdle returns once every
    // frame submitted has ended. A back end that keeps no such count answers
    // 0 and false, and draws each frame as it is called.
    virtual std::uint64_t lastFrameSubmitted() const { return 0; }
    virtual std::uint64_t lastFrameShown() const { return 0; }
    virtual bool takeFrameNotDrawn() { return false; }
    virtual void waitIdle() {}

    virtual VertexBufferHandle createStaticVertexBuffer(const VertexFormat& format, std::uint32_t vertexCount,
                                                        const void* bytes) = 0;
    // bytes may be null; contents are then written by updateVertexBuffer.
    virtual VertexBufferHandle createDynamicVertexBuffer(const VertexFormat& format, std::uint32_t vertexCount,
                                                         const void* bytes) = 0;
    virtual void destroyVertexBuffer(VertexBufferHandle handle) = 0;
    // Vertex source of the next draw, which is not indexed. The first vertex
    // applies to the next draw only.
    virtual void bindVertexBuffer(VertexBufferHandle handle, std::uint32_t firstVertex) = 0;
    virtual void updateVertexBuffer(VertexBufferHandle handle, std::uint32_t firstVertex, std::uint32_t vertexCount,
                                    const void* bytes) = 0;

    virtual IndexBufferHandle createIndexBuffer(std::uint32_t indexCount, const void* bytes, bool indices32) = 0;
    virtual void destroyIndexBuffer(IndexBufferHandle handle) = 0;
    // The next draw is indexed with it.
    virtual void bindIndexBuffer(IndexBufferHandle handle) = 0;

    virtual TextureHandle createTexture(const PixelData& pixels, TextureFlags flags) = 0;
    // Replaces a region of mip level 0.
    virtual void updateTexture(TextureHandle handle, std::uint32_t x, std::uint32_t y, std::uint32_t width,
                               std::uint32_t height, const void* bytes) = 0;
    virtual void destroyTexture(TextureHandle handle) = 0;
    // The unit holds the texture; the sampler uniform is set to the unit.
    virtual void bindTexture(GpuProgramHandle program, TextureHandle texture, UniformHandle uniform,
                             std::uint32_t unit) = 0;

    // 0 when either function does not exist.
    virtual GpuProgramHandle createGpuProgram(const char* vertexFunction, const char* fragmentFunction) = 0;
    virtual void destroyGpuProgram(GpuProgramHandle handle) = 0;
    virtual void bindGpuProgram(GpuProgramHandle handle) = 0;
    // The same name always gives the same handle; 0 for an unknown name.
    virtual UniformHandle getUniform(GpuProgramHandle program, const char* name) = 0;
    // Copies 4 or 16 bytes by the uniform's own kind; out-of-range handles
    // are ignored.
    virtual void setUniformValue(GpuProgramHandle program, UniformHandle uniform, const void* value) = 0;

    // Depth range 0..1.
    virtual void setViewport(const Viewport& viewport) = 0;
    // Off means the whole surface.
    virtual void setScissorTest(bool enabled, std::int32_t x, std::int32_t y, std::int32_t width,
                                std::int32_t height) = 0;
    // Used by every following frameBegin.
    virtual void setClearData(const glm::vec3& color, float depth) = 0;
    // State word of the following draws (see RenderPass).
    virtual void setState(std::uint64_t state) = 0;
    virtual void draw(PrimitiveType type, std::uint32_t count) = 0;

    virtual void onDeviceLost() = 0;
    virtual RenderBackendID getID() const = 0;
};

}  // namespace grelt

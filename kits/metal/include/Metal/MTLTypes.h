#pragma once
// Plain value types and enumerations of the Metal-shaped API. Numeric values
// follow the platform's where callers store or compare them (pixel formats).
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>

namespace MTL {

using UInteger = std::size_t;

enum class PixelFormat : std::uint32_t {
    Invalid = 0,
    RGBA8Unorm = 70,
    BGRA8Unorm = 80,
    PVRTC_RGB_2BPP = 160,
    PVRTC_RGB_4BPP = 162,
    PVRTC_RGBA_2BPP = 164,
    PVRTC_RGBA_4BPP = 166,
    Depth32Float = 252,
};

enum class LoadAction : std::uint32_t { DontCare = 0, Load = 1, Clear = 2 };
enum class StoreAction : std::uint32_t {
    DontCare = 0,
    Store = 1,
    MultisampleResolve = 2,
    StoreAndMultisampleResolve = 3,
};

enum class PrimitiveType : std::uint32_t { Point = 0, Line = 1, LineStrip = 2, Triangle = 3, TriangleStrip = 4 };
enum class IndexType : std::uint32_t { UInt16 = 0, UInt32 = 1 };
enum class Winding : std::uint32_t { Clockwise = 0, CounterClockwise = 1 };
enum class CullMode : std::uint32_t { None = 0, Front = 1, Back = 2 };

enum class CompareFunction : std::uint32_t {
    Never = 0, Less = 1, Equal = 2, LessEqual = 3, Greater = 4, NotEqual = 5, GreaterEqual = 6, Always = 7,
};

enum class BlendFactor : std::uint32_t {
    Zero = 0,
    One = 1,
    SourceColor = 2,
    OneMinusSourceColor = 3,
    SourceAlpha = 4,
    OneMinusSourceAlpha = 5,
    DestinationColor = 6,
    OneMinusDestinationColor = 7,
    DestinationAlpha = 8,
    OneMinusDestinationAlpha = 9,
};
enum class BlendOperation : std::uint32_t { Add = 0 };

enum class VertexFormat : std::uint32_t { Invalid = 0, Float = 28, Float2 = 29, Float3 = 30, Float4 = 31 };
enum class VertexStepFunction : std::uint32_t { Constant = 0, PerVertex = 1 };

enum class SamplerMinMagFilter : std::uint32_t { Nearest = 0, Linear = 1 };
enum class SamplerMipFilter : std::uint32_t { NotMipmapped = 0, Nearest = 1, Linear = 2 };
enum class SamplerAddressMode : std::uint32_t { ClampToEdge = 0, Repeat = 2 };

enum class TextureType : std::uint32_t { Type2D = 2 };

// Resource options are accepted for shape only: every resource lives in
// ordinary CPU memory, so cache modes and storage modes change nothing.
enum ResourceOptions : std::uint32_t {
    ResourceCPUCacheModeDefaultCache = 0,
    ResourceCPUCacheModeWriteCombined = 1,
    ResourceStorageModeShared = 0,
    ResourceStorageModeManaged = 16,
    ResourceStorageModePrivate = 32,
};

enum class CommandBufferStatus : std::uint32_t {
    NotEnqueued = 0, Enqueued = 1, Committed = 2, Scheduled = 3, Completed = 4, Error = 5,
};

enum class FunctionType : std::uint32_t { Vertex = 1, Fragment = 2 };

struct ClearColor {
    double red = 0.0, green = 0.0, blue = 0.0, alpha = 1.0;
};

struct Viewport {
    double originX = 0.0, originY = 0.0, width = 0.0, height = 0.0, znear = 0.0, zfar = 1.0;
};

struct ScissorRect {
    UInteger x = 0, y = 0, width = 0, height = 0;
};

struct Origin {
    UInteger x = 0, y = 0, z = 0;
};

struct Size {
    UInteger width = 0, height = 0, depth = 1;
};

struct Region {
    Origin origin;
    Size size;
    static Region Make2D(UInteger x, UInteger y, UInteger width, UInteger height)
    {
        return Region{Origin{x, y, 0}, Size{width, height, 1}};
    }
};

// Bytes per pixel of an uncompressed format, 0 for compressed or unknown ones.
UInteger bytesPerPixel(PixelFormat format);
// The four PVRTC formats (2 or 4 bits per pixel, RGB or RGBA).
bool isPvrtc(PixelFormat format);

// Problems found while commands are recorded (an oversized inline byte block,
// a draw without a pipeline...) are reported here and the command is dropped,
// the way a validation layer would stop it. The default handler writes to
// stderr; tests install their own.
using ValidationHandler = std::function<void(const std::string& message)>;
void setValidationHandler(ValidationHandler handler);
void reportValidationError(const std::string& message);

// Worker threads used by the rasteriser (including the executing thread).
// 0 restores the default: one for each processor the process may run on (its
// affinity: `taskset -c 0` gives one). Output does not depend on it.
void setWorkerThreadCount(unsigned count);
unsigned workerThreadCount();

// A render pass that clears its attachments and opens with the same draws
// as the same pass of the last command buffer (same states, bound bytes and
// buffer contents, textures unchanged) starts from the colour and depth those
// draws left then, and draws only what follows: the same pixels and
// statistics for less work. On by default; off with setPassReuse(false) or
// MTL_NO_PASS_REUSE=1 in the environment (for timing the rasteriser itself).
void setPassReuse(bool enabled);
bool passReuse();

// Cheap counters kept per tile and summed per command buffer.
struct Statistics {
    std::uint64_t primitives = 0;             // primitives that reached setup after clipping and culling
    std::uint64_t rasterizedFragments = 0;    // covered pixels, before the depth test
    std::uint64_t shadedFragments = 0;        // fragments that passed the depth test and were shaded
    Statistics& operator+=(const Statistics& o)
    {
        primitives += o.primitives;
        rasterizedFragments += o.rasterizedFragments;
        shadedFragments += o.shadedFragments;
        return *this;
    }
};

} // namespace MTL

#pragma once
// Shader functions are plain C++ functions registered by name in one
// process-wide registry; a device's default library looks names up there.
#include "Metal/MTLTypes.h"

#include <initializer_list>
#include <xmmintrin.h>
#include <utility>
#include <vector>

// A shader function marked MTL_SHADER is built twice, for AVX2 and for any
// x86-64 processor, and the dynamic loader picks one while it relocates the
// program, as for the kit's own hot loops: its 16-lane vectors then take two
// registers instead of four. Neither build has fused multiply-adds, so both
// give the same bytes. ThreadSanitizer's runtime is not up when the loader
// picks and its instrumented picker crashes, so ThreadSanitizer builds keep
// the generic build only (GCC announces them with a macro, clang as a
// feature).
#if defined(__SANITIZE_THREAD__)
#define MTL_THREAD_SANITIZER 1
#elif defined(__has_feature)
#if __has_feature(thread_sanitizer)
#define MTL_THREAD_SANITIZER 1
#endif
#endif
#if defined(MTL_THREAD_SANITIZER)
#define MTL_SHADER
#else
#define MTL_SHADER __attribute__((target_clones("avx2", "default")))
#endif

namespace MTL {

class Texture;
class SamplerState;

// Fragment functions run on four 2x2 quads at once: sixteen lanes, quad q in
// lanes 4q..4q+3, each quad in the order (x, y), (x+1, y), (x, y+1),
// (x+1, y+1). GCC/Clang vector type, so shader arithmetic is written once for
// all sixteen pixels.
constexpr unsigned kQuadsPerBatch = 4;
constexpr unsigned kLanes = 4 * kQuadsPerBatch;
typedef float LaneFloat __attribute__((vector_size(4 * kLanes)));

constexpr unsigned kMaxVertexAttributes = 16;
constexpr unsigned kMaxVaryings = 16;
constexpr unsigned kMaxBufferBindings = 31;
constexpr unsigned kMaxTextureSlots = 4;

// Bytes bound at one buffer index: set-bytes data, or a buffer from its offset
// to its end. Empty when nothing is bound.
struct BufferView {
    const void* data = nullptr;
    UInteger length = 0;
    template <class T>
    const T* as() const
    {
        return length >= sizeof(T) ? static_cast<const T*>(data) : nullptr;
    }
};

namespace detail {
struct FragmentBindings;
}

struct VertexInput {
    // Attribute values by attribute index, widened to 4 floats with the
    // missing components (0, 0, 0, 1). Only attributes the function declared
    // are filled.
    float attributes[kMaxVertexAttributes][4];
    const BufferView* buffers = nullptr; // kMaxBufferBindings entries
    std::uint32_t vertexId = 0;

    const float* attribute(unsigned index) const { return attributes[index]; }
    BufferView buffer(unsigned index) const { return index < kMaxBufferBindings ? buffers[index] : BufferView{}; }
};

struct VertexOutput {
    // Clip position: x, y in -w..w with y up, z in 0..w.
    float position[4];
    float varyings[kMaxVaryings];
};

struct FragmentInput {
    LaneFloat varyings[kMaxVaryings]; // perspective-correct
    LaneFloat positionX;              // pixel centres (x + 0.5)
    LaneFloat positionY;
    LaneFloat depth;                  // window depth in the viewport's depth range
    // Lanes that are covered and passed the depth test; a quad of the batch
    // whose four bits are clear holds no pixels at all.
    std::uint32_t mask = 0;
    bool frontFacing = true;
    const detail::FragmentBindings* bindings = nullptr;

    const LaneFloat& varying(unsigned index) const { return varyings[index]; }
    BufferView buffer(unsigned index) const;
    const Texture* texture(unsigned slot) const;
    const SamplerState* sampler(unsigned slot) const;
    // Samples the texture of textureSlot with the sampler of samplerSlot at
    // normalised (u, v) for every lane; each quad takes its level of detail
    // from the differences between its lanes, as screen-space derivatives on
    // a GPU. An empty slot gives (0, 0, 0, 1).
    void sample(unsigned textureSlot, unsigned samplerSlot, const LaneFloat& u, const LaneFloat& v,
                LaneFloat rgba[4]) const;
    void sample(unsigned slot, const LaneFloat& u, const LaneFloat& v, LaneFloat rgba[4]) const
    {
        sample(slot, slot, u, v, rgba);
    }
};

struct FragmentOutput {
    LaneFloat color[4]; // r, g, b, a per lane
};

using VertexFunctionPointer = void (*)(const VertexInput& in, VertexOutput& out);
using FragmentFunctionPointer = void (*)(const FragmentInput& in, FragmentOutput& out);

// What a fragment function promises about its colour, so the rasteriser may
// leave out the pixels a blended draw cannot change (where the texture is
// empty) without running the function there. Each promise must hold for
// every lane; a function that makes none is run for every covered pixel.
struct FragmentTraits {
    // The colour is the texel sampled (FragmentInput::sample) from texture
    // and sampler slot texelSlot at (varying uVarying, varying vVarying),
    // each channel multiplied by a finite factor: a texel of all zeros gives
    // a colour of all zeros, a texel of alpha zero gives alpha zero. -1: no
    // such promise.
    int texelSlot = -1;
    unsigned uVarying = 0;
    unsigned vVarying = 0;
    // With texelSlot: channel c of the colour is exactly varying
    // (tintVarying + c) times the texel's channel c, nothing else (a tinted
    // sprite); or, with tintBuffer instead, the float at byte tintOffset + 4c
    // of fragment buffer tintBuffer times it (a tint for the whole draw). The
    // rasteriser then draws such draws itself, pixel row by pixel row, with
    // the same operations. -1: no such promise.
    int tintVarying = -1;
    int tintBuffer = -1;
    unsigned tintOffset = 0;
};

// Registers (or replaces) a vertex function. attributes lists every attribute
// index the function reads; pipelines refuse vertex descriptors lacking one.
void registerVertexFunction(const std::string& name, VertexFunctionPointer function,
                            std::initializer_list<unsigned> attributes, unsigned varyingCount);
void registerFragmentFunction(const std::string& name, FragmentFunctionPointer function,
                              FragmentTraits traits = {});

// Bytes of one buffer binding, from the start of what is bound there.
struct ByteRange {
    UInteger offset = 0;
    UInteger length = 0;
};

// Promises that the registered function of that name reads buffer index
// `index` only within `ranges` (a uniform block of which it uses a few
// fields). Render passes then take a draw as unchanged from the last command
// buffer's when those bytes are, whatever the rest of the binding holds (see
// setPassReuse). A function without the promise depends on every bound byte.
// Made after registering; registering the name again drops it.
void declareBufferReads(const std::string& name, unsigned index, std::initializer_list<ByteRange> ranges);

class Function {
public:
    Function(std::string name, FunctionType type, VertexFunctionPointer vertex, FragmentFunctionPointer fragment,
             std::vector<unsigned> attributes, unsigned varyingCount, FragmentTraits traits = {});

    const std::string& name() const { return m_name; }
    FunctionType functionType() const { return m_type; }
    VertexFunctionPointer vertexFunction() const { return m_vertex; }
    FragmentFunctionPointer fragmentFunction() const { return m_fragment; }
    const std::vector<unsigned>& attributes() const { return m_attributes; }
    unsigned varyingCount() const { return m_varyingCount; }
    const FragmentTraits& fragmentTraits() const { return m_traits; }
    // The ranges declareBufferReads promised for a buffer index; null when
    // the function may read all of it.
    const std::vector<ByteRange>* bufferReads(unsigned index) const;

private:
    std::string m_name;
    FunctionType m_type;
    VertexFunctionPointer m_vertex;
    FragmentFunctionPointer m_fragment;
    std::vector<unsigned> m_attributes;
    unsigned m_varyingCount;
    FragmentTraits m_traits;
    std::vector<std::pair<unsigned, std::vector<ByteRange>>> m_bufferReads;

    void setBufferReads(unsigned index, std::vector<ByteRange> ranges);
    friend void declareBufferReads(const std::string&, unsigned, std::initializer_list<ByteRange>);
};

using FunctionPtr = std::shared_ptr<Function>;

class Library {
public:
    // Null when no function of that name is registered.
    FunctionPtr newFunctionWithName(const std::string& name) const;
    FunctionPtr newFunction(const std::string& name) const { return newFunctionWithName(name); }
    std::vector<std::string> functionNames() const;
};

using LibraryPtr = std::shared_ptr<Library>;

// Small lane-wise helpers for shader functions.
namespace lanes {
#define MTL_LANES_INLINE __attribute__((always_inline)) inline
// Applies a 4-lane operation to each quad of the batch: compilers split wide
// vector arithmetic well, but comparisons and selects only this way. The
// quads are taken apart and put together with shuffles, which stay in vector
// registers (copies through memory would pass them through the stack).
template <class Op>
MTL_LANES_INLINE LaneFloat perQuad(const LaneFloat& a, const LaneFloat& b, Op op)
{
    static_assert(kLanes == 16);
    typedef float Quad __attribute__((vector_size(16)));
    typedef float Pair __attribute__((vector_size(32)));
    const Quad r0 = (Quad)op((__m128)__builtin_shufflevector(a, a, 0, 1, 2, 3), (__m128)__builtin_shufflevector(b, b, 0, 1, 2, 3));
    const Quad r1 = (Quad)op((__m128)__builtin_shufflevector(a, a, 4, 5, 6, 7), (__m128)__builtin_shufflevector(b, b, 4, 5, 6, 7));
    const Quad r2 =
        (Quad)op((__m128)__builtin_shufflevector(a, a, 8, 9, 10, 11), (__m128)__builtin_shufflevector(b, b, 8, 9, 10, 11));
    const Quad r3 = (Quad)op((__m128)__builtin_shufflevector(a, a, 12, 13, 14, 15),
                             (__m128)__builtin_shufflevector(b, b, 12, 13, 14, 15));
    const Pair lo = __builtin_shufflevector(r0, r1, 0, 1, 2, 3, 4, 5, 6, 7);
    const Pair hi = __builtin_shufflevector(r2, r3, 0, 1, 2, 3, 4, 5, 6, 7);
    return __builtin_shufflevector(lo, hi, 0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15);
}
MTL_LANES_INLINE LaneFloat splat(float v) { return LaneFloat{} + v; }
// Where a is NaN the result is b.
MTL_LANES_INLINE LaneFloat min(LaneFloat a, LaneFloat b)
{
    return perQuad(a, b, [](__m128 x, __m128 y) { return _mm_min_ps(x, y); });
}
MTL_LANES_INLINE LaneFloat max(LaneFloat a, LaneFloat b)
{
    return perQuad(a, b, [](__m128 x, __m128 y) { return _mm_max_ps(x, y); });
}
MTL_LANES_INLINE LaneFloat clamp(LaneFloat v, float lo, float hi) { return min(max(v, splat(lo)), splat(hi)); }
// Lane-wise square root; 0 where v <= 0.
MTL_LANES_INLINE LaneFloat sqrt(LaneFloat v)
{
    return perQuad(v, v, [](__m128 x, __m128) { return _mm_sqrt_ps(_mm_max_ps(x, _mm_setzero_ps())); });
}
// 1/sqrt(v) (correctly rounded division, not an estimate); 0 where v <= 0.
MTL_LANES_INLINE LaneFloat rsqrt(LaneFloat v)
{
    return perQuad(v, v, [](__m128 x, __m128) {
        const __m128 s = _mm_sqrt_ps(_mm_max_ps(x, _mm_setzero_ps()));
        // Where s is 0 the quotient is infinite, and masked off.
        const __m128 positive = _mm_cmpgt_ps(s, _mm_setzero_ps());
        return _mm_and_ps(_mm_div_ps(_mm_set1_ps(1.0f), s), positive);
    });
}
#undef MTL_LANES_INLINE
} // namespace lanes

} // namespace MTL

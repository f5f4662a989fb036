// Replays a recorded render pass:
//   1. vertex functions run over every draw's vertices (parallel chunks),
//   2. primitives are assembled, clipped, culled, set up and binned into
//      64x64 tiles (parallel chunks, each with its own memory and bins),
//   3. every tile walks the chunks in submission order and rasterises their
//      primitives in 2x2 quads (parallel tiles).
// Each pixel is written by one tile in submission order, so the image does
// not depend on the number of worker threads.
#include "Bilinear8.h"
#include "Executor.h"
#include "Quad.h"
#include "Sampler.h"
#include "TexelSummary.h"
#include "ThreadPool.h"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstring>
#include <emmintrin.h>

namespace MTL::detail {

namespace {

// Everything the tile stage calls is folded into each build of rasterTile.
#define MTL_INLINE __attribute__((always_inline)) inline

constexpr int kTileShift = 6;
constexpr int kTileSize = 1 << kTileShift;
constexpr std::uint32_t kVertexChunk = 2048;
constexpr std::uint32_t kPrimitiveChunk = 1024;
constexpr int kSubPixelBits = 8;
constexpr float kSubPixel = 1 << kSubPixelBits;
// Fixed-point window coordinates stay within +-2^23 so edge products fit in
// 64 bits with room to spare; the guard band below keeps them far inside.
constexpr float kWindowLimit = 16384.0f;

const QuadFloat kLaneX = {0.0f, 1.0f, 0.0f, 1.0f};
// Lane i all ones where bit i of the index is set.
struct LaneMasks {
    __m128i m[16];
    LaneMasks()
    {
        for (int i = 0; i < 16; ++i)
            m[i] = _mm_setr_epi32(i & 1 ? -1 : 0, i & 2 ? -1 : 0, i & 4 ? -1 : 0, i & 8 ? -1 : 0);
    }
};
const LaneMasks kLaneMasks;

// The four pixels of a quad in lane order. xr / second row may be clamped
// copies at the target's right / bottom edge; their lanes are never covered.
MTL_INLINE __m128i loadQuad(const std::uint32_t* r0, const std::uint32_t* r1, int qx, int xr)
{
    if (xr == qx + 1)
        return _mm_unpacklo_epi64(_mm_loadl_epi64(reinterpret_cast<const __m128i*>(r0 + qx)),
                                  _mm_loadl_epi64(reinterpret_cast<const __m128i*>(r1 + qx)));
    return _mm_setr_epi32(static_cast<int>(r0[qx]), static_cast<int>(r0[xr]), static_cast<int>(r1[qx]),
                          static_cast<int>(r1[xr]));
}

// Writes the upper two lanes of v to p, straight from the vector register.
MTL_INLINE void storeHigh(std::uint32_t* p, __m128i v)
{
    _mm_storeh_pi(reinterpret_cast<__m64*>(p), _mm_castsi128_ps(v));
}

// Writes the masked lanes without branching on the mask. The second row is
// written first: when it is a clamped copy of the first, the first row's
// store (which holds the new values) lands last.
MTL_INLINE void storeQuad(std::uint32_t* r0, std::uint32_t* r1, int qx, int xr, __m128i value, unsigned mask)
{
    if (xr == qx + 1) {
        __m128i old = loadQuad(r0, r1, qx, xr);
        __m128i sel = kLaneMasks.m[mask];
        __m128i v = _mm_or_si128(_mm_and_si128(sel, value), _mm_andnot_si128(sel, old));
        storeHigh(r1 + qx, v);
        _mm_storel_epi64(reinterpret_cast<__m128i*>(r0 + qx), v);
        return;
    }
    alignas(16) std::uint32_t lanes[4];
    _mm_store_si128(reinterpret_cast<__m128i*>(lanes), value);
    if (mask & 1) r0[qx] = lanes[0];
    if (mask & 4) r1[qx] = lanes[2];
}

constexpr std::uint8_t kLaneCount[16] = {0, 1, 1, 2, 1, 2, 2, 3, 1, 2, 2, 3, 2, 3, 3, 4};
const QuadFloat kLaneY = {0.0f, 0.0f, 1.0f, 1.0f};

struct Target {
    std::uint8_t* color = nullptr;
    std::size_t colorStride = 0;
    bool bgra = false;
    float* depth = nullptr;
    std::size_t depthStride = 0; // in floats
    int width = 0;
    int height = 0;
};

// Which texels a blended draw may leave out: where the texture its fragment
// function promises to scale (FragmentTraits) is empty in this sense, the
// blend leaves the target exactly as it was.
enum class EmptyTexels : std::uint8_t { kNone, kAllZero, kAlphaZero };

// The texture a draw's empty texels are looked up in, and how its sampler
// maps coordinates to its texels.
struct TexelLookup {
    EmptyTexels rule = EmptyTexels::kNone;
    unsigned uVarying = 0, vVarying = 0;
    const TexelSummary* summary = nullptr;
    int width = 0, height = 0;
    float scaleU = 1.0f, scaleV = 1.0f; // normalised coordinates to texels
    bool repeatS = false, repeatT = false;
};

// A draw of a tinted texture (FragmentTraits::tintVarying or tintBuffer)
// that the rasteriser draws itself, row by row: the texture is filtered
// bilinearly on one level (or holds one texel).
struct TintedTexel {
    bool on = false;
    bool tintFromVaryings = true;
    float tintValue[4] = {};
    unsigned tint = 0, u = 0, v = 0;
    const Texture* texture = nullptr;
    const SamplerDescriptor* sampler = nullptr;
    int level = 0;
    bool uniform = false;
    float uniformRGBA[4] = {};
};

// Blends with a path of their own: source alpha over the target, and the
// sum of both.
enum class BlendMode : std::uint8_t { kGeneral, kAlpha, kAdd };

// One draw, resolved at execution time.
struct DrawContext {
    const Draw* draw = nullptr;
    const DrawState* state = nullptr;
    const RenderPipelineDescriptor* pipeline = nullptr;
    VertexFunctionPointer vertexFunction = nullptr;
    FragmentFunctionPointer fragmentFunction = nullptr;
    unsigned varyingCount = 0;
    BufferView vertexBuffers[kMaxBufferBindings];
    FragmentBindings fragment;

    // Viewport transform and clip limits.
    float vpX = 0, vpY = 0, vpHalfW = 0, vpHalfH = 0, zNear = 0, zScale = 1, zMin = 0, zMax = 1;
    float guardX = 1, guardY = 1;
    int scissorX0 = 0, scissorY0 = 0, scissorX1 = -1, scissorY1 = -1; // inclusive

    CompareFunction depthCompare = CompareFunction::Always;
    bool depthWrite = false;
    bool blend = false;
    BlendFactor srcRGB = BlendFactor::One, dstRGB = BlendFactor::Zero;
    BlendFactor srcA = BlendFactor::One, dstA = BlendFactor::Zero;
    BlendMode blendMode = BlendMode::kGeneral;
    CullMode cull = CullMode::None;
    bool ccwFront = false;
    TexelLookup empty;
    TintedTexel tinted;

    // Vertex stage output: for each shaded vertex, stride floats:
    // clip x y z w, varyings, window x y z, 1/w, outcode bits.
    float* vertices = nullptr;
    std::uint32_t vertexStride = 0;
    std::uint32_t vertexBase = 0;  // first vertex id shaded
    std::uint32_t vertexCount = 0; // vertices shaded
    const std::uint32_t* indexMap = nullptr; // primitive vertex position -> shaded slot (indexed draws)
    bool perPosition = false;      // indexed draw shaded per index position
    std::uint32_t primitiveCount = 0;
};

enum PrimKind : std::uint8_t { kTriangle, kLine };

struct Prim {
    const DrawContext* dc;
    std::int64_t A[3], B[3], C[3];
    int x0, y0, x1, y1; // inclusive pixel bounds after scissor
    float refX, refY;
    float z[3];   // value at ref, d/dx, d/dy
    float iw[3];
    float* var;   // varyingCount x 3, varying/w planes
    // Lines: window end points and major axis.
    float lx0, ly0, lx1, ly1;
    PrimKind kind;
    bool front;
    bool xMajor;
    // 1/w is the same everywhere (no perspective: sprites, the GUI).
    bool affine;
    // With affine: varyings (bit k) whose plane is a non-zero constant, the
    // same in every lane (a sprite's tint).
    std::uint32_t flatVaryings;
};

// Marks the affine primitive's varyings that are the same everywhere.
inline void findFlatVaryings(Prim& p, unsigned nv)
{
    p.flatVaryings = 0;
    if (!p.affine)
        return;
    for (unsigned k = 0; k < nv; ++k) {
        const float* pl = p.var + k * 3;
        if (pl[1] == 0.0f && pl[2] == 0.0f && pl[0] != 0.0f)
            p.flatVaryings |= 1u << k;
    }
}

// A run of one draw's primitives.
struct Segment {
    const DrawContext* dc = nullptr;
    std::uint32_t begin = 0, end = 0;
};

// Up to kPrimitiveChunk primitives, from one draw or from several small
// consecutive ones: many tiny draws (GUI, particles) then share one chunk and
// its bins instead of each paying for a chunk of its own.
struct alignas(64) Chunk {
    const Segment* segments = nullptr;
    std::uint32_t segmentCount = 0;
    std::uint32_t primitiveTotal = 0;
    Prim* prims = nullptr;
    std::uint32_t primCount = 0;
    std::uint32_t* binStart = nullptr; // tiles + 1 offsets into binList
    std::uint32_t* binList = nullptr;
    std::uint64_t setupCount = 0;
    std::uint32_t planeBytes = 0; // room for one primitive's varying planes
};

struct WindowVertex {
    float x, y, z, iw;
    const float* varyings;
};

// Memory that persists between frames on the executing thread.
struct FrameMemory {
    Arena frame;
    std::vector<std::unique_ptr<Arena>> chunkArenas;
    Arena& chunkArena(std::size_t i)
    {
        while (chunkArenas.size() <= i)
            chunkArenas.push_back(std::make_unique<Arena>());
        return *chunkArenas[i];
    }
};

// ---------------------------------------------------------------- vertices

// How many vertices ahead shadeVertices fetches the outputs it will write.
constexpr std::uint32_t kVertexAhead = 8;

// Where one attribute the vertex function reads comes from, looked up once
// for a run of vertices.
struct AttributeFetch {
    float* out;                // its slot in VertexInput::attributes
    const std::uint8_t* data;  // the bound buffer
    std::uint64_t length;
    std::uint64_t stride;      // 0 for a constant attribute
    std::uint64_t offset;
    unsigned floats;
};

unsigned planAttributes(const DrawContext& dc, VertexInput& in, AttributeFetch* plan)
{
    const VertexDescriptor& vd = dc.pipeline->vertexDescriptor;
    unsigned count = 0;
    for (unsigned a : dc.pipeline->vertexFunction->attributes()) {
        const VertexAttributeDescriptor& attr = vd.attributes[a];
        const BufferView& b = dc.vertexBuffers[attr.bufferIndex];
        const VertexBufferLayoutDescriptor& layout = vd.layouts[attr.bufferIndex];
        AttributeFetch& f = plan[count++];
        f.out = in.attributes[a];
        f.data = static_cast<const std::uint8_t*>(b.data);
        f.length = b.length;
        f.stride = layout.stepFunction == VertexStepFunction::Constant ? 0 : layout.stride;
        f.offset = attr.offset;
        f.floats = static_cast<unsigned>(attr.format) - static_cast<unsigned>(VertexFormat::Float) + 1;
    }
    return count;
}

void fetchAttributes(const AttributeFetch* plan, unsigned count, std::uint32_t vertexId)
{
    for (unsigned i = 0; i < count; ++i) {
        const AttributeFetch& f = plan[i];
        float* out = f.out;
        out[0] = out[1] = out[2] = 0.0f;
        out[3] = 1.0f;
        const unsigned n = f.floats;
        std::uint64_t at = vertexId * f.stride + f.offset;
        // Reads past the bound data give the default value, never stray memory.
        if (!f.data || at + n * 4 > f.length)
            continue;
        // Copies of fixed lengths: a call to memcpy with a run-time length
        // costs many times a copy of one to four floats.
        const std::uint8_t* from = f.data + at;
        switch (n) {
        case 1: std::memcpy(out, from, 4); break;
        case 2: std::memcpy(out, from, 8); break;
        case 3: std::memcpy(out, from, 12); break;
        default: std::memcpy(out, from, 16); break;
        }
    }
}

std::uint32_t outcode(const float* p, float gx, float gy)
{
    float x = p[0], y = p[1], z = p[2], w = p[3];
    std::uint32_t c = 0;
    if (!(z >= 0.0f)) c |= 1;
    if (!(z <= w)) c |= 2;
    if (!(x >= -gx * w)) c |= 4;
    if (!(x <= gx * w)) c |= 8;
    if (!(y >= -gy * w)) c |= 16;
    if (!(y <= gy * w)) c |= 32;
    return c;
}

void toWindow(const DrawContext& dc, const float* clip, float* win)
{
    float iw = 1.0f / clip[3];
    float x = dc.vpX + (clip[0] * iw + 1.0f) * dc.vpHalfW;
    float y = dc.vpY + (1.0f - clip[1] * iw) * dc.vpHalfH;
    float z = dc.zNear + clip[2] * iw * dc.zScale;
    win[0] = std::min(std::max(x, -kWindowLimit), kWindowLimit);
    win[1] = std::min(std::max(y, -kWindowLimit), kWindowLimit);
    win[2] = std::min(std::max(z, dc.zMin), dc.zMax);
    win[3] = iw;
}

void shadeVertices(const DrawContext& dc, std::uint32_t begin, std::uint32_t end, const std::uint32_t* positionIds)
{
    VertexInput in;
    in.buffers = dc.vertexBuffers;
    VertexOutput out;
    AttributeFetch plan[kMaxVertexAttributes];
    const unsigned attributes = planAttributes(dc, in, plan);
    const unsigned nv = dc.varyingCount;
    for (std::uint32_t i = begin; i < end; ++i) {
        std::uint32_t id = positionIds ? positionIds[i] : dc.vertexBase + i;
        // The outputs were last written a frame ago and have left the
        // cache: a later vertex's are fetched for writing meanwhile.
        if (i + kVertexAhead < end)
            __builtin_prefetch(dc.vertices + std::size_t(i + kVertexAhead) * dc.vertexStride, 1);
        fetchAttributes(plan, attributes, id);
        in.vertexId = id;
        std::memset(&out, 0, sizeof out);
        out.position[3] = 1.0f;
        dc.vertexFunction(in, out);
        float* v = dc.vertices + std::size_t(i) * dc.vertexStride;
        // Vertex functions write their outputs one float at a time; a wider
        // load of them would wait until those stores reach the cache, so
        // they are moved one at a time (the empty asm keeps the compiler
        // from merging the loads).
        auto move = [](float* to, const float* from, unsigned n) {
            for (unsigned k = 0; k < n; ++k) {
                float f = from[k];
                asm("" : "+x"(f));
                to[k] = f;
            }
        };
        move(v, out.position, 4);
        move(v + 4, out.varyings, nv);
        std::uint32_t code = outcode(v, dc.guardX, dc.guardY);
        float* win = v + 4 + nv;
        if (code == 0)
            toWindow(dc, v, win);
        std::memcpy(win + 4, &code, 4);
    }
}

// ----------------------------------------------------------------- set-up

inline void makePlane(float* plane, float f0, float f1, float f2, float dx1, float dy1, float dx2, float dy2,
                      float invDet)
{
    float d1 = f1 - f0, d2 = f2 - f0;
    plane[0] = f0;
    plane[1] = (d1 * dy2 - d2 * dy1) * invDet;
    plane[2] = (d2 * dx1 - d1 * dx2) * invDet;
}

// Rounds to the nearest sub-pixel, ties to even, as lrintf does in the
// default rounding mode, without a library call per vertex: window
// coordinates are finite and within kWindowLimit here.
inline std::int64_t snap(float v) { return _mm_cvtss_si64(_mm_set_ss(v * kSubPixel)); }

// Window coordinates of lines reaching far outside the target (a vertex
// near the eye plane, or huge positions in the data) do not fit an int:
// they are pinned far outside any target before the conversion. NaN pins
// low, which every caller then finds outside its range.
constexpr float kPixelLimit = 1.0e9f;
inline int floorToPixel(float v)
{
    if (!(v > -kPixelLimit)) return static_cast<int>(-kPixelLimit);
    if (!(v < kPixelLimit)) return static_cast<int>(kPixelLimit);
    return static_cast<int>(std::floor(v));
}
inline int ceilToPixel(float v) { return -floorToPixel(-v); }

// How many primitives ahead ChunkWriter fetches the slots it will write.
constexpr std::uint32_t kPrimAhead = 4;

// Hands out a chunk's primitive slots and their varying planes (room for
// the most any of the chunk's draws needs, in whole 16-byte steps, so five
// varyings' planes fill one cache line), side by side in two arrays: both
// were last written a frame ago and have left the cache, so the slots a few
// primitives on are fetched for writing meanwhile.
struct ChunkWriter {
    Chunk& chunk;
    Arena& arena;
    std::uint32_t capacity;
    std::uint32_t planeFloats;
    float* planes = nullptr;
    std::uint32_t planesFrom = 0; // the primitive planes[0] belongs to

    ChunkWriter(Chunk& c, Arena& a, std::uint32_t cap, std::uint32_t floats)
        : chunk(c), arena(a), capacity(cap), planeFloats((floats + 3) & ~3u)
    {
        chunk.prims = arena.allocateArray<Prim>(capacity);
        planes = allocatePlanes(capacity);
    }

    float* allocatePlanes(std::uint32_t prims)
    {
        if (!planeFloats)
            return nullptr;
        return static_cast<float*>(arena.allocate(sizeof(float) * planeFloats * prims, 64));
    }

    Prim* alloc()
    {
        if (chunk.primCount == capacity) {
            std::uint32_t grown = capacity * 2;
            Prim* p = arena.allocateArray<Prim>(grown);
            std::memcpy(p, chunk.prims, sizeof(Prim) * chunk.primCount);
            chunk.prims = p;
            // Earlier primitives keep their planes where they are.
            planes = allocatePlanes(grown - capacity);
            planesFrom = capacity;
            capacity = grown;
        }
        const std::uint32_t i = chunk.primCount++;
        if (i + kPrimAhead < capacity) {
            const char* ahead = reinterpret_cast<const char*>(&chunk.prims[i + kPrimAhead]);
            for (std::size_t line = 0; line < sizeof(Prim); line += 64)
                __builtin_prefetch(ahead + line, 1);
            if (planeFloats)
                __builtin_prefetch(planes + std::size_t(i + kPrimAhead - planesFrom) * planeFloats, 1);
        }
        Prim* p = &chunk.prims[i];
        p->var = planeFloats ? planes + std::size_t(i - planesFrom) * planeFloats : nullptr;
        return p;
    }
};

// Whether x, y, z and 1/w of every vertex are finite: each times zero is a
// zero where it is finite and NaN where it is not, and the bits of zeros
// and NaNs together are a NaN where one of them is.
template <class... Vertices>
inline bool finite(const Vertices*... v)
{
    static_assert(offsetof(WindowVertex, iw) == 3 * sizeof(float));
    auto zeros = [](const WindowVertex* w) {
        __m128 c;
        std::memcpy(&c, &w->x, sizeof c);
        return _mm_mul_ps(c, _mm_setzero_ps());
    };
    __m128 all = _mm_setzero_ps();
    ((all = _mm_or_ps(all, zeros(v))), ...);
    return _mm_movemask_ps(_mm_cmpunord_ps(all, all)) == 0;
}

// The planes of four varyings k..k+3 (makePlane's operations for each),
// written as makePlane writes them, three floats a varying.
inline void makePlanes4(float* planes, const WindowVertex* const w[3], unsigned k, float dx1, float dy1, float dx2,
                        float dy2, float invDet)
{
    QuadFloat f[3];
    for (int i = 0; i < 3; ++i) {
        std::memcpy(&f[i], w[i]->varyings + k, sizeof f[i]);
        f[i] *= w[i]->iw;
    }
    const QuadFloat d1 = f[1] - f[0], d2 = f[2] - f[0];
    const QuadFloat p0 = f[0];
    const QuadFloat p1 = (d1 * dy2 - d2 * dy1) * invDet;
    const QuadFloat p2 = (d2 * dx1 - d1 * dx2) * invDet;
    const QuadFloat a = __builtin_shufflevector(p0, p1, 0, 4, 1, 5); // p0[0] p1[0] p0[1] p1[1]
    const QuadFloat b = __builtin_shufflevector(p0, p1, 2, 6, 3, 7); // p0[2] p1[2] p0[3] p1[3]
    const QuadFloat c = __builtin_shufflevector(a, b, 3, 4, 5, 5);   // p1[1] p0[2] p1[2]
    const QuadFloat out[3] = {__builtin_shufflevector(a, p2, 0, 1, 4, 2), __builtin_shufflevector(c, p2, 0, 5, 1, 2),
                              __builtin_shufflevector(b, p2, 6, 2, 3, 7)};
    std::memcpy(planes + k * 3, out, sizeof out);
}

void setupTriangle(const DrawContext& dc, const WindowVertex* v0, const WindowVertex* v1, const WindowVertex* v2,
                   ChunkWriter& out)
{
    // A vertex function that produced NaN or infinity gets its primitive dropped.
    if (!finite(v0, v1, v2))
        return;
    std::int64_t X[3] = {snap(v0->x), snap(v1->x), snap(v2->x)};
    std::int64_t Y[3] = {snap(v0->y), snap(v1->y), snap(v2->y)};
    std::int64_t area = (X[1] - X[0]) * (Y[2] - Y[0]) - (X[2] - X[0]) * (Y[1] - Y[0]);
    if (area == 0)
        return;
    // Window y points down, so a negative area is counter-clockwise on screen.
    bool ccw = area < 0;
    bool front = dc.ccwFront ? ccw : !ccw;
    if ((dc.cull == CullMode::Back && !front) || (dc.cull == CullMode::Front && front))
        return;
    const WindowVertex* w[3] = {v0, v1, v2};
    if (area < 0) {
        std::swap(X[1], X[2]);
        std::swap(Y[1], Y[2]);
        std::swap(w[1], w[2]);
    }
    const std::int64_t minX = std::min(std::min(X[0], X[1]), X[2]), maxX = std::max(std::max(X[0], X[1]), X[2]);
    const std::int64_t minY = std::min(std::min(Y[0], Y[1]), Y[2]), maxY = std::max(std::max(Y[0], Y[1]), Y[2]);
    const std::int64_t half = 1 << (kSubPixelBits - 1);
    const std::int64_t one = 1 << kSubPixelBits;
    int x0 = static_cast<int>(std::max<std::int64_t>((minX - half + one - 1) >> kSubPixelBits, dc.scissorX0));
    int x1 = static_cast<int>(std::min<std::int64_t>((maxX - half) >> kSubPixelBits, dc.scissorX1));
    int y0 = static_cast<int>(std::max<std::int64_t>((minY - half + one - 1) >> kSubPixelBits, dc.scissorY0));
    int y1 = static_cast<int>(std::min<std::int64_t>((maxY - half) >> kSubPixelBits, dc.scissorY1));
    if (x0 > x1 || y0 > y1)
        return;

    Prim* p = out.alloc();
    p->dc = &dc;
    p->kind = kTriangle;
    p->front = front;
    p->x0 = x0;
    p->y0 = y0;
    p->x1 = x1;
    p->y1 = y1;
    for (int e = 0; e < 3; ++e) {
        int a = e, b = e == 2 ? 0 : e + 1;
        std::int64_t dx = X[b] - X[a], dy = Y[b] - Y[a];
        // Edge function at pixel (px, py): A px + B py + C, pixel centres at +half.
        p->A[e] = -dy * one;
        p->B[e] = dx * one;
        p->C[e] = dx * (half - Y[a]) - dy * (half - X[a]);
        bool topLeft = (dy == 0 && dx > 0) || dy < 0;
        if (!topLeft)
            p->C[e] -= 1;
    }
    float fx0 = static_cast<float>(X[0]) / kSubPixel, fy0 = static_cast<float>(Y[0]) / kSubPixel;
    float dx1 = static_cast<float>(X[1] - X[0]) / kSubPixel, dy1 = static_cast<float>(Y[1] - Y[0]) / kSubPixel;
    float dx2 = static_cast<float>(X[2] - X[0]) / kSubPixel, dy2 = static_cast<float>(Y[2] - Y[0]) / kSubPixel;
    // The exact fixed-point area: never zero here, unlike the float product
    // for slivers far from the origin.
    float invDet = (kSubPixel * kSubPixel) / static_cast<float>(area < 0 ? -area : area);
    // Planes are evaluated at (px - ref, py - ref) for pixel indices, i.e.
    // relative to vertex 0 with the half-pixel centre offset folded in.
    p->refX = fx0 - 0.5f;
    p->refY = fy0 - 0.5f;
    makePlane(p->z, w[0]->z, w[1]->z, w[2]->z, dx1, dy1, dx2, dy2, invDet);
    makePlane(p->iw, w[0]->iw, w[1]->iw, w[2]->iw, dx1, dy1, dx2, dy2, invDet);
    p->affine = p->iw[1] == 0.0f && p->iw[2] == 0.0f;
    const unsigned nv = dc.varyingCount;
    unsigned k = 0;
    for (; k + 4 <= nv; k += 4)
        makePlanes4(p->var, w, k, dx1, dy1, dx2, dy2, invDet);
    for (; k < nv; ++k)
        makePlane(p->var + k * 3, w[0]->varyings[k] * w[0]->iw, w[1]->varyings[k] * w[1]->iw,
                  w[2]->varyings[k] * w[2]->iw, dx1, dy1, dx2, dy2, invDet);
    findFlatVaryings(*p, nv);
}

void setupLine(const DrawContext& dc, const WindowVertex* a, const WindowVertex* b, ChunkWriter& out)
{
    if (!finite(a, b))
        return;
    float dx = b->x - a->x, dy = b->y - a->y;
    float len2 = dx * dx + dy * dy;
    if (!(len2 > 1e-12f))
        return;
    int x0 = std::max(floorToPixel(std::min(a->x, b->x)), dc.scissorX0);
    int x1 = std::min(floorToPixel(std::max(a->x, b->x)), dc.scissorX1);
    int y0 = std::max(floorToPixel(std::min(a->y, b->y)), dc.scissorY0);
    int y1 = std::min(floorToPixel(std::max(a->y, b->y)), dc.scissorY1);
    if (x0 > x1 || y0 > y1)
        return;
    Prim* p = out.alloc();
    p->dc = &dc;
    p->kind = kLine;
    p->front = true;
    p->x0 = x0;
    p->y0 = y0;
    p->x1 = x1;
    p->y1 = y1;
    p->lx0 = a->x;
    p->ly0 = a->y;
    p->lx1 = b->x;
    p->ly1 = b->y;
    p->xMajor = std::fabs(dx) >= std::fabs(dy);
    p->refX = a->x - 0.5f;
    p->refY = a->y - 0.5f;
    // Values vary linearly along the line: f = fa + (fb - fa) t with
    // t = ((x, y) - a) . d / |d|^2, a plane in screen space.
    float gx = dx / len2, gy = dy / len2;
    auto plane = [&](float* pl, float fa, float fb) {
        pl[0] = fa;
        pl[1] = (fb - fa) * gx;
        pl[2] = (fb - fa) * gy;
    };
    plane(p->z, a->z, b->z);
    plane(p->iw, a->iw, b->iw);
    p->affine = p->iw[1] == 0.0f && p->iw[2] == 0.0f;
    const unsigned nv = dc.varyingCount;
    for (unsigned k = 0; k < nv; ++k)
        plane(p->var + k * 3, a->varyings[k] * a->iw, b->varyings[k] * b->iw);
    findFlatVaryings(*p, nv);
}

// Clips a polygon against the planes set in codes; vertices are clip
// position + varyings. Returns the vertex count of the result.
int clipPolygon(const DrawContext& dc, std::uint32_t codes, float* buffers[2], int count, int stride)
{
    const float gx = dc.guardX, gy = dc.guardY;
    auto distance = [&](const float* v, int plane) -> float {
        switch (plane) {
        case 0: return v[2];
        case 1: return v[3] - v[2];
        case 2: return v[0] + gx * v[3];
        case 3: return gx * v[3] - v[0];
        case 4: return v[1] + gy * v[3];
        default: return gy * v[3] - v[1];
        }
    };
    int cur = 0;
    for (int plane = 0; plane < 6; ++plane) {
        if (!(codes & (1u << plane)))
            continue;
        float* in = buffers[cur];
        float* outv = buffers[cur ^ 1];
        int n = 0;
        for (int i = 0; i < count; ++i) {
            const float* a = in + i * stride;
            const float* b = in + ((i + 1) % count) * stride;
            float da = distance(a, plane), db = distance(b, plane);
            if (da >= 0.0f) {
                std::memcpy(outv + n * stride, a, stride * 4);
                ++n;
            }
            if ((da >= 0.0f) != (db >= 0.0f)) {
                float t = da / (da - db);
                float* o = outv + n * stride;
                for (int k = 0; k < stride; ++k)
                    o[k] = a[k] + (b[k] - a[k]) * t;
                ++n;
            }
        }
        count = n;
        cur ^= 1;
        if (count == 0)
            break;
    }
    if (cur == 1)
        std::memcpy(buffers[0], buffers[1], std::size_t(count) * stride * 4);
    return count;
}

// Clips the segment held in v (two vertices) to the planes in codes,
// parametrically; false when nothing is left.
bool clipSegment(const DrawContext& dc, std::uint32_t codes, float* v, int stride)
{
    const float gx = dc.guardX, gy = dc.guardY;
    float* a = v;
    float* b = v + stride;
    auto distance = [&](const float* p, int plane) -> float {
        switch (plane) {
        case 0: return p[2];
        case 1: return p[3] - p[2];
        case 2: return p[0] + gx * p[3];
        case 3: return gx * p[3] - p[0];
        case 4: return p[1] + gy * p[3];
        default: return gy * p[3] - p[1];
        }
    };
    // t0 and t1 bound the visible part from a's end; u0 = 1 - t0 and
    // u1 = 1 - t1 are kept from the same quotients, so each new end point
    // is interpolated from the nearer original end. From the far end, an
    // end a million screens away would swamp the visible part in rounding.
    float t0 = 0.0f, t1 = 1.0f;
    float u0 = 1.0f, u1 = 0.0f;
    for (int plane = 0; plane < 6; ++plane) {
        if (!(codes & (1u << plane)))
            continue;
        float da = distance(a, plane), db = distance(b, plane);
        if (da < 0.0f && db < 0.0f)
            return false;
        if (da < 0.0f) {
            const float t = da / (da - db);
            if (t > t0) {
                t0 = t;
                u0 = db / (db - da);
            }
        } else if (db < 0.0f) {
            const float t = da / (da - db);
            if (t < t1) {
                t1 = t;
                u1 = db / (db - da);
            }
        }
    }
    if (t0 > t1)
        return false;
    float na[4 + kMaxVaryings], nb[4 + kMaxVaryings];
    for (int k = 0; k < stride; ++k) {
        na[k] = t0 <= 0.5f ? a[k] + (b[k] - a[k]) * t0 : b[k] + (a[k] - b[k]) * u0;
        nb[k] = t1 >= 0.5f ? b[k] + (a[k] - b[k]) * u1 : a[k] + (b[k] - a[k]) * t1;
    }
    std::memcpy(a, na, stride * 4);
    std::memcpy(b, nb, stride * 4);
    return true;
}

void assemble(const DrawContext& dc, std::uint32_t prim, std::uint32_t slots[3], int& n)
{
    const Draw& d = *dc.draw;
    auto pos = [&](std::uint32_t position) { return dc.indexMap ? dc.indexMap[position] : position; };
    switch (d.type) {
    case PrimitiveType::Triangle:
        n = 3;
        for (int i = 0; i < 3; ++i)
            slots[i] = pos(prim * 3 + i);
        break;
    case PrimitiveType::TriangleStrip:
        n = 3;
        // Odd triangles swap two vertices to keep the strip's winding.
        slots[0] = pos(prim);
        slots[1] = pos(prim + 1 + (prim & 1));
        slots[2] = pos(prim + 2 - (prim & 1));
        break;
    case PrimitiveType::Line:
        n = 2;
        slots[0] = pos(prim * 2);
        slots[1] = pos(prim * 2 + 1);
        break;
    case PrimitiveType::LineStrip:
        n = 2;
        slots[0] = pos(prim);
        slots[1] = pos(prim + 1);
        break;
    default:
        n = 0;
    }
}

void setupSegment(const Segment& segment, ChunkWriter& out)
{
    const DrawContext& dc = *segment.dc;
    const unsigned nv = dc.varyingCount;
    const int clipStride = 4 + nv;
    float clipBuf[2][16 * (4 + kMaxVaryings)];
    float* buffers[2] = {clipBuf[0], clipBuf[1]};

    for (std::uint32_t prim = segment.begin; prim < segment.end; ++prim) {
        std::uint32_t slots[3];
        int n = 0;
        assemble(dc, prim, slots, n);
        if (n == 0)
            continue;
        const float* v[3];
        std::uint32_t andCode = ~0u, orCode = 0;
        for (int i = 0; i < n; ++i) {
            v[i] = dc.vertices + std::size_t(slots[i]) * dc.vertexStride;
            std::uint32_t c;
            std::memcpy(&c, v[i] + 4 + nv + 4, 4);
            andCode &= c;
            orCode |= c;
        }
        if (andCode)
            continue;
        if (!orCode) {
            WindowVertex w[3];
            for (int i = 0; i < n; ++i) {
                const float* win = v[i] + 4 + nv;
                w[i] = WindowVertex{win[0], win[1], win[2], win[3], v[i] + 4};
            }
            if (n == 3)
                setupTriangle(dc, &w[0], &w[1], &w[2], out);
            else
                setupLine(dc, &w[0], &w[1], out);
            continue;
        }
        for (int i = 0; i < n; ++i)
            std::memcpy(buffers[0] + i * clipStride, v[i], clipStride * 4);
        int count;
        if (n == 3) {
            count = clipPolygon(dc, orCode, buffers, 3, clipStride);
        } else {
            count = clipSegment(dc, orCode, buffers[0], clipStride) ? 2 : 0;
        }
        if (count < n)
            continue;
        WindowVertex w[16];
        float win[16][4];
        bool ok = true;
        for (int i = 0; i < count; ++i) {
            const float* c = buffers[0] + i * clipStride;
            if (!(c[3] > 0.0f)) {
                ok = false;
                break;
            }
            toWindow(dc, c, win[i]);
            w[i] = WindowVertex{win[i][0], win[i][1], win[i][2], win[i][3], c + 4};
        }
        if (!ok)
            continue;
        if (n == 2) {
            setupLine(dc, &w[0], &w[1], out);
        } else {
            for (int i = 1; i + 1 < count; ++i)
                setupTriangle(dc, &w[0], &w[i], &w[i + 1], out);
        }
    }
}

void setupChunk(Chunk& chunk, Arena& arena, int tilesX, int tilesY)
{
    chunk.primCount = 0;
    std::uint32_t capacity = std::max<std::uint32_t>(chunk.primitiveTotal, 16);
    unsigned varyings = 0;
    for (std::uint32_t i = 0; i < chunk.segmentCount; ++i)
        varyings = std::max(varyings, chunk.segments[i].dc->varyingCount);
    ChunkWriter out(chunk, arena, capacity, varyings * 3);
    for (std::uint32_t i = 0; i < chunk.segmentCount; ++i)
        setupSegment(chunk.segments[i], out);
    chunk.setupCount = chunk.primCount;
    chunk.planeBytes = out.planeFloats * sizeof(float);

    // Bin by tile: count, prefix sums, fill (keeps submission order per tile).
    const int tiles = tilesX * tilesY;
    chunk.binStart = arena.allocateArray<std::uint32_t>(tiles + 1);
    std::memset(chunk.binStart, 0, sizeof(std::uint32_t) * (tiles + 1));
    std::uint32_t total = 0;
    for (std::uint32_t i = 0; i < chunk.primCount; ++i) {
        const Prim& p = chunk.prims[i];
        for (int ty = p.y0 >> kTileShift; ty <= p.y1 >> kTileShift; ++ty)
            for (int tx = p.x0 >> kTileShift; tx <= p.x1 >> kTileShift; ++tx) {
                ++chunk.binStart[ty * tilesX + tx + 1];
                ++total;
            }
    }
    for (int t = 0; t < tiles; ++t)
        chunk.binStart[t + 1] += chunk.binStart[t];
    chunk.binList = arena.allocateArray<std::uint32_t>(total);
    std::uint32_t* fill = arena.allocateArray<std::uint32_t>(tiles);
    std::memcpy(fill, chunk.binStart, sizeof(std::uint32_t) * tiles);
    for (std::uint32_t i = 0; i < chunk.primCount; ++i) {
        const Prim& p = chunk.prims[i];
        for (int ty = p.y0 >> kTileShift; ty <= p.y1 >> kTileShift; ++ty)
            for (int tx = p.x0 >> kTileShift; tx <= p.x1 >> kTileShift; ++tx)
                chunk.binList[fill[ty * tilesX + tx]++] = i;
    }
}

// -------------------------------------------------------------- fragments

MTL_INLINE unsigned depthPass(CompareFunction f, QuadFloat z, QuadFloat d)
{
    QuadInt r;
    switch (f) {
    case CompareFunction::Never: return 0;
    case CompareFunction::Less: r = (QuadInt)(z < d); break;
    case CompareFunction::Equal: r = (QuadInt)(z == d); break;
    case CompareFunction::LessEqual: r = (QuadInt)(z <= d); break;
    case CompareFunction::Greater: r = (QuadInt)(z > d); break;
    case CompareFunction::NotEqual: r = (QuadInt)(z != d); break;
    case CompareFunction::GreaterEqual: r = (QuadInt)(z >= d); break;
    default: return 0xF;
    }
    return static_cast<unsigned>(_mm_movemask_ps((__m128)r));
}

// Written once and built twice: for the tile stage (whichever build of it
// runs) and, in namespace avx2, for the AVX2 row functions, as clang wants a
// function that passes 256-bit vectors built for the processors of its
// callers.
#define MTL_BLEND_FACTOR(ATTR)                                                    \
    template <class V> ATTR V blendFactor(BlendFactor f, int channel, const V src[4], const V dst[4]) \
    {                                                                             \
        switch (f) {                                                              \
        case BlendFactor::Zero: return V{} + 0.0f;                                \
        case BlendFactor::One: return V{} + 1.0f;                                 \
        case BlendFactor::SourceColor: return src[channel];                       \
        case BlendFactor::OneMinusSourceColor: return 1.0f - src[channel];        \
        case BlendFactor::SourceAlpha: return src[3];                             \
        case BlendFactor::OneMinusSourceAlpha: return 1.0f - src[3];              \
        case BlendFactor::DestinationColor: return dst[channel];                  \
        case BlendFactor::OneMinusDestinationColor: return 1.0f - dst[channel];   \
        case BlendFactor::DestinationAlpha: return dst[3];                        \
        case BlendFactor::OneMinusDestinationAlpha: return 1.0f - dst[3];         \
        }                                                                         \
        return V{} + 0.0f;                                                        \
    }
MTL_BLEND_FACTOR(MTL_INLINE)

MTL_INLINE QuadInt toUnorm8(QuadFloat v)
{
    v = quad::clamp(v, 0.0f, 1.0f) * 255.0f + 0.5f;
    return __builtin_convertvector(v, QuadInt);
}

// Half a batch: two quads, eight lanes.
typedef float Half __attribute__((vector_size(32)));

const Half kHalfOne = {1, 1, 1, 1, 1, 1, 1, 1};
const Half kHalfTiny = {1e-30f, 1e-30f, 1e-30f, 1e-30f, 1e-30f, 1e-30f, 1e-30f, 1e-30f};

typedef int HalfInt __attribute__((vector_size(32)));

// The eight-lane helpers, written once and built twice as blendFactor.
// halfMax and halfMin: where a is NaN the result is b, as quad::max and
// quad::min. halfDepthPass: depthPass for the eight lanes of a half, all ones
// where they pass. toUnorm8 for the eight lanes of a half.
#define MTL_HALF_HELPERS(ATTR)                                                    \
    ATTR Half halfMax(Half a, Half b) { return a > b ? a : b; }                   \
    ATTR Half halfMin(Half a, Half b) { return a < b ? a : b; }                   \
    ATTR HalfInt halfDepthPass(CompareFunction f, Half z, Half d)                 \
    {                                                                             \
        switch (f) {                                                              \
        case CompareFunction::Never: return HalfInt{};                            \
        case CompareFunction::Less: return z < d;                                 \
        case CompareFunction::Equal: return z == d;                               \
        case CompareFunction::LessEqual: return z <= d;                           \
        case CompareFunction::Greater: return z > d;                              \
        case CompareFunction::NotEqual: return z != d;                            \
        case CompareFunction::GreaterEqual: return z >= d;                        \
        default: return HalfInt{} - 1;                                            \
        }                                                                         \
    }                                                                             \
    ATTR HalfInt toUnorm8(Half v)                                                 \
    {                                                                             \
        v = halfMin(halfMax(v, Half{}), kHalfOne);                                \
        return __builtin_convertvector(v * 255.0f + 0.5f, HalfInt);               \
    }
// The eight pixels old with the colours src blended over them by the draw's
// blend, as packed RGBA8. Alpha and additive blending take the operations
// blendFactor gives for their factors, without looking them up.
#define MTL_BLENDED_HALF(ATTR)                                                    \
    ATTR HalfInt blendedHalf(const DrawContext& dc, const Half src[4], HalfInt old) \
    {                                                                             \
        Half dst[4], res[4];                                                      \
        for (int c = 0; c < 4; ++c)                                               \
            dst[c] = __builtin_convertvector((old >> (8 * c)) & 0xFF, Half) * (1.0f / 255.0f); \
        if (dc.blendMode == BlendMode::kAlpha) {                                  \
            const Half keep = 1.0f - src[3];                                      \
            for (int c = 0; c < 4; ++c)                                           \
                res[c] = src[c] * src[3] + dst[c] * keep;                         \
        } else if (dc.blendMode == BlendMode::kAdd) {                             \
            for (int c = 0; c < 4; ++c)                                           \
                res[c] = src[c] + dst[c];                                         \
        } else {                                                                  \
            for (int c = 0; c < 3; ++c)                                           \
                res[c] = src[c] * blendFactor(dc.srcRGB, c, src, dst) + dst[c] * blendFactor(dc.dstRGB, c, src, dst); \
            res[3] = src[3] * blendFactor(dc.srcA, 3, src, dst) + dst[3] * blendFactor(dc.dstA, 3, src, dst); \
        }                                                                         \
        return toUnorm8(res[0]) | (toUnorm8(res[1]) << 8) | (toUnorm8(res[2]) << 16) | (toUnorm8(res[3]) << 24); \
    }
MTL_HALF_HELPERS(MTL_INLINE)
MTL_BLENDED_HALF(MTL_INLINE)

namespace avx2 {
MTL_BLEND_FACTOR(MTL_AVX2)
MTL_HALF_HELPERS(MTL_AVX2)
MTL_BLENDED_HALF(MTL_AVX2)
} // namespace avx2

// Quads 2h and 2h + 1 of v, each in its four lanes.
template <unsigned h> MTL_INLINE Half spread(QuadFloat v)
{
    return __builtin_shufflevector(v, v, 2 * h, 2 * h, 2 * h, 2 * h, 2 * h + 1, 2 * h + 1, 2 * h + 1, 2 * h + 1);
}

MTL_INLINE void setHalf(LaneFloat& v, unsigned h, Half value)
{
    std::memcpy(reinterpret_cast<float*>(&v) + 8 * h, &value, 32);
}

MTL_INLINE Half half(const LaneFloat& v, unsigned h)
{
    Half r;
    std::memcpy(&r, reinterpret_cast<const float*>(&v) + 8 * h, 32);
    return r;
}


// kLaneX and kLaneY for both quads of a half.
const Half kHalfX = {0, 1, 0, 1, 0, 1, 0, 1};
const Half kHalfY = {0, 0, 1, 1, 0, 0, 1, 1};

// v in every lane of a half. Added to zeros, as the compiler broadcasts a
// scalar operand in one instruction; written lane by lane, neighbouring
// floats of a plane would be gathered into vectors lane by lane.
MTL_INLINE Half halfSplat(float v) { return Half{} + v; }

// a in the first quad's lanes of a half, b in the second's: two broadcasts
// (subtracting zero changes no value) and one insert.
MTL_INLINE Half halfPair(float a, float b)
{
    return __builtin_shufflevector(a - QuadFloat{}, b - QuadFloat{}, 0, 1, 2, 3, 4, 5, 6, 7);
}

// The inclusive texel ranges, one or two, that texel coordinates from lo to
// hi read along an axis of size texels: each coordinate's bilinear pair
// (floor(c - 0.5) and the next; nearest reads one of them), widened by a
// margin for the rounding between the corners' coordinates and the lanes'
// (a sixteenth of a texel and a part in 10^5), folded into the level by the
// address mode (clamp to the edge, or repeat). 0 when the coordinates are too
// far out to tell.
MTL_INLINE int axisRanges(float lo, float hi, int size, bool repeat, int out[4])
{
    constexpr float kFar = 1 << 22;
    if (!(lo > -kFar && hi < kFar))
        return 0;
    const float margin = 0.0625f + (std::fabs(lo) + std::fabs(hi)) * 1e-5f;
    // Floors without a library call: truncation, one lower below zero.
    const float from = lo - 0.5f - margin, to = hi + 0.5f + margin;
    int t0 = static_cast<int>(from);
    t0 -= static_cast<float>(t0) > from;
    int t1 = static_cast<int>(to);
    t1 -= static_cast<float>(t1) > to;
    if (!repeat) {
        out[0] = std::min(std::max(t0, 0), size - 1);
        out[1] = std::min(std::max(t1, 0), size - 1);
        return 1;
    }
    if (t1 - t0 + 1 >= size) {
        out[0] = 0;
        out[1] = size - 1;
        return 1;
    }
    // Sizes are mostly powers of two: a mask instead of two divisions.
    const int a = (size & (size - 1)) == 0 ? t0 & (size - 1) : ((t0 % size) + size) % size;
    const int b = a + (t1 - t0);
    out[0] = a;
    out[1] = std::min(b, size - 1);
    if (b < size)
        return 1;
    out[2] = 0;
    out[3] = b - size;
    return 2;
}

// The side of the pixel blocks an affine primitive's empty texels are looked
// up by: 8, or 16 or 32 where a texel spans 8 or 16 pixels and more.
MTL_INLINE int blockForTexels(const Prim& p)
{
    const TexelLookup& e = p.dc->empty;
    const float* U = p.var + e.uVarying * 3;
    const float* V = p.var + e.vVarying * 3;
    const float w = 1.0f / std::max(p.iw[0], 1e-30f);
    const float step = std::max(std::max(std::fabs(U[1] * w * e.scaleU), std::fabs(U[2] * w * e.scaleU)),
                                std::max(std::fabs(V[1] * w * e.scaleV), std::fabs(V[2] * w * e.scaleV)));
    if (!(step > 0.0f) || step > 1.0f / 8.0f)
        return 8;
    return step > 1.0f / 16.0f ? 16 : 32;
}

// The texel ranges a rectangle of pixels (inclusive pixel indices) reads, as
// axisRanges gives them along each axis. The texture coordinates are the
// varyings' perspective-correct values: over a rectangle where 1/w stays
// positive each is a ratio of two linear functions, so its extremes lie at
// the corners. False when that cannot be told (1/w not positive, NaN, or
// coordinates too far out).
MTL_INLINE bool texelRanges(const Prim& p, int x0, int y0, int x1, int y1, int xs[4], int ys[4], int& nx, int& ny)
{
    const TexelLookup& e = p.dc->empty;
    const float* U = p.var + e.uVarying * 3;
    const float* V = p.var + e.vVarying * 3;
    float ulo = 0, uhi = 0, vlo = 0, vhi = 0;
    // Without perspective w is the same at every corner.
    const float flatW = p.affine ? 1.0f / std::max(p.iw[0], 1e-30f) : 0.0f;
    for (int c = 0; c < 4; ++c) {
        const float fx = static_cast<float>((c & 1) ? x1 : x0) - p.refX;
        const float fy = static_cast<float>((c & 2) ? y1 : y0) - p.refY;
        float w = flatW;
        if (!p.affine) {
            const float iw = p.iw[0] + p.iw[1] * fx + p.iw[2] * fy;
            if (!(iw > 1e-30f))
                return false;
            w = 1.0f / iw;
        }
        const float u = (U[0] + U[1] * fx + U[2] * fy) * w * e.scaleU;
        const float v = (V[0] + V[1] * fx + V[2] * fy) * w * e.scaleV;
        if (!(u == u && v == v))
            return false;
        ulo = c == 0 ? u : std::min(ulo, u);
        uhi = c == 0 ? u : std::max(uhi, u);
        vlo = c == 0 ? v : std::min(vlo, v);
        vhi = c == 0 ? v : std::max(vhi, v);
    }
    nx = axisRanges(ulo, uhi, e.width, e.repeatS, xs);
    ny = axisRanges(vlo, vhi, e.height, e.repeatT, ys);
    return nx != 0 && ny != 0;
}

// How much of a rectangle of pixels may read texels the draw's blend does
// not ignore: none, some, or all, where every block of the texel summary
// that the rectangle reads holds such a texel (texelsShow then answers yes
// for every smaller rectangle inside it, as each reads at least one of
// those blocks).
enum class TexelsShown : std::uint8_t { kNone, kSome, kAll };

MTL_INLINE TexelsShown texelsShown(const Prim& p, int x0, int y0, int x1, int y1)
{
    int xs[4], ys[4], nx = 0, ny = 0;
    if (!texelRanges(p, x0, y0, x1, y1, xs, ys, nx, ny))
        return TexelsShown::kSome;
    const TexelLookup& e = p.dc->empty;
    bool any = false, every = true;
    for (int i = 0; i < nx; ++i)
        for (int j = 0; j < ny; ++j) {
            const int bx0 = xs[2 * i], by0 = ys[2 * j], bx1 = xs[2 * i + 1], by1 = ys[2 * j + 1];
            const bool alpha = e.rule == EmptyTexels::kAlphaZero;
            const std::uint32_t held = alpha ? e.summary->alphaBlocks(bx0, by0, bx1, by1)
                                             : e.summary->texelBlocks(bx0, by0, bx1, by1);
            any = any || held != 0;
            every = every && held == e.summary->blocks(bx0, by0, bx1, by1);
        }
    return !any ? TexelsShown::kNone : every ? TexelsShown::kAll : TexelsShown::kSome;
}

// Whether a pixel of the rectangle may read a texel that the draw's blend
// does not ignore.
MTL_INLINE bool texelsShow(const Prim& p, int x0, int y0, int x1, int y1)
{
    return texelsShown(p, x0, y0, x1, y1) != TexelsShown::kNone;
}

const bool kProcessorHasAvx2 = (__builtin_cpu_init(), __builtin_cpu_supports("avx2") != 0);

struct TileRaster {
    const Target& target;
    Statistics stats;
    FragmentInput in{}; // varyings a function does not write read as 0
    FragmentOutput out{};

    // Quads that passed the depth test and wait for shading: of one
    // primitive, or of consecutive ones that batch together (joins). They
    // are shaded four at a time once their primitive is rasterised (or
    // when kWaiting of them wait), outside the loops that find them, which
    // then keep their state in registers; a batch of fewer waits for the
    // next primitive's quads. Each quad's depth and position are kept as
    // floats, the batch's vectors.
    static constexpr unsigned kWaiting = 16 * kQuadsPerBatch;
    struct PendingQuad {
        int qx, qy;
        unsigned mask;
        const Prim* prim;
    };
    PendingQuad pending[kWaiting];
    unsigned pendingCount = 0;
    alignas(16) QuadFloat pendingZ[kWaiting];
    alignas(16) float pendingX[kWaiting];
    alignas(16) float pendingY[kWaiting];

    // Adds a quad that passed the depth test (lanes mask, depth z) to the
    // waiting ones.
    MTL_INLINE void wait(const Prim& p, int qx, int qy, float fqx, float fqy, unsigned mask, QuadFloat z)
    {
        const unsigned q = pendingCount++;
        pendingZ[q] = z;
        pendingX[q] = fqx;
        pendingY[q] = fqy;
        pending[q] = PendingQuad{qx, qy, mask, &p};
        if (__builtin_expect(pendingCount == kWaiting, 0))
            shadeFull();
    }

    explicit TileRaster(const Target& t) : target(t) {}

    // Depth test and depth write of one quad (cover = covered lanes); quads
    // with lanes left wait in the batch for shading. Fragment functions
    // cannot discard, so the depth buffer is final before shading, and only
    // the quads that passed cost a fragment function call.
    // The depth rows of quad row qy: its own and the next (a clamped copy
    // at the target's bottom edge). Null without a depth target.
    struct DepthRows {
        std::uint32_t* d0;
        std::uint32_t* d1;
    };
    MTL_INLINE DepthRows depthRows(int qy) const
    {
        if (!target.depth)
            return {nullptr, nullptr};
        const int yr = std::min(qy + 1, target.height - 1);
        return {reinterpret_cast<std::uint32_t*>(target.depth + std::size_t(qy) * target.depthStride),
                reinterpret_cast<std::uint32_t*>(target.depth + std::size_t(yr) * target.depthStride)};
    }

    MTL_INLINE void quad(const Prim& p, int qx, int qy, unsigned cover)
    {
        quad(p, qx, qy, cover, depthRows(qy));
    }

    MTL_INLINE void quad(const Prim& p, int qx, int qy, unsigned cover, DepthRows rows)
    {
        const DrawContext& dc = *p.dc;
        stats.rasterizedFragments += kLaneCount[cover];
        const float fx = static_cast<float>(qx) - p.refX;
        const float fy = static_cast<float>(qy) - p.refY;
        QuadFloat z = (p.z[0] + p.z[1] * fx + p.z[2] * fy) + p.z[1] * kLaneX + p.z[2] * kLaneY;
        z = quad::clamp(z, dc.zMin, dc.zMax);
        unsigned mask = cover;
        if (target.depth) {
            const int xr = std::min(qx + 1, target.width - 1);
            std::uint32_t* const d0 = rows.d0;
            std::uint32_t* const d1 = rows.d1;
            if (dc.depthCompare != CompareFunction::Always) {
                QuadFloat stored = (QuadFloat)_mm_castsi128_ps(loadQuad(d0, d1, qx, xr));
                mask &= depthPass(dc.depthCompare, z, stored);
                if (!mask)
                    return;
            }
            if (dc.depthWrite)
                storeQuad(d0, d1, qx, xr, _mm_castps_si128((__m128)z), mask);
        }
        stats.shadedFragments += kLaneCount[mask];
        if (!target.color)
            return;
        wait(p, qx, qy, static_cast<float>(qx), static_cast<float>(qy), mask, z);
    }

    // Calls covered(qx, qy, cover, state) for each quad from (qx0, qy0) to
    // (rx1, ry1) with lanes (cover) inside the three edges and the rectangle
    // from (rx0, ry0), a row of quads at a time; rowStart(qy) gives the
    // row's state. The edges at (qx0, qy0) and their steps per quad are in
    // row, stepX and stepY.
    template <class RowStart, class Covered>
    static MTL_INLINE void walkQuads(int qx0, int qy0, int rx0, int ry0, int rx1, int ry1, __m128i row[3],
                                     const __m128i stepX[3], const __m128i stepY[3], RowStart rowStart,
                                     Covered covered)
    {
        for (int qy = qy0; qy <= ry1; qy += 2) {
            unsigned rowMask = 0xF;
            if (qy < ry0) rowMask &= 0xC;
            if (qy + 1 > ry1) rowMask &= 0x3;
            __m128i e0 = row[0], e1 = row[1], e2 = row[2];
            const auto state = rowStart(qy);
            for (int qx = qx0; qx <= rx1; qx += 2) {
                unsigned m = rowMask;
                if (qx < rx0) m &= 0xA;
                if (qx + 1 > rx1) m &= 0x5;
                const __m128i any = _mm_or_si128(_mm_or_si128(e0, e1), e2);
                e0 = _mm_add_epi32(e0, stepX[0]);
                e1 = _mm_add_epi32(e1, stepX[1]);
                e2 = _mm_add_epi32(e2, stepX[2]);
                const unsigned cover = ~static_cast<unsigned>(_mm_movemask_ps(_mm_castsi128_ps(any))) & m;
                if (cover)
                    covered(qx, qy, cover, state);
            }
            row[0] = _mm_add_epi32(row[0], stepY[0]);
            row[1] = _mm_add_epi32(row[1], stepY[1]);
            row[2] = _mm_add_epi32(row[2], stepY[2]);
        }
    }

    // The quads of a triangle, into colour, of a draw that keeps the nearer
    // or equal depth and writes it (lessEqual) or of one that neither tests
    // nor writes depth: quad() for each covered quad, with what stays the
    // same over the triangle worked out once. The edges at (qx0, qy0) and
    // their steps are triangle()'s.
    template <bool lessEqual>
    MTL_INLINE void colourQuads(const Prim& p, int qx0, int qy0, int rx0, int ry0, int rx1, int ry1,
                                __m128i row[3], const __m128i stepX[3], const __m128i stepY[3])
    {
        const DrawContext& dc = *p.dc;
        const float z0 = p.z[0], z1 = p.z[1], z2 = p.z[2], refX = p.refX, refY = p.refY;
        const QuadFloat zx = z1 * kLaneX, zy = z2 * kLaneY;
        const QuadFloat zLo = quad::splat(dc.zMin), zHi = quad::splat(dc.zMax);
        const int lastX = target.width - 1;
        std::uint64_t rasterized = 0, shaded = 0;
        struct Row {
            DepthRows rows;
            float y;
            float fy;
        };
        auto rowStart = [&](int qy) __attribute__((always_inline)) {
            const float y = static_cast<float>(qy);
            return Row{depthRows(qy), y, y - refY};
        };
        auto covered = [&](int qx, int qy, unsigned cover, const Row& row) __attribute__((always_inline)) {
            rasterized += kLaneCount[cover];
            const float x = static_cast<float>(qx);
            const float fx = x - refX;
            QuadFloat z = (z0 + z1 * fx + z2 * row.fy) + zx + zy;
            z = quad::min(quad::max(z, zLo), zHi);
            if constexpr (!lessEqual) {
                shaded += kLaneCount[cover];
                wait(p, qx, qy, x, row.y, cover, z);
                return;
            }
            const DepthRows& rows = row.rows;
            const int xr = std::min(qx + 1, lastX);
            const __m128i old = loadQuad(rows.d0, rows.d1, qx, xr);
            // The lanes written: covered and passing, as a vector straight
            // from the comparison.
            const __m128i sel =
                _mm_and_si128(kLaneMasks.m[cover], _mm_castps_si128(_mm_cmple_ps((__m128)z, _mm_castsi128_ps(old))));
            const unsigned mask = static_cast<unsigned>(_mm_movemask_ps(_mm_castsi128_ps(sel)));
            if (!mask)
                return;
            if (xr == qx + 1) {
                const __m128i v =
                    _mm_or_si128(_mm_and_si128(sel, _mm_castps_si128((__m128)z)), _mm_andnot_si128(sel, old));
                storeHigh(rows.d1 + qx, v);
                _mm_storel_epi64(reinterpret_cast<__m128i*>(rows.d0 + qx), v);
            } else {
                storeQuad(rows.d0, rows.d1, qx, xr, _mm_castps_si128((__m128)z), mask);
            }
            shaded += kLaneCount[mask];
            wait(p, qx, qy, x, row.y, mask, z);
        };
        walkQuads(qx0, qy0, rx0, ry0, rx1, ry1, row, stepX, stepY, rowStart, covered);
        stats.rasterizedFragments += rasterized;
        stats.shadedFragments += shaded;
    }

    // Whether p's quads may join a batch that holds a's: the same draw and
    // facing, and both with 1/w interpolated per lane (the constants an
    // affine primitive works out once belong to it alone). Each lane still
    // takes its own primitive's planes, and the quads are written in the
    // order they joined, so colours land in submission order.
    static MTL_INLINE bool joins(const Prim& a, const Prim& p)
    {
        return &a == &p || (a.dc == p.dc && a.front == p.front && !a.affine && !p.affine);
    }

    // Shades the waiting quads first where p's cannot join them.
    MTL_INLINE void begin(const Prim& p)
    {
        if (pendingCount && !joins(*pending[0].prim, p))
            shade();
    }

    // Shades the waiting quads' full batches; the rest keep waiting.
    MTL_INLINE void shadeFull()
    {
        if (pendingCount >= kQuadsPerBatch)
            shadeWaiting(false);
    }

    // The varyings of half h of the batch (quads 2h and 2h + 1, of pa and of
    // pb; one: both of the same primitive, whose terms are then one
    // broadcast each).
    template <bool one>
    MTL_INLINE void interpolateHalf(unsigned h, const Prim& pa, const Prim& pb, Half qx, Half qy, bool affine,
                                    float flatW, bool unitW, std::uint32_t interpolated)
    {
        auto term = [](float a, float b) {
            if constexpr (one)
                return halfSplat(a);
            else
                return halfPair(a, b);
        };
        const Half fx = qx - term(pa.refX, pb.refX), fy = qy - term(pa.refY, pb.refY);
        Half w;
        if (affine) {
            w = halfSplat(flatW);
        } else {
            const Half i0 = term(pa.iw[0], pb.iw[0]), i1 = term(pa.iw[1], pb.iw[1]), i2 = term(pa.iw[2], pb.iw[2]);
            Half iw = (i0 + i1 * fx + i2 * fy) + i1 * kHalfX + i2 * kHalfY;
            // Helper lanes outside the primitive may extrapolate 1/w through zero.
            iw = halfMax(iw, kHalfTiny);
            w = 1.0f / iw;
        }
        for (std::uint32_t left = interpolated; left != 0; left &= left - 1) {
            const unsigned k = static_cast<unsigned>(__builtin_ctz(left));
            const float* la = pa.var + k * 3;
            const float* lb = pb.var + k * 3;
            const Half c0 = term(la[0], lb[0]), c1 = term(la[1], lb[1]), c2 = term(la[2], lb[2]);
            const Half value = (c0 + c1 * fx + c2 * fy) + c1 * kHalfX + c2 * kHalfY;
            setHalf(in.varyings[k], h, unitW ? value : value * w);
        }
    }

    // interpolateHalf<true> for both halves of a batch whose quads are all
    // p's: the terms that do not depend on the quad are worked out once. The
    // varyings are p's first nv, or with flat ones among them those of
    // interpolated.
    MTL_INLINE void interpolateBatch(const Prim& p, const Half qx[2], const Half qy[2], float flatW, bool unitW,
                                     unsigned nv, std::uint32_t interpolated)
    {
        const Half refX = halfSplat(p.refX), refY = halfSplat(p.refY);
        const Half fx[2] = {qx[0] - refX, qx[1] - refX}, fy[2] = {qy[0] - refY, qy[1] - refY};
        Half w[2];
        if (p.affine) {
            w[0] = w[1] = halfSplat(flatW);
        } else {
            const Half i0 = halfSplat(p.iw[0]), i1 = halfSplat(p.iw[1]), i2 = halfSplat(p.iw[2]);
            const Half ix = i1 * kHalfX, iy = i2 * kHalfY;
            for (unsigned h = 0; h < 2; ++h) {
                Half iw = (i0 + i1 * fx[h] + i2 * fy[h]) + ix + iy;
                // Helper lanes outside the primitive may extrapolate 1/w through zero.
                iw = halfMax(iw, kHalfTiny);
                w[h] = 1.0f / iw;
            }
        }
        auto varying = [&](unsigned k) __attribute__((always_inline)) {
            const float* pl = p.var + k * 3;
            const Half c0 = halfSplat(pl[0]), c1 = halfSplat(pl[1]), c2 = halfSplat(pl[2]);
            const Half cx = c1 * kHalfX, cy = c2 * kHalfY;
            for (unsigned h = 0; h < 2; ++h) {
                const Half value = (c0 + c1 * fx[h] + c2 * fy[h]) + cx + cy;
                setHalf(in.varyings[k], h, unitW ? value : value * w[h]);
            }
        };
        if (!p.flatVaryings) {
            for (unsigned k = 0; k < nv; ++k)
                varying(k);
            return;
        }
        for (std::uint32_t left = interpolated; left != 0; left &= left - 1)
            varying(static_cast<unsigned>(__builtin_ctz(left)));
    }

    // Runs the fragment function over every waiting quad, a batch at a
    // time, and writes their colours. Called before a primitive whose quads
    // cannot join them and at the end of the tile, so colours land in
    // submission order.
    MTL_INLINE void shade()
    {
        if (pendingCount != 0)
            shadeWaiting(true);
    }

    // Shades the waiting quads four at a time, and with all the last few;
    // quads left move to the front.
    MTL_INLINE void shadeWaiting(bool all)
    {
        auto batch = [&](unsigned at, unsigned n) __attribute__((always_inline)) {
            if (kProcessorHasAvx2)
                shadeAvx2(at, n);
            else
                shadeAnyProcessor(at, n);
        };
        const unsigned count = pendingCount;
        unsigned at = 0;
        for (; at + kQuadsPerBatch <= count; at += kQuadsPerBatch)
            batch(at, kQuadsPerBatch);
        if (all && at < count) {
            batch(at, count - at);
            at = count;
        }
        const unsigned left = count - at;
        for (unsigned q = 0; q < left && at != 0; ++q) {
            pending[q] = pending[at + q];
            pendingZ[q] = pendingZ[at + q];
            pendingX[q] = pendingX[at + q];
            pendingY[q] = pendingY[at + q];
        }
        pendingCount = left;
    }

    // shadeBatch built apart from the loops that call it, each batch with
    // its own constants: for AVX2 and for any x86-64 processor (the tile
    // stage's build for each calls its own).
    __attribute__((noinline, target("avx2"))) void shadeAvx2(unsigned at, unsigned n) { shadeBatch(at, n); }
    __attribute__((noinline)) void shadeAnyProcessor(unsigned at, unsigned n) { shadeBatch(at, n); }

    // The n waiting quads from at (a multiple of the batch size).
    MTL_INLINE void shadeBatch(unsigned at, unsigned n)
    {
        PendingQuad* const batch = pending + at;
        const Prim& p = *batch[0].prim;
        const DrawContext& dc = *p.dc;
        // Each lane's inputs go through the same operations, in the same
        // order, as when quads were shaded one at a time, but all sixteen
        // lanes at once. Unused quads of the batch repeat the first one;
        // their lanes are masked off.
        std::uint32_t mask = 0;
        for (unsigned q = 0; q < n; ++q)
            mask |= batch[q].mask << (4 * q);
        for (unsigned q = n; q < kQuadsPerBatch; ++q) {
            pendingZ[at + q] = pendingZ[at];
            pendingX[at + q] = pendingX[at];
            pendingY[at + q] = pendingY[at];
            batch[q].prim = &p;
        }
        std::memcpy(&in.depth, pendingZ + at, sizeof in.depth);
        QuadFloat qx4, qy4;
        std::memcpy(&qx4, pendingX + at, sizeof qx4);
        std::memcpy(&qy4, pendingY + at, sizeof qy4);
        // Two quads per 8-lane half: a width the AVX2 build keeps in registers.
        const Half qxs[2] = {spread<0>(qx4), spread<1>(qx4)};
        const Half qys[2] = {spread<0>(qy4), spread<1>(qy4)};
        const unsigned nv = dc.varyingCount;
        // Where 1/w is flat its plane gives every lane its constant term
        // (the other terms add zeros), so w is worked out once; so is a flat
        // varying (its non-zero constant plus zeros), and times a w of 1 a
        // varying is its plane's value.
        const float flatW = p.affine ? 1.0f / std::max(p.iw[0], 1e-30f) : 0.0f;
        for (std::uint32_t flat = p.flatVaryings; flat != 0; flat &= flat - 1) {
            const unsigned k = static_cast<unsigned>(__builtin_ctz(flat));
            in.varyings[k] = MTL::lanes::splat(p.var[k * 3] * flatW);
        }
        const std::uint32_t interpolated = ((nv < 32 ? (1u << nv) : 0u) - 1u) & ~p.flatVaryings;
        const bool unitW = p.affine && flatW == 1.0f;
        const bool onePrim = batch[1].prim == &p && batch[2].prim == &p && batch[3].prim == &p;
        if (onePrim) {
            interpolateBatch(p, qxs, qys, flatW, unitW, nv, interpolated);
        } else {
            for (unsigned h = 0; h < 2; ++h) {
                // The half's quads, each with its own primitive's planes: a
                // term of both as one vector (the low four lanes the first's).
                const Prim& pa = *batch[2 * h].prim;
                const Prim& pb = *batch[2 * h + 1].prim;
                if (&pa == &pb)
                    interpolateHalf<true>(h, pa, pb, qxs[h], qys[h], p.affine, flatW, unitW, interpolated);
                else
                    interpolateHalf<false>(h, pa, pb, qxs[h], qys[h], p.affine, flatW, unitW, interpolated);
            }
        }
        for (unsigned h = 0; h < 2; ++h) {
            setHalf(in.positionX, h, (qxs[h] + 0.5f) + kHalfX);
            setHalf(in.positionY, h, (qys[h] + 0.5f) + kHalfY);
        }
        in.mask = mask;
        in.frontFacing = p.front;
        in.bindings = &dc.fragment;
        dc.fragmentFunction(in, out);

        const int r = target.bgra ? 2 : 0, b = 2 - r;
        if (!dc.blend) {
            HalfInt pixels[2];
            for (unsigned h = 0; h < 2; ++h)
                pixels[h] = toUnorm8(half(out.color[r], h)) | (toUnorm8(half(out.color[1], h)) << 8) |
                            (toUnorm8(half(out.color[b], h)) << 16) | (toUnorm8(half(out.color[3], h)) << 24);
            // The target's fields are read once: the pixels' stores could
            // otherwise change them as far as the compiler knows.
            std::uint8_t* const color = target.color;
            const std::size_t stride = target.colorStride;
            const int lastX = target.width - 1, lastY = target.height - 1;
            for (unsigned q = 0; q < n; ++q) {
                const PendingQuad& pq = batch[q];
                const int xr = std::min(pq.qx + 1, lastX);
                std::uint8_t* const row = color + std::size_t(pq.qy) * stride;
                auto* c0 = reinterpret_cast<std::uint32_t*>(row);
                auto* c1 = reinterpret_cast<std::uint32_t*>(pq.qy < lastY ? row + stride : row);
                __m128i quadPixels;
                std::memcpy(&quadPixels, reinterpret_cast<const int*>(pixels) + 4 * q, 16);
                storeQuad(c0, c1, pq.qx, xr, quadPixels, pq.mask);
            }
            return;
        }
        // Blending two quads at a time, each lane through the operations a
        // quad on its own takes. A half with one quad blends it twice.
        for (unsigned h = 0; 2 * h < n; ++h) {
            const unsigned q0 = 2 * h, q1 = 2 * h + 1 < n ? 2 * h + 1 : 2 * h;
            std::uint32_t* rows[2][2];
            int xrs[2];
            __m128i olds[2];
            for (unsigned k = 0; k < 2; ++k) {
                const PendingQuad& pq = batch[k == 0 ? q0 : q1];
                xrs[k] = std::min(pq.qx + 1, target.width - 1);
                const int yr = std::min(pq.qy + 1, target.height - 1);
                rows[k][0] = reinterpret_cast<std::uint32_t*>(target.color + std::size_t(pq.qy) * target.colorStride);
                rows[k][1] = reinterpret_cast<std::uint32_t*>(target.color + std::size_t(yr) * target.colorStride);
                olds[k] = loadQuad(rows[k][0], rows[k][1], pq.qx, xrs[k]);
            }
            HalfInt old;
            std::memcpy(&old, olds, sizeof old);
            const Half src[4] = {half(out.color[r], h), half(out.color[1], h), half(out.color[b], h),
                                 half(out.color[3], h)};
            const HalfInt pixels = blendedHalf(dc, src, old);
            __m128i packed[2];
            std::memcpy(packed, &pixels, sizeof packed);
            if (q1 != q0)
                storeQuad(rows[1][0], rows[1][1], batch[q1].qx, xrs[1], packed[1], batch[q1].mask);
            storeQuad(rows[0][0], rows[0][1], batch[q0].qx, xrs[0], packed[0], batch[q0].mask);
        }
    }

    // Edge values here are floor(E / 256): stepping by whole pixels keeps
    // them exact, the sign test is unchanged, and within the rectangle of one
    // tile they fit 32 bits, so a quad's four lanes are one SSE2 vector.
    // wholePixelEdges gives each edge's value at (qx0, qy0) and its steps per
    // pixel in x and y over the rectangle up to (rx1, ry1); an edge the whole
    // rectangle is inside gives zeros, as it never clears a lane. False when
    // the whole rectangle is outside an edge.
    static MTL_INLINE bool wholePixelEdges(const Prim& p, int qx0, int qy0, int rx1, int ry1, int e[3], int a[3],
                                           int b[3])
    {
        const std::int64_t spanX = rx1 - qx0 + 1, spanY = ry1 - qy0 + 1;
        for (int i = 0; i < 3; ++i) {
            const std::int64_t e64 = (p.A[i] * qx0 + p.B[i] * qy0 + p.C[i]) >> kSubPixelBits;
            const std::int64_t a64 = p.A[i] >> kSubPixelBits, b64 = p.B[i] >> kSubPixelBits;
            const std::int64_t lo = e64 + std::min<std::int64_t>(0, a64 * spanX) + std::min<std::int64_t>(0, b64 * spanY);
            const std::int64_t hi = e64 + std::max<std::int64_t>(0, a64 * spanX) + std::max<std::int64_t>(0, b64 * spanY);
            if (hi < 0)
                return false;
            const bool inside = lo >= 0;
            e[i] = inside ? 0 : static_cast<int>(e64);
            a[i] = inside ? 0 : static_cast<int>(a64);
            b[i] = inside ? 0 : static_cast<int>(b64);
        }
        return true;
    }

    // A tinted sprite's affine triangle drawn row by row, eight pixels at a
    // time: every covered pixel goes through the operations the quad path and
    // the fragment function give it (the same coverage, varyings, texel,
    // product, blend and rounding), so the bytes are the same. What is the
    // same for the whole triangle or a whole row (the draw's choices, a plane's
    // terms in y and in the pixel's place in its quad, a colour the same
    // everywhere) is worked out once, and a row ends where its covered span
    // does (a triangle covers one span of a row). For processors with AVX2
    // only (the draw is not drawn so otherwise).
    __attribute__((target("avx2"), noinline)) void tintedRows(const Prim& p, int rx0, int ry0, int rx1, int ry1)
    {
        const DrawContext& dc = *p.dc;
        const TintedTexel& t = dc.tinted;
        const int qx0 = rx0 & ~1, qy0 = ry0 & ~1;
        int e[3], a[3], b[3];
        if (!wholePixelEdges(p, qx0, qy0, rx1, ry1, e, a, b))
            return;
        const bool affine = p.affine;
        const float flatW = affine ? 1.0f / std::max(p.iw[0], 1e-30f) : 0.0f;
        const bool unitW = affine && flatW == 1.0f;
        const int r = target.bgra ? 2 : 0, bc = 2 - r;
        const HalfInt kLane = {0, 1, 2, 3, 4, 5, 6, 7};
        const std::uint8_t* base = t.texture->level(0).data;
        const Levels8 geometry = levels8(base, t.texture->level(static_cast<UInteger>(t.level)));
        const bool repeatS = t.sampler->sAddressMode == SamplerAddressMode::Repeat;
        const bool repeatT = t.sampler->tAddressMode == SamplerAddressMode::Repeat;
        const bool bgraTexels = t.texture->pixelFormat() == PixelFormat::BGRA8Unorm;
        const bool depthTest = target.depth && dc.depthCompare != CompareFunction::Always;
        const bool depthWrite = target.depth && dc.depthWrite;
        const bool blend = dc.blend;
        const bool uniform = t.uniform;
        // The target's fields are read once: the pixels' stores could
        // otherwise change them as far as the compiler knows.
        std::uint8_t* const color = target.color;
        const std::size_t colorStride = target.colorStride;
        float* const depth = target.depth;
        const std::size_t depthStride = target.depthStride;
        // A tint the same in every lane: the draw's, or flat varyings.
        const bool fixedTint = !t.tintFromVaryings || (affine && ((p.flatVaryings >> t.tint) & 0xF) == 0xF);
        Half tint[4], texel[4], colour[4];
        for (int c = 0; c < 4; ++c) {
            tint[c] = Half{} + (t.tintFromVaryings ? p.var[(t.tint + static_cast<unsigned>(c)) * 3] * flatW : t.tintValue[c]);
            texel[c] = Half{} + t.uniformRGBA[c];
            colour[c] = tint[c] * texel[c];
        }
        const bool fixedColour = fixedTint && uniform;
        // The varyings the lanes need (the texture's coordinates unless its
        // texel is the same everywhere, the tint's four channels unless it
        // is): each plane's terms as the quads add them, the constant, x,
        // y and the pixel's column and row in its quad. Groups start rx0
        // plus a multiple of eight, so a lane's column in its quad is the
        // same in every group.
        struct PlaneLanes {
            Half at, dx, kx, rowY, rowKy;
            float dy;
        };
        PlaneLanes planes[6];
        const unsigned slots[6] = {t.u, t.v, t.tint, t.tint + 1, t.tint + 2, t.tint + 3};
        const unsigned firstSlot = uniform ? 2 : 0, endSlot = fixedTint ? 2 : 6;
        const HalfInt startXs = kLane + rx0;
        const Half kx = __builtin_convertvector(startXs & 1, Half);
        const Half startEvenX = __builtin_convertvector(startXs & ~1, Half);
        for (unsigned s = firstSlot; s < endSlot; ++s) {
            const float* pl = p.var + slots[s] * 3;
            planes[s].at = Half{} + pl[0];
            planes[s].dx = Half{} + pl[1];
            planes[s].kx = pl[1] * kx;
            planes[s].dy = pl[2];
        }
        // A varying at the lanes: its plane, times w (flat without
        // perspective, else 1/w per lane as the quads have it).
        auto varying = [&](unsigned s, Half fxq, Half w) __attribute__((target("avx2"), always_inline)) -> Half {
            const PlaneLanes& pl = planes[s];
            const Half value = (((pl.at + pl.dx * fxq) + pl.rowY) + pl.kx) + pl.rowKy;
            return unitW ? value : value * w;
        };
        // Each edge at the lanes, stepped by whole pixels: the same integers
        // as evaluating it at every pixel; a lane is outside where any is
        // negative.
        HalfInt laneSteps[3], groupSteps[3];
        for (int i = 0; i < 3; ++i) {
            laneSteps[i] = a[i] * kLane;
            groupSteps[i] = HalfInt{} + 8 * a[i];
        }
        std::uint64_t rasterized = 0, shaded = 0;
        for (int y = ry0; y <= ry1; ++y) {
            const int dy = y - qy0;
            const float fyq = static_cast<float>(y & ~1) - p.refY;
            const float ky = static_cast<float>(y & 1);
            for (unsigned s = firstSlot; s < endSlot; ++s) {
                planes[s].rowY = Half{} + planes[s].dy * fyq;
                planes[s].rowKy = Half{} + planes[s].dy * ky;
            }
            auto* row = reinterpret_cast<std::uint32_t*>(color + std::size_t(y) * colorStride);
            float* depthRow = depth ? depth + std::size_t(y) * depthStride : nullptr;
            HalfInt edges[3];
            for (int i = 0; i < 3; ++i)
                edges[i] = laneSteps[i] + (e[i] + b[i] * dy + a[i] * (rx0 - qx0));
            Half evenX = startEvenX;
            bool inSpan = false;
            // The group of n lanes from x; false once the row's span has
            // ended.
            auto group = [&](int x, int n) __attribute__((target("avx2"), always_inline)) -> bool {
                HalfInt outside = edges[0] | edges[1] | edges[2];
                if (n < 8)
                    outside |= kLane >= n;
                for (int i = 0; i < 3; ++i)
                    edges[i] += groupSteps[i];
                const Half fxq = evenX - p.refX;
                evenX += 8.0f;
                const unsigned mask = ~static_cast<unsigned>(_mm256_movemask_ps((__m256)outside)) & 0xFF;
                if (!mask)
                    return !inSpan;
                inSpan = true;
                const bool spanEnds = !(mask >> (n - 1));
                const unsigned covered = static_cast<unsigned>(__builtin_popcount(mask));
                rasterized += covered;
                unsigned passedCount = covered;
                if (depthTest || depthWrite) {
                    // The quads' depth: plane, clamp, test, write.
                    Half z = (p.z[0] + p.z[1] * fxq + p.z[2] * fyq) + p.z[1] * kx + p.z[2] * ky;
                    z = avx2::halfMin(avx2::halfMax(z, Half{} + dc.zMin), Half{} + dc.zMax);
                    Half stored;
                    if (n == 8)
                        std::memcpy(&stored, depthRow + x, sizeof stored);
                    else {
                        stored = Half{};
                        std::memcpy(&stored, depthRow + x, std::size_t(n) * 4);
                    }
                    HalfInt passed = ~(outside >> 31);
                    if (depthTest)
                        passed &= avx2::halfDepthPass(dc.depthCompare, z, stored);
                    if (depthWrite) {
                        const Half written = passed ? z : stored;
                        std::memcpy(depthRow + x, &written, std::size_t(n) * 4);
                    }
                    outside = ~passed;
                    const unsigned passedMask = static_cast<unsigned>(_mm256_movemask_ps((__m256)passed));
                    if (!passedMask)
                        return !spanEnds;
                    passedCount = static_cast<unsigned>(__builtin_popcount(passedMask));
                }
                shaded += passedCount;
                Half src[4];
                if (fixedColour) {
                    src[0] = colour[r], src[1] = colour[1], src[2] = colour[bc], src[3] = colour[3];
                } else {
                    Half w = Half{} + flatW;
                    if (!affine) {
                        Half iw = (p.iw[0] + p.iw[1] * fxq + p.iw[2] * fyq) + p.iw[1] * kx + p.iw[2] * ky;
                        iw = avx2::halfMax(iw, kHalfTiny);
                        w = 1.0f / iw;
                    }
                    Half sampled[4];
                    if (uniform) {
                        for (int c = 0; c < 4; ++c)
                            sampled[c] = texel[c];
                    } else {
                        const Half u = varying(0, fxq, w), v = varying(1, fxq, w);
                        __m256i rb, ag;
                        bilinear8<true>(base, (__m256)u, (__m256)v, geometry, repeatS, repeatT, rb, ag);
                        // The sampler's conversion to 0..1.
                        __m256 channels[4];
                        texelChannels8(rb, ag, bgraTexels, channels);
                        for (int c = 0; c < 4; ++c)
                            sampled[c] = (Half)channels[c];
                    }
                    Half product[4];
                    for (int c = 0; c < 4; ++c)
                        product[c] = (fixedTint ? tint[c] : varying(2 + static_cast<unsigned>(c), fxq, w)) * sampled[c];
                    src[0] = product[r], src[1] = product[1], src[2] = product[bc], src[3] = product[3];
                }
                std::uint32_t* at = row + x;
                HalfInt old;
                if (n == 8) {
                    std::memcpy(&old, at, sizeof old);
                } else {
                    old = HalfInt{};
                    std::memcpy(&old, at, std::size_t(n) * 4);
                }
                HalfInt pixels;
                if (!blend) {
                    pixels = avx2::toUnorm8(src[0]) | (avx2::toUnorm8(src[1]) << 8) | (avx2::toUnorm8(src[2]) << 16) |
                             (avx2::toUnorm8(src[3]) << 24);
                } else {
                    pixels = avx2::blendedHalf(dc, src, old);
                }
                // The old pixel where the lane is outside (its sign bit set).
                pixels = (HalfInt)_mm256_blendv_ps((__m256)pixels, (__m256)old, (__m256)outside);
                if (n == 8)
                    std::memcpy(at, &pixels, sizeof pixels);
                else
                    std::memcpy(at, &pixels, std::size_t(n) * 4);
                return !spanEnds;
            };
            int x = rx0;
            bool more = true;
            for (; more && x + 7 <= rx1; x += 8)
                more = group(x, 8);
            if (more && x <= rx1)
                group(x, rx1 - x + 1);
        }
        stats.rasterizedFragments += rasterized;
        stats.shadedFragments += shaded;
    }

    MTL_INLINE void triangle(const Prim& p, int rx0, int ry0, int rx1, int ry1)
    {
        if (p.dc->tinted.on) {
            tintedRows(p, rx0, ry0, rx1, ry1);
            return;
        }
        const int qx0 = rx0 & ~1, qy0 = ry0 & ~1;
        int e[3], a[3], b[3];
        if (!wholePixelEdges(p, qx0, qy0, rx1, ry1, e, a, b))
            return;
        __m128i row[3], stepX[3], stepY[3];
        for (int i = 0; i < 3; ++i) {
            row[i] = _mm_setr_epi32(e[i], e[i] + a[i], e[i] + b[i], e[i] + a[i] + b[i]);
            stepX[i] = _mm_set1_epi32(2 * a[i]);
            stepY[i] = _mm_set1_epi32(2 * b[i]);
        }
        const DrawContext& dc = *p.dc;
        if (target.color && target.depth && dc.depthCompare == CompareFunction::LessEqual && dc.depthWrite) {
            colourQuads<true>(p, qx0, qy0, rx0, ry0, rx1, ry1, row, stepX, stepY);
            return;
        }
        if (target.color && (!target.depth || (dc.depthCompare == CompareFunction::Always && !dc.depthWrite))) {
            colourQuads<false>(p, qx0, qy0, rx0, ry0, rx1, ry1, row, stepX, stepY);
            return;
        }
        walkQuads(
            qx0, qy0, rx0, ry0, rx1, ry1, row, stepX, stepY,
            [&](int qy) __attribute__((always_inline)) { return depthRows(qy); },
            [&](int qx, int qy, unsigned cover, DepthRows rows) __attribute__((always_inline)) { quad(p, qx, qy, cover, rows); });
    }

    // A triangle of a draw that may leave out empty texels: blocks of 8x8
    // pixels whose texels the blend ignores are not rasterised at all; runs
    // of the others along a row of blocks are. Each pixel still lands once,
    // so the picture is the one of drawing the whole rectangle.
    MTL_INLINE void texturedTriangle(const Prim& p, int rx0, int ry0, int rx1, int ry1)
    {
        // 8x8 pixels where texels are small on screen, larger blocks where a
        // texel spans many pixels (the same texels, fewer looks).
        const int kBlock = p.affine ? blockForTexels(p) : 8;
        // The whole rectangle, then each row of blocks, asked first: where
        // they read no texel the blend keeps, or only blocks of the summary
        // that each hold one, the blocks inside need not be asked one by one.
        const TexelsShown whole = texelsShown(p, rx0, ry0, rx1, ry1);
        if (whole == TexelsShown::kNone)
            return;
        if (whole == TexelsShown::kAll || ((rx1 - rx0) < kBlock && (ry1 - ry0) < kBlock)) {
            triangle(p, rx0, ry0, rx1, ry1);
            return;
        }
        for (int by = ry0 & ~(kBlock - 1); by <= ry1; by += kBlock) {
            const int y0 = std::max(by, ry0), y1 = std::min(by + kBlock - 1, ry1);
            const TexelsShown band = texelsShown(p, rx0, y0, rx1, y1);
            if (band == TexelsShown::kNone)
                continue;
            if (band == TexelsShown::kAll) {
                triangle(p, rx0, y0, rx1, y1);
                continue;
            }
            int runX0 = -1, runX1 = -1;
            for (int bx = rx0 & ~(kBlock - 1); bx <= rx1; bx += kBlock) {
                const int x0 = std::max(bx, rx0), x1 = std::min(bx + kBlock - 1, rx1);
                if (texelsShow(p, x0, y0, x1, y1)) {
                    if (runX0 < 0)
                        runX0 = x0;
                    runX1 = x1;
                } else if (runX0 >= 0) {
                    triangle(p, runX0, y0, runX1, y1);
                    runX0 = -1;
                }
            }
            if (runX0 >= 0)
                triangle(p, runX0, y0, runX1, y1);
        }
    }

    MTL_INLINE void line(const Prim& p, int rx0, int ry0, int rx1, int ry1)
    {
        // One pixel per step along the major axis: the pixel whose centre
        // row (or column) the line crosses at that step's centre.
        float ax = p.lx0, ay = p.ly0, bx = p.lx1, by = p.ly1;
        if (p.xMajor) {
            if (ax > bx) { std::swap(ax, bx); std::swap(ay, by); }
            float slope = (by - ay) / (bx - ax);
            int from = std::max(rx0, ceilToPixel(ax - 0.5f));
            int to = std::min(rx1, ceilToPixel(bx - 0.5f) - 1);
            for (int x = from; x <= to; ++x) {
                float y = ay + (static_cast<float>(x) + 0.5f - ax) * slope;
                int py = floorToPixel(y);
                if (py < ry0 || py > ry1)
                    continue;
                quad(p, x & ~1, py & ~1, 1u << ((x & 1) | ((py & 1) << 1)));
            }
        } else {
            if (ay > by) { std::swap(ax, bx); std::swap(ay, by); }
            float slope = (bx - ax) / (by - ay);
            int from = std::max(ry0, ceilToPixel(ay - 0.5f));
            int to = std::min(ry1, ceilToPixel(by - 0.5f) - 1);
            for (int y = from; y <= to; ++y) {
                float x = ax + (static_cast<float>(y) + 0.5f - ay) * slope;
                int px = floorToPixel(x);
                if (px < rx0 || px > rx1)
                    continue;
                quad(p, px & ~1, y & ~1, 1u << ((px & 1) | ((y & 1) << 1)));
            }
        }
    }
};

// How many primitives of a tile's list ahead the tile stage fetches each
// primitive, and the varying planes it points to.
constexpr std::uint32_t kPrimFetchAhead = 4;
constexpr std::uint32_t kPlaneFetchAhead = 2;

// Rasterises and shades every primitive binned to tile t, clipped to the
// tile's pixels (x0, y0)-(x1, y1). Built twice, for AVX2 and for any x86-64
// processor, and picked when first called: the batch arithmetic works on
// 16-lane vectors, which AVX2 holds in two registers instead of four. Neither
// version contracts multiplies and adds, so both give the same bytes.
MTL_CPU_CLONES Statistics rasterTile(const Target& target, const Chunk* chunks,
                                                                     std::size_t chunkCount, std::size_t t, int x0,
                                                                     int y0, int x1, int y1)
{
    TileRaster raster(target);
    for (std::size_t ci = 0; ci < chunkCount; ++ci) {
        const Chunk& c = chunks[ci];
        const std::uint32_t end = c.binStart[t + 1];
        for (std::uint32_t k = c.binStart[t]; k < end; ++k) {
            // Primitives were set up by other threads, or by this one too
            // long ago, so they are likely not in this core's cache: the
            // ones a few on are fetched meanwhile, and the varying planes of
            // one whose own fetch is done by now.
            if (k + kPrimFetchAhead < end) {
                const char* later = reinterpret_cast<const char*>(&c.prims[c.binList[k + kPrimFetchAhead]]);
                for (std::size_t line = 0; line < sizeof(Prim); line += 64)
                    __builtin_prefetch(later + line);
                __builtin_prefetch(later + sizeof(Prim) - 1);
            }
            if (k + kPlaneFetchAhead < end && c.planeBytes) {
                const char* planes = reinterpret_cast<const char*>(c.prims[c.binList[k + kPlaneFetchAhead]].var);
                // Planes need not start on a cache line: their last byte's
                // line too.
                for (std::size_t at = 0; at < c.planeBytes; at += 64)
                    __builtin_prefetch(planes + at);
                __builtin_prefetch(planes + c.planeBytes - 1);
            }
            const Prim& p = c.prims[c.binList[k]];
            const int rx0 = std::max(p.x0, x0), ry0 = std::max(p.y0, y0);
            const int rx1 = std::min(p.x1, x1), ry1 = std::min(p.y1, y1);
            if (rx0 > rx1 || ry0 > ry1)
                continue;
            raster.begin(p);
            if (p.kind == kTriangle && p.dc->empty.rule != EmptyTexels::kNone)
                raster.texturedTriangle(p, rx0, ry0, rx1, ry1);
            else if (p.kind == kTriangle)
                raster.triangle(p, rx0, ry0, rx1, ry1);
            else
                raster.line(p, rx0, ry0, rx1, ry1);
            raster.shadeFull();
        }
    }
    raster.shade();
    return raster.stats;
}

std::uint32_t primitiveCount(PrimitiveType type, std::uint32_t n)
{
    switch (type) {
    case PrimitiveType::Triangle: return n / 3;
    case PrimitiveType::TriangleStrip: return n >= 3 ? n - 2 : 0;
    case PrimitiveType::Line: return n / 2;
    case PrimitiveType::LineStrip: return n >= 2 ? n - 1 : 0;
    default: return 0;
    }
}

void plainFill(std::uint32_t* begin, std::uint32_t* end, std::uint32_t value) { std::fill(begin, end, value); }

// Fills with non-temporal stores where the row is 16-byte aligned; the
// caller fences before others may read the pixels.
void streamFill(std::uint32_t* begin, std::uint32_t* end, std::uint32_t value)
{
    while (begin < end && (reinterpret_cast<std::uintptr_t>(begin) & 15u) != 0)
        *begin++ = value;
    const __m128i v = _mm_set1_epi32(static_cast<int>(value));
    for (; end - begin >= 4; begin += 4)
        _mm_stream_si128(reinterpret_cast<__m128i*>(begin), v);
    while (begin < end)
        *begin++ = value;
}

// Copies count pixels, with non-temporal stores where the destination is
// 16-byte aligned; the caller fences before others may read them.
void streamCopy(std::uint32_t* to, const std::uint32_t* from, int count)
{
    while (count > 0 && (reinterpret_cast<std::uintptr_t>(to) & 15u) != 0) {
        *to++ = *from++;
        --count;
    }
    for (; count >= 4; count -= 4, to += 4, from += 4)
        _mm_stream_si128(reinterpret_cast<__m128i*>(to), _mm_loadu_si128(reinterpret_cast<const __m128i*>(from)));
    while (count-- > 0)
        *to++ = *from++;
}

// One tile of colour and of depth, in rows of kTileSize pixels.
struct TileMemory {
    alignas(64) std::uint32_t color[kTileSize * kTileSize];
    alignas(64) std::uint32_t depth[kTileSize * kTileSize];
};

// The calling thread's tile memory.
TileMemory& tileMemory()
{
    thread_local std::unique_ptr<TileMemory> memory;
    if (!memory)
        memory = std::make_unique<TileMemory>();
    return *memory;
}

std::uint32_t packClear(const ClearColor& c, bool bgra)
{
    auto u8 = [](double v) {
        v = v < 0.0 ? 0.0 : (v > 1.0 ? 1.0 : v);
        return static_cast<std::uint32_t>(v * 255.0 + 0.5);
    };
    std::uint32_t r = u8(c.red), g = u8(c.green), b = u8(c.blue), a = u8(c.alpha);
    if (bgra)
        std::swap(r, b);
    return r | (g << 8) | (b << 16) | (a << 24);
}

// Which empty texels the draw's blend ignores: a colour of alpha zero, or
// of all zeros, leaves the pixel exactly as it was (its factors make the
// colour's share zero and the target's share one).
EmptyTexels ignoredTexels(const DrawContext& dc)
{
    auto oneAtAlphaZero = [](BlendFactor f) { return f == BlendFactor::One || f == BlendFactor::OneMinusSourceAlpha; };
    auto oneAtZero = [&](BlendFactor f) { return oneAtAlphaZero(f) || f == BlendFactor::OneMinusSourceColor; };
    if ((dc.srcRGB == BlendFactor::SourceAlpha || dc.srcRGB == BlendFactor::Zero) && oneAtAlphaZero(dc.dstRGB) &&
        oneAtAlphaZero(dc.dstA))
        return EmptyTexels::kAlphaZero;
    if (oneAtZero(dc.dstRGB) && oneAtZero(dc.dstA))
        return EmptyTexels::kAllZero;
    return EmptyTexels::kNone;
}

// A tinted texture's draw is drawn by the rasteriser itself where it
// filters bilinearly on one level (or its texture holds one texel) and its
// varyings and tint exist.
void lookUpTintedTexel(DrawContext& dc, const Target& target)
{
    const FragmentTraits& traits = dc.pipeline->fragmentFunction->fragmentTraits();
    const bool fromVaryings = traits.tintVarying >= 0;
    if ((!fromVaryings && traits.tintBuffer < 0) || !target.color ||
        (fromVaryings && static_cast<unsigned>(traits.tintVarying) + 4 > dc.varyingCount) ||
        traits.uVarying >= dc.varyingCount || traits.vVarying >= dc.varyingCount)
        return;
    float tintValue[4] = {};
    if (!fromVaryings) {
        const BufferView bytes = dc.fragment.buffers[traits.tintBuffer];
        if (!bytes.data || bytes.length < traits.tintOffset + sizeof tintValue)
            return;
        std::memcpy(tintValue, static_cast<const std::uint8_t*>(bytes.data) + traits.tintOffset, sizeof tintValue);
    }
    const Texture* texture = dc.fragment.textures[traits.texelSlot];
    const SamplerState* sampler = dc.fragment.samplers[traits.texelSlot];
    if (!texture || !sampler || texture->pixelFormat() == PixelFormat::Depth32Float)
        return;
    const SamplerDescriptor& s = sampler->descriptor();
    if (!samplerUsesAvx2())
        return;
    TintedTexel& t = dc.tinted;
    t.uniform = dc.fragment.uniform[traits.texelSlot];
    if (!t.uniform) {
        const bool oneLevel = s.mipFilter == SamplerMipFilter::NotMipmapped || texture->mipmapLevelCount() == 1;
        if (!oneLevel || s.minFilter != SamplerMinMagFilter::Linear || s.magFilter != SamplerMinMagFilter::Linear ||
            !s.normalizedCoordinates || s.lodMinClamp > 0.0f)
            return;
        const Texture::Level level = texture->level(0);
        auto pow2 = [](UInteger v) { return (v & (v - 1)) == 0; };
        if ((s.sAddressMode == SamplerAddressMode::Repeat && !pow2(level.width)) ||
            (s.tAddressMode == SamplerAddressMode::Repeat && !pow2(level.height)))
            return;
    }
    const std::uint32_t texel = dc.fragment.uniformTexel[traits.texelSlot];
    const bool bgra = texture->pixelFormat() == PixelFormat::BGRA8Unorm;
    for (int c = 0; c < 4; ++c) {
        const int byte = c == 3 || c == 1 ? c : (bgra ? 2 - c : c);
        t.uniformRGBA[c] = static_cast<float>((texel >> (8 * byte)) & 0xFF) * (1.0f / 255.0f);
    }
    t.on = true;
    t.tintFromVaryings = fromVaryings;
    std::memcpy(t.tintValue, tintValue, sizeof tintValue);
    t.tint = fromVaryings ? static_cast<unsigned>(traits.tintVarying) : 0;
    t.u = traits.uVarying;
    t.v = traits.vVarying;
    t.texture = texture;
    t.sampler = &s;
    t.level = 0;
}

// Whether a pass must clear its depth attachment as asked: unless the
// attachment is not kept after the pass and no draw tests or writes depth,
// as then nothing ever reads the cleared values.
bool depthClearNeeded(const RenderPassDepthAttachmentDescriptor& da, const DrawContext* draws, std::size_t count)
{
    if (da.storeAction != StoreAction::DontCare)
        return true;
    for (std::size_t i = 0; i < count; ++i)
        if (draws[i].depthCompare != CompareFunction::Always || draws[i].depthWrite)
            return true;
    return false;
}

// A draw may leave out the pixels where its texture is empty when its
// fragment function promises to scale that texture's texels, its blend
// ignores such a colour, it writes no depth, and its sampler reads one level.
// The summary it reads stays in inUse for the rest of the pass.
void lookUpEmptyTexels(DrawContext& dc, const Target& target, std::vector<std::shared_ptr<TexelSummary>>& inUse)
{
    const FragmentTraits& traits = dc.pipeline->fragmentFunction->fragmentTraits();
    if (traits.texelSlot < 0 || !dc.blend || !target.color || (target.depth && dc.depthWrite) ||
        traits.uVarying >= dc.varyingCount || traits.vVarying >= dc.varyingCount)
        return;
    const Texture* texture = dc.fragment.textures[traits.texelSlot];
    const SamplerState* sampler = dc.fragment.samplers[traits.texelSlot];
    if (!texture || !sampler || texture->pixelFormat() == PixelFormat::Depth32Float)
        return;
    const SamplerDescriptor& s = sampler->descriptor();
    if (s.mipFilter != SamplerMipFilter::NotMipmapped && texture->mipmapLevelCount() > 1)
        return;
    const EmptyTexels rule = ignoredTexels(dc);
    if (rule == EmptyTexels::kNone)
        return;
    std::shared_ptr<TexelSummary> taken = texture->summary();
    TexelSummary& summary = *taken;
    summary.ensureBlocks(*texture);
    // A texture without a texel the blend ignores has nothing to leave out.
    const int lastX = static_cast<int>(texture->width()) - 1, lastY = static_cast<int>(texture->height()) - 1;
    if (rule == EmptyTexels::kAlphaZero ? summary.everyAlpha(0, 0, lastX, lastY)
                                        : summary.everyTexel(0, 0, lastX, lastY))
        return;
    TexelLookup& e = dc.empty;
    e.rule = rule;
    e.uVarying = traits.uVarying;
    e.vVarying = traits.vVarying;
    e.summary = &summary;
    inUse.push_back(std::move(taken));
    e.width = static_cast<int>(texture->width());
    e.height = static_cast<int>(texture->height());
    e.scaleU = s.normalizedCoordinates ? static_cast<float>(e.width) : 1.0f;
    e.scaleV = s.normalizedCoordinates ? static_cast<float>(e.height) : 1.0f;
    e.repeatS = s.sAddressMode == SamplerAddressMode::Repeat;
    e.repeatT = s.tAddressMode == SamplerAddressMode::Repeat;
}

} // namespace

void executeRenderPass(const RenderPass& pass, Statistics& stats)
{
    // Named through a reference so worker lambdas reach this thread's memory.
    thread_local FrameMemory executorMemory;
    FrameMemory& memory = executorMemory;
    memory.frame.reset();
    Arena& frame = memory.frame;
    ThreadPool& pool = ThreadPool::instance();

    const auto& ca = pass.descriptor.colorAttachments[0];
    const auto& da = pass.descriptor.depthAttachment;
    Target target;
    int width = 1 << 30, height = 1 << 30;
    if (ca.texture) {
        Texture::Level l = ca.texture->level(ca.level);
        target.color = l.data;
        target.colorStride = l.bytesPerRow;
        target.bgra = ca.texture->pixelFormat() == PixelFormat::BGRA8Unorm;
        width = std::min<int>(width, static_cast<int>(l.width));
        height = std::min<int>(height, static_cast<int>(l.height));
    }
    if (da.texture) {
        Texture::Level l = da.texture->level(da.level);
        target.depth = reinterpret_cast<float*>(l.data);
        target.depthStride = l.width;
        width = std::min<int>(width, static_cast<int>(l.width));
        height = std::min<int>(height, static_cast<int>(l.height));
    }
    target.width = width;
    target.height = height;
    // The pass draws into its attachments: their texels change.
    if (ca.texture)
        ca.texture->contentsChanged();
    if (da.texture)
        da.texture->contentsChanged();
    const int tilesX = (width + kTileSize - 1) >> kTileShift;
    const int tilesY = (height + kTileSize - 1) >> kTileShift;
    const int tiles = tilesX * tilesY;

    // Resolve every draw.
    const std::size_t drawCount = pass.draws.size();
    DrawContext* draws = frame.allocateArray<DrawContext>(drawCount);
    struct VertexJob {
        DrawContext* dc;
        std::uint32_t begin, end;
        const std::uint32_t* ids;
    };
    std::vector<VertexJob> vertexJobs;
    // Texel summaries the draws look empty texels up in, held until the
    // pass is drawn.
    std::vector<std::shared_ptr<TexelSummary>> summariesInUse;
    // Segments in submission order; chunks take consecutive runs of them.
    std::vector<Segment> segments;
    std::vector<std::uint32_t> chunkFirstSegment;
    std::uint32_t openChunkPrimitives = kPrimitiveChunk;
    for (std::size_t i = 0; i < drawCount; ++i) {
        const Draw& d = pass.draws[i];
        DrawContext* dc = new (&draws[i]) DrawContext();
        dc->draw = &d;
        dc->state = d.state;
        dc->pipeline = &d.state->pipeline->descriptor();
        dc->vertexFunction = dc->pipeline->vertexFunction->vertexFunction();
        dc->fragmentFunction = dc->pipeline->fragmentFunction->fragmentFunction();
        dc->varyingCount = dc->pipeline->vertexFunction->varyingCount();
        for (unsigned b = 0; b < kMaxBufferBindings; ++b) {
            dc->vertexBuffers[b] = d.state->vertex[b].resolve();
            dc->fragment.buffers[b] = d.state->fragment[b].resolve();
        }
        for (unsigned t = 0; t < kMaxTextureSlots; ++t) {
            const Texture* texture = d.state->textures[t];
            dc->fragment.textures[t] = texture;
            dc->fragment.samplers[t] = d.state->samplers[t];
            if (texture && texture->pixelFormat() != PixelFormat::Depth32Float) {
                const std::shared_ptr<TexelSummary> summary = texture->summary();
                dc->fragment.uniform[t] = summary->uniform();
                dc->fragment.uniformTexel[t] = summary->uniformTexel();
            }
        }
        Viewport vp = d.state->viewportSet ? d.state->viewport
                                           : Viewport{0, 0, double(width), double(height), 0.0, 1.0};
        dc->vpX = static_cast<float>(vp.originX);
        dc->vpY = static_cast<float>(vp.originY);
        dc->vpHalfW = static_cast<float>(vp.width * 0.5);
        dc->vpHalfH = static_cast<float>(vp.height * 0.5);
        dc->zNear = static_cast<float>(vp.znear);
        dc->zScale = static_cast<float>(vp.zfar - vp.znear);
        dc->zMin = static_cast<float>(std::min(vp.znear, vp.zfar));
        dc->zMax = static_cast<float>(std::max(vp.znear, vp.zfar));
        // Guard band: clip only where window coordinates would leave +-8192.
        dc->guardX = std::max(1.0f, 8192.0f / std::max(1.0f, std::fabs(dc->vpHalfW) * 2.0f + std::fabs(dc->vpX)));
        dc->guardY = std::max(1.0f, 8192.0f / std::max(1.0f, std::fabs(dc->vpHalfH) * 2.0f + std::fabs(dc->vpY)));
        long sx0 = 0, sy0 = 0, sx1 = width - 1, sy1 = height - 1;
        if (d.state->scissorSet) {
            const ScissorRect& s = d.state->scissor;
            sx0 = static_cast<long>(std::min<UInteger>(s.x, 1u << 30));
            sy0 = static_cast<long>(std::min<UInteger>(s.y, 1u << 30));
            sx1 = std::min<long>(sx1, sx0 + static_cast<long>(std::min<UInteger>(s.width, 1u << 30)) - 1);
            sy1 = std::min<long>(sy1, sy0 + static_cast<long>(std::min<UInteger>(s.height, 1u << 30)) - 1);
        }
        dc->scissorX0 = static_cast<int>(sx0);
        dc->scissorY0 = static_cast<int>(sy0);
        dc->scissorX1 = static_cast<int>(sx1);
        dc->scissorY1 = static_cast<int>(sy1);
        if (d.state->depthStencil) {
            dc->depthCompare = d.state->depthStencil->descriptor().depthCompareFunction;
            dc->depthWrite = d.state->depthStencil->descriptor().depthWriteEnabled;
        }
        const auto& cad = dc->pipeline->colorAttachments[0];
        dc->blend = cad.blendingEnabled;
        dc->srcRGB = cad.sourceRGBBlendFactor;
        dc->dstRGB = cad.destinationRGBBlendFactor;
        dc->srcA = cad.sourceAlphaBlendFactor;
        dc->dstA = cad.destinationAlphaBlendFactor;
        if (dc->srcRGB == BlendFactor::SourceAlpha && dc->srcA == BlendFactor::SourceAlpha &&
            dc->dstRGB == BlendFactor::OneMinusSourceAlpha && dc->dstA == BlendFactor::OneMinusSourceAlpha)
            dc->blendMode = BlendMode::kAlpha;
        else if (dc->srcRGB == BlendFactor::One && dc->srcA == BlendFactor::One && dc->dstRGB == BlendFactor::One &&
                 dc->dstA == BlendFactor::One)
            dc->blendMode = BlendMode::kAdd;
        dc->cull = d.state->cullMode;
        dc->ccwFront = d.state->winding == Winding::CounterClockwise;
        dc->vertexStride = 4 + dc->varyingCount + 5;
        lookUpEmptyTexels(*dc, target, summariesInUse);
        lookUpTintedTexel(*dc, target);

        // Which vertices to shade.
        std::uint32_t count = d.count;
        if (d.indexed) {
            UInteger size = d.indexType == IndexType::UInt16 ? 2 : 4;
            UInteger avail = d.indexOffset < d.indexBuffer->length() ? (d.indexBuffer->length() - d.indexOffset) / size : 0;
            if (avail < count) {
                reportValidationError("draw reads past the end of its index buffer; the excess is ignored");
                count = static_cast<std::uint32_t>(avail);
            }
            const std::uint8_t* base = static_cast<const std::uint8_t*>(d.indexBuffer->contents()) + d.indexOffset;
            std::uint32_t* ids = frame.allocateArray<std::uint32_t>(count);
            // Separate plain loops, which the compiler turns into vector code.
            if (size == 4) {
                std::memcpy(ids, base, std::size_t(count) * 4);
            } else {
                for (std::uint32_t k = 0; k < count; ++k) {
                    std::uint16_t s;
                    std::memcpy(&s, base + k * 2, 2);
                    ids[k] = s;
                }
            }
            std::uint32_t lo = ~0u, hi = 0;
            for (std::uint32_t k = 0; k < count; ++k) {
                lo = std::min(lo, ids[k]);
                hi = std::max(hi, ids[k]);
            }
            if (count == 0)
                continue;
            std::uint64_t range = std::uint64_t(hi) - lo + 1;
            if (range <= std::uint64_t(count) * 2 + 64) {
                // Shade the index range once and map positions to it.
                dc->vertexBase = lo;
                dc->vertexCount = static_cast<std::uint32_t>(range);
                for (std::uint32_t k = 0; k < count; ++k)
                    ids[k] -= lo;
                dc->indexMap = ids;
            } else {
                // Sparse indices: shade per position instead of the range.
                dc->perPosition = true;
                dc->vertexCount = count;
                dc->vertices = frame.allocateArray<float>(std::size_t(count) * dc->vertexStride);
                for (std::uint32_t b = 0; b < count; b += kVertexChunk)
                    vertexJobs.push_back(VertexJob{dc, b, std::min(count, b + kVertexChunk), ids});
            }
        } else {
            dc->vertexBase = d.first;
            dc->vertexCount = count;
        }
        dc->primitiveCount = primitiveCount(d.type, count);
        if (!dc->perPosition) {
            dc->vertices = frame.allocateArray<float>(std::size_t(dc->vertexCount) * dc->vertexStride);
            for (std::uint32_t b = 0; b < dc->vertexCount; b += kVertexChunk)
                vertexJobs.push_back(VertexJob{dc, b, std::min(dc->vertexCount, b + kVertexChunk), nullptr});
        }
        for (std::uint32_t b = 0; b < dc->primitiveCount;) {
            if (openChunkPrimitives == kPrimitiveChunk) {
                chunkFirstSegment.push_back(static_cast<std::uint32_t>(segments.size()));
                openChunkPrimitives = 0;
            }
            const std::uint32_t take = std::min(dc->primitiveCount - b, kPrimitiveChunk - openChunkPrimitives);
            segments.push_back(Segment{dc, b, b + take});
            openChunkPrimitives += take;
            b += take;
        }
    }
    std::vector<Chunk> chunks(chunkFirstSegment.size());
    for (std::size_t c = 0; c < chunks.size(); ++c) {
        const std::uint32_t first = chunkFirstSegment[c];
        const std::uint32_t last =
            c + 1 < chunks.size() ? chunkFirstSegment[c + 1] : static_cast<std::uint32_t>(segments.size());
        chunks[c].segments = segments.data() + first;
        chunks[c].segmentCount = last - first;
        for (std::uint32_t k = first; k < last; ++k)
            chunks[c].primitiveTotal += segments[k].end - segments[k].begin;
    }

    pool.parallelFor(vertexJobs.size(), [&](std::size_t j, unsigned) {
        const VertexJob& job = vertexJobs[j];
        shadeVertices(*job.dc, job.begin, job.end, job.ids);
    });
    for (std::size_t c = 0; c < chunks.size(); ++c)
        memory.chunkArena(c).reset();
    pool.parallelFor(chunks.size(), [&](std::size_t c, unsigned) {
        setupChunk(chunks[c], *memory.chunkArenas[c], tilesX, tilesY);
    });

    const bool clearColor = target.color && ca.loadAction == LoadAction::Clear;
    const bool clearDepth =
        target.depth && da.loadAction == LoadAction::Clear && depthClearNeeded(da, draws, drawCount);
    const std::uint32_t clearPixel = target.color ? packClear(ca.clearColor, target.bgra) : 0;
    const float clearDepthValue = static_cast<float>(std::min(std::max(da.clearDepth, 0.0), 1.0));
    std::vector<Statistics> tileStats(tiles);
    std::uint32_t clearDepthBits;
    std::memcpy(&clearDepthBits, &clearDepthValue, sizeof clearDepthBits);
    // The busiest tiles go first, so no worker picks up a long tile after
    // the others ran out of work; empty tiles fill the gaps at the end.
    std::vector<std::uint32_t> tileLoad(tiles, 0);
    for (const Chunk& c : chunks)
        for (int t = 0; t < tiles; ++t)
            tileLoad[t] += c.binStart[t + 1] - c.binStart[t];
    std::vector<std::uint32_t> tileOrder(tiles);
    for (int t = 0; t < tiles; ++t)
        tileOrder[t] = static_cast<std::uint32_t>(t);
    std::stable_sort(tileOrder.begin(), tileOrder.end(),
                     [&](std::uint32_t a, std::uint32_t b) { return tileLoad[a] > tileLoad[b]; });
    pool.parallelFor(tiles, [&](std::size_t order, unsigned) {
        const std::size_t t = tileOrder[order];
        const int tx = static_cast<int>(t) % tilesX, ty = static_cast<int>(t) / tilesX;
        const int x0 = tx << kTileShift, y0 = ty << kTileShift;
        const int x1 = std::min(x0 + kTileSize, width) - 1, y1 = std::min(y0 + kTileSize, height) - 1;
        if (tileLoad[t] == 0) {
            // A tile nothing is drawn on is only cleared, with stores that
            // skip the cache: nothing reads those pixels again in this pass.
            for (int y = y0; y <= y1; ++y) {
                if (clearColor) {
                    auto* row = reinterpret_cast<std::uint32_t*>(target.color + std::size_t(y) * target.colorStride);
                    streamFill(row + x0, row + x1 + 1, clearPixel);
                }
                if (clearDepth) {
                    auto* row = reinterpret_cast<std::uint32_t*>(target.depth + std::size_t(y) * target.depthStride);
                    streamFill(row + x0, row + x1 + 1, clearDepthBits);
                }
            }
            _mm_sfence();
            tileStats[t] = Statistics{};
            return;
        }
        // A cleared attachment is drawn in this thread's tile memory, which
        // stays in the cache from tile to tile, and copied out once the tile
        // is done with stores that skip the cache: its pixels in the
        // attachment are never read. Pixel (x, y) keeps its address
        // arithmetic, from a base moved back by the tile's origin.
        TileMemory& local = tileMemory();
        Target drawn = target;
        const std::size_t localRow = kTileSize * sizeof(std::uint32_t);
        const std::uintptr_t originBytes = std::size_t(y0) * localRow + std::size_t(x0) * sizeof(std::uint32_t);
        if (clearColor) {
            drawn.color = reinterpret_cast<std::uint8_t*>(reinterpret_cast<std::uintptr_t>(local.color) - originBytes);
            drawn.colorStride = localRow;
        }
        if (clearDepth) {
            drawn.depth = reinterpret_cast<float*>(reinterpret_cast<std::uintptr_t>(local.depth) - originBytes);
            drawn.depthStride = kTileSize;
        }
        const int tileWidth = x1 - x0 + 1;
        for (int y = 0; y <= y1 - y0; ++y) {
            if (clearColor)
                plainFill(local.color + y * kTileSize, local.color + y * kTileSize + tileWidth, clearPixel);
            if (clearDepth)
                plainFill(local.depth + y * kTileSize, local.depth + y * kTileSize + tileWidth, clearDepthBits);
        }
        tileStats[t] = rasterTile(drawn, chunks.data(), chunks.size(), t, x0, y0, x1, y1);
        for (int y = y0; y <= y1; ++y) {
            if (clearColor) {
                auto* row = reinterpret_cast<std::uint32_t*>(target.color + std::size_t(y) * target.colorStride);
                streamCopy(row + x0, local.color + (y - y0) * kTileSize, tileWidth);
            }
            if (clearDepth) {
                auto* row = reinterpret_cast<std::uint32_t*>(target.depth + std::size_t(y) * target.depthStride);
                streamCopy(row + x0, local.depth + (y - y0) * kTileSize, tileWidth);
            }
        }
        _mm_sfence();
    });
    for (const Statistics& s : tileStats)
        stats += s;
    for (const Chunk& c : chunks)
        stats.primitives += c.setupCount;
}

} // namespace MTL::detail

#include "Sampler.h"

#include "Bilinear8.h"

#include "Executor.h"
#include "Quad.h"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <immintrin.h>

namespace MTL {

BufferView FragmentInput::buffer(unsigned index) const
{
    return bindings && index < kMaxBufferBindings ? bindings->buffers[index] : BufferView{};
}

namespace {

// What a slot of bindings holds (null for an empty or unknown slot), for
// FragmentInput's accessors and its sampling alike.
template <typename T>
inline const T* bound(const detail::FragmentBindings* bindings, const T* const (detail::FragmentBindings::*slots)[kMaxTextureSlots],
                      unsigned slot)
{
    return bindings && slot < kMaxTextureSlots ? (bindings->*slots)[slot] : nullptr;
}

} // namespace

const Texture* FragmentInput::texture(unsigned slot) const
{
    return bound(bindings, &detail::FragmentBindings::textures, slot);
}

const SamplerState* FragmentInput::sampler(unsigned slot) const
{
    return bound(bindings, &detail::FragmentBindings::samplers, slot);
}

namespace detail {

namespace {

// Everything sampleLanes calls is folded into each of its builds.
#define MTL_INLINE __attribute__((always_inline)) inline

MTL_INLINE QuadInt floorToInt(QuadFloat x)
{
    x = quad::clamp(x, -kCoordLimit, kCoordLimit);
    QuadInt i = __builtin_convertvector(x, QuadInt);
    QuadFloat back = __builtin_convertvector(i, QuadFloat);
    return i + (QuadInt)(back > x); // -1 where truncation went up
}

MTL_INLINE QuadInt wrap(QuadInt i, int size, SamplerAddressMode mode)
{
    if (mode == SamplerAddressMode::Repeat) {
        if ((size & (size - 1)) == 0)
            return i & (size - 1);
        QuadInt r;
        for (int l = 0; l < 4; ++l) {
            int m = i[l] % size;
            r[l] = m < 0 ? m + size : m;
        }
        return r;
    }
    QuadInt lo = {0, 0, 0, 0};
    QuadInt hi = {size - 1, size - 1, size - 1, size - 1};
    i = i < lo ? lo : i;
    return i > hi ? hi : i;
}

// Texels are filtered in 16-bit fixed point, two channels per 32-bit lane
// (red and blue in rb, green and alpha in ag), with 8-bit filter weights as
// texture units use: integer arithmetic, so results never depend on the
// machine or thread.
struct Texels {
    __m128i rb; // per lane: red in the low 16 bits, blue in the high
    __m128i ag; // green low, alpha high
};

MTL_INLINE std::uint32_t load32(const std::uint8_t* p)
{
    std::uint32_t bits;
    std::memcpy(&bits, p, 4);
    return bits;
}

MTL_INLINE Texels split(__m128i t)
{
    return Texels{_mm_and_si128(t, _mm_set1_epi32(0x00FF00FF)), _mm_srli_epi16(t, 8)};
}

// (a (256 - w) + b w + 128) / 256 per 16-bit channel, w in 0..256.
MTL_INLINE __m128i lerp16(__m128i a, __m128i b, __m128i w)
{
    const __m128i c256 = _mm_set1_epi16(256);
    __m128i sum = _mm_add_epi16(_mm_mullo_epi16(a, _mm_sub_epi16(c256, w)), _mm_mullo_epi16(b, w));
    return _mm_srli_epi16(_mm_add_epi16(sum, _mm_set1_epi16(128)), 8);
}

MTL_INLINE Texels lerp(const Texels& a, const Texels& b, __m128i w)
{
    return Texels{lerp16(a.rb, b.rb, w), lerp16(a.ag, b.ag, w)};
}

// texelSpace8 for four lanes.
MTL_INLINE QuadFloat texelSpace(QuadFloat c, bool repeat)
{
    if (!repeat)
        return quad::clamp(c, -1.0f, 2.0f);
    c = quad::clamp(c, -kCoordLimit, kCoordLimit);
    return c - __builtin_convertvector(__builtin_convertvector(c, QuadInt), QuadFloat);
}

// The first texel of each lane's pair along one axis (before wrapping) and
// the second one's 8-bit weight in both 16-bit halves: footprintAt8's
// integers. c from texelSpace; scale is the level's size times 512.
MTL_INLINE void footprint(QuadFloat c, float scale, QuadInt& first, __m128i& weight)
{
    const QuadInt sub = floorToInt(c * scale) - 255;
    first = sub >> 9;
    const QuadInt w = (sub >> 1) & 255;
    weight = (__m128i)(w | (w << 16));
}

// Lane-wise 32-bit product (SSE2 has no pmulld). Byte offsets of texels fit
// 32 bits: textures are at most 16384 x 16384 x 4 bytes.
MTL_INLINE __m128i mul32(__m128i a, int b)
{
    const __m128i bb = _mm_set1_epi32(b);
    __m128i even = _mm_mul_epu32(a, bb);
    __m128i odd = _mm_mul_epu32(_mm_srli_epi64(a, 32), bb);
    return _mm_unpacklo_epi32(_mm_shuffle_epi32(even, _MM_SHUFFLE(0, 0, 2, 0)),
                              _mm_shuffle_epi32(odd, _MM_SHUFFLE(0, 0, 2, 0)));
}

MTL_INLINE __m128i byteOffsets(QuadInt x, QuadInt y, int stride)
{
    return _mm_add_epi32(mul32((__m128i)y, stride), _mm_slli_epi32((__m128i)x, 2));
}

MTL_INLINE __m128i gather(const std::uint8_t* data, __m128i offsets)
{
    alignas(16) std::int32_t o[4];
    _mm_store_si128(reinterpret_cast<__m128i*>(o), offsets);
    return _mm_setr_epi32(static_cast<int>(load32(data + o[0])), static_cast<int>(load32(data + o[1])),
                          static_cast<int>(load32(data + o[2])), static_cast<int>(load32(data + o[3])));
}

// Left and right texels of a row for four lanes whose right neighbour is the
// next texel in memory: one 8-byte load per lane.
MTL_INLINE void gatherPairs(const std::uint8_t* data, __m128i offsets, __m128i& left, __m128i& right)
{
    alignas(16) std::int32_t o[4];
    _mm_store_si128(reinterpret_cast<__m128i*>(o), offsets);
    auto pair = [&](int l) { return _mm_loadl_epi64(reinterpret_cast<const __m128i*>(data + o[l])); };
    __m128 lo = _mm_castsi128_ps(_mm_unpacklo_epi64(pair(0), pair(1)));
    __m128 hi = _mm_castsi128_ps(_mm_unpacklo_epi64(pair(2), pair(3)));
    left = _mm_castps_si128(_mm_shuffle_ps(lo, hi, _MM_SHUFFLE(2, 0, 2, 0)));
    right = _mm_castps_si128(_mm_shuffle_ps(lo, hi, _MM_SHUFFLE(3, 1, 3, 1)));
}

// One level, filtered, for the four lanes.
MTL_INLINE Texels sampleLevel(const Texture::Level& level, const SamplerDescriptor& s, SamplerMinMagFilter filter, QuadFloat u,
                   QuadFloat v)
{
    const int w = static_cast<int>(level.width);
    const int h = static_cast<int>(level.height);
    const std::uint8_t* data = level.data;
    const int stride = static_cast<int>(level.bytesPerRow);
    QuadFloat fw = quad::splat(static_cast<float>(w));
    QuadFloat fh = quad::splat(static_cast<float>(h));
    if (filter == SamplerMinMagFilter::Nearest) {
        QuadInt x = wrap(floorToInt(u * fw), w, s.sAddressMode);
        QuadInt y = wrap(floorToInt(v * fh), h, s.tAddressMode);
        return split(gather(data, byteOffsets(x, y, stride)));
    }
    QuadInt x0, y0;
    __m128i wx, wy;
    footprint(texelSpace(u, s.sAddressMode == SamplerAddressMode::Repeat), 512.0f * static_cast<float>(w), x0, wx);
    footprint(texelSpace(v, s.tAddressMode == SamplerAddressMode::Repeat), 512.0f * static_cast<float>(h), y0, wy);
    QuadInt x1 = wrap(x0 + 1, w, s.sAddressMode);
    QuadInt y1 = wrap(y0 + 1, h, s.tAddressMode);
    x0 = wrap(x0, w, s.sAddressMode);
    y0 = wrap(y0, h, s.tAddressMode);
    __m128i t00, t10, t01, t11;
    __m128i row0, row1;
    if ((stride & (stride - 1)) == 0) {
        // Power-of-two rows (the usual case): a shift instead of a multiply.
        const __m128i shift = _mm_cvtsi32_si128(__builtin_ctz(static_cast<unsigned>(stride)));
        row0 = _mm_sll_epi32((__m128i)y0, shift);
        row1 = _mm_sll_epi32((__m128i)y1, shift);
    } else {
        row0 = mul32((__m128i)y0, stride);
        row1 = mul32((__m128i)y1, stride);
    }
    __m128i left = _mm_slli_epi32((__m128i)x0, 2);
    if (_mm_movemask_ps(_mm_castsi128_ps((__m128i)(x1 == x0 + 1))) == 0xF) {
        gatherPairs(data, _mm_add_epi32(row0, left), t00, t10);
        gatherPairs(data, _mm_add_epi32(row1, left), t01, t11);
    } else {
        __m128i right = _mm_slli_epi32((__m128i)x1, 2);
        t00 = gather(data, _mm_add_epi32(row0, left));
        t10 = gather(data, _mm_add_epi32(row0, right));
        t01 = gather(data, _mm_add_epi32(row1, left));
        t11 = gather(data, _mm_add_epi32(row1, right));
    }
    Texels top = lerp(split(t00), split(t10), wx);
    Texels bottom = lerp(split(t01), split(t11), wx);
    return lerp(top, bottom, wy);
}


// Filtered texels of quads 2 pair and 2 pair + 1 into their lanes of rgba,
// of those of the two that bits names (1 the first, 2 the second); the
// other quad's lanes read 0 (as empty quads do). Always whole 256-bit
// stores: the fragment function reads the channels that wide, and a load
// that spans two narrower stores waits until they reach the cache.
// The channels of texels of format bgra in the order their bytes are
// stored: where filtered red, green, blue and alpha (in that byte order) go.
struct ChannelsOut {
    LaneFloat* channel[4];
    ChannelsOut(bool bgra, LaneFloat rgba[4]) : channel{rgba + (bgra ? 2 : 0), rgba + 1, rgba + (bgra ? 0 : 2), rgba + 3} {}
};

MTL_AVX2 void storeChannels(__m256i rb, __m256i ag, const ChannelsOut& out, unsigned bits, unsigned pair)
{
    __m256 channel[4];
    texelChannels8(rb, ag, false, channel);
    const __m256 keep = _mm256_castsi256_ps(
        _mm256_set_m128i(_mm_set1_epi32(bits & 2 ? -1 : 0), _mm_set1_epi32(bits & 1 ? -1 : 0)));
    for (int c = 0; c < 4; ++c) {
        float* to = reinterpret_cast<float*>(out.channel[c]) + 8 * pair;
        _mm256_storeu_ps(to, bits == 3 ? channel[c] : _mm256_and_ps(channel[c], keep));
    }
}

MTL_AVX2 void storeChannels(__m256i rb, __m256i ag, bool bgra, unsigned bits, unsigned pair, LaneFloat rgba[4])
{
    storeChannels(rb, ag, ChannelsOut(bgra, rgba), bits, pair);
}

// Lanes of a pair of quads without a quad to filter read 0, stored as wide
// as storeChannels stores.
MTL_AVX2 void storeZeros(unsigned pair, LaneFloat rgba[4])
{
    for (int c = 0; c < 4; ++c)
        _mm256_storeu_ps(reinterpret_cast<float*>(&rgba[c]) + 8 * pair, _mm256_setzero_ps());
}

// The levels a pair of quads reads: the first quad's level la in the low
// four lanes of fine, the second's lb in the high four, and the next ones
// (the same for the last level) in coarse.
MTL_AVX2 void pairLevels(const Texture& texture, int la, int lb, Levels8& fine, Levels8& coarse)
{
    const int last = static_cast<int>(texture.mipmapLevelCount()) - 1;
    const std::uint8_t* base = texture.level(0).data;
    auto at = [&](int index) { return texture.level(static_cast<UInteger>(index)); };
    auto next = [&](int index) { return at(std::min(index + 1, last)); };
    if (la == lb) {
        fine = levels8(base, at(la));
        coarse = levels8(base, next(la));
    } else {
        fine = levels8(base, at(la), at(lb));
        coarse = levels8(base, next(la), next(lb));
    }
}

// How a batch's texels are addressed: fixed for the usual cases, so that
// their pairs are filtered without tests, or as the sampler and levels say.
template <bool repeat, bool near = false>
struct FixedAddressing {
    static constexpr bool repeatS = repeat, repeatT = repeat;
    // Repeating coordinates so near the texture that their texel positions
    // fit 32 bits: the positions of the coordinates themselves, rather than
    // of their fractions, name the same texels (they differ by whole
    // multiples of every level's size, all powers of two) with the same
    // weights.
    static constexpr bool nearCoordinates = repeat && near;
    // Every level read has power-of-two rows.
    static constexpr bool shiftRows(const Levels8&) { return true; }
    // All lanes read the same two levels: texels are found from each
    // level's first one.
    static constexpr bool levelOffsets = false;
};

struct Addressing {
    bool repeatS, repeatT;
    static constexpr bool nearCoordinates = false;
    static bool shiftRows(const Levels8& l) { return l.shiftRows; }
    static constexpr bool levelOffsets = true;
};

// lerp16x's weights for blending in the coarser level with weight f8
// (0..256): 256 as 32767, in both 16-bit halves.
MTL_AVX2 __m256i levelWeights8(__m256i f8)
{
    const __m256i w = _mm256_min_epi32(_mm256_slli_epi32(f8, 7), _mm256_set1_epi32(32767));
    return _mm256_or_si256(w, _mm256_slli_epi32(w, 16));
}

// What a pair of quads of a batch reads: the finer levels, the coarser
// ones, whether the coarser ones' sides are half the finer ones', and where
// texels are found from: level 0's first texel, or with one level for all
// lanes, that level's (the addressing's levelOffsets).
struct PairLevels {
    const Levels8* fine;
    const Levels8* coarse;
    bool halves;
    const std::uint8_t* fineTexels;
    const std::uint8_t* coarseTexels;
};

// The two quads of a pair filtered on the levels of p.fine and, where w (the
// coarser level's weight as levelWeights8 gives it, the same in every lane
// of a quad) is not 0, blended with the levels of p.coarse. Where p.halves,
// each side of every coarse level is half that of its fine one, and the
// texel positions on it follow from those on the fine one. Each lane goes
// through exactly the operations of the 128-bit path (sampleLevel, lerp and
// the conversion in sampleQuad), so the results are bit-identical. Levels
// whose sides are not powers of two are read clamped only.
template <typename A>
MTL_AVX2 void trilinearPair(__m256 u, __m256 v, const PairLevels& p, __m256i w, const A& a, __m256i& rb, __m256i& ag)
{
    const Levels8& fine = *p.fine;
    const Levels8& coarse = *p.coarse;
    const __m256 su = a.nearCoordinates ? u : texelSpace8(u, a.repeatS);
    const __m256 sv = a.nearCoordinates ? v : texelSpace8(v, a.repeatT);
    const __m256i px = fixedPosition8(su, fine.scaleX), py = fixedPosition8(sv, fine.scaleY);
    bilinearFixed8<false>(p.fineTexels, px, py, fine, a.repeatS, a.repeatT, a.shiftRows(fine), a.levelOffsets, rb, ag);
    if (_mm256_testz_si256(w, w))
        return;
    __m256i cx, cy;
    if (p.halves) {
        cx = _mm256_srai_epi32(px, 1);
        cy = _mm256_srai_epi32(py, 1);
    } else {
        cx = fixedPosition8(su, coarse.scaleX);
        cy = fixedPosition8(sv, coarse.scaleY);
    }
    __m256i rbNext, agNext;
    bilinearFixed8<false>(p.coarseTexels, cx, cy, coarse, a.repeatS, a.repeatT, a.shiftRows(coarse), a.levelOffsets,
                          rbNext, agNext);
    rb = lerp16x(rb, rbNext, w);
    ag = lerp16x(ag, agNext, w);
}

// Whether level l + 1 of texture exists and each of its sides is half that
// of level l.
inline bool nextLevelHalves(const Texture& texture, int l)
{
    if (static_cast<UInteger>(l) + 1 >= texture.mipmapLevelCount())
        return false;
    const Texture::Level fine = texture.level(static_cast<UInteger>(l)), coarse = texture.level(static_cast<UInteger>(l) + 1);
    return coarse.width * 2 == fine.width && coarse.height * 2 == fine.height;
}

// Two 16-byte loads of the lanes of a pair of quads: fragment inputs are
// usually written one quad at a time, and a wider load would wait for those
// stores.
MTL_AVX2 __m256 pairLanes(const LaneFloat& lanes, unsigned pair)
{
    const float* p = reinterpret_cast<const float*>(&lanes) + 8 * pair;
    return _mm256_set_m128(_mm_loadu_ps(p + 4), _mm_loadu_ps(p));
}

// Trilinear filtering of the quads of a batch set in quads (one bit per
// quad), quad q between levels l0[q] and l0[q] + 1 with blend weight f8[q],
// two quads per 256-bit pass (trilinearPair), for processors with AVX2. Lanes
// of other quads read 0. False when the sampler needs the general path
// (repeat on a level whose size is not a power of two).
__attribute__((target("avx2"))) bool trilinearBatchAvx2(const Texture& texture, const SamplerDescriptor& s,
                                                        const LaneFloat& u, const LaneFloat& v, const int* l0,
                                                        const int* f8, unsigned quads, LaneFloat rgba[4])
{
    const bool repeatS = s.sAddressMode == SamplerAddressMode::Repeat;
    const bool repeatT = s.tAddressMode == SamplerAddressMode::Repeat;
    const unsigned first = static_cast<unsigned>(__builtin_ctz(quads));
    // Quads left out use the first quad's levels; their lanes read 0.
    int level[kQuadsPerBatch], weight[kQuadsPerBatch];
    for (unsigned q = 0; q < kQuadsPerBatch; ++q) {
        const unsigned from = (quads >> q) & 1 ? q : first;
        level[q] = l0[from];
        weight[q] = f8[from];
    }
    // Every level of a texture with power-of-two sides has them too.
    const bool allPow2 = powerOfTwo(texture.width()) && powerOfTwo(texture.height());
    for (unsigned q = 0; q < kQuadsPerBatch && !allPow2 && (repeatS || repeatT); ++q)
        for (int k = 0; k < 2; ++k) {
            const Texture::Level l = texture.level(static_cast<UInteger>(level[q] + k));
            if ((repeatS && !powerOfTwo(l.width)) || (repeatT && !powerOfTwo(l.height)))
                return false;
        }
    const bool bgra = texture.pixelFormat() == PixelFormat::BGRA8Unorm;
    const std::uint8_t* base = texture.level(0).data;
    for (unsigned pair = 0; pair < kQuadsPerBatch / 2; ++pair) {
        const unsigned qa = 2 * pair, qb = qa + 1;
        const unsigned bits = (quads >> qa) & 3;
        if (!bits) {
            storeZeros(pair, rgba);
            continue;
        }
        Levels8 fine, coarse;
        pairLevels(texture, level[qa], level[qb], fine, coarse);
        const bool halved = nextLevelHalves(texture, level[qa]) && nextLevelHalves(texture, level[qb]);
        __m256i rb, ag;
        trilinearPair(pairLanes(u, pair), pairLanes(v, pair), PairLevels{&fine, &coarse, halved, base, base},
                      levelWeights8(halves(std::ptrdiff_t{weight[qa]}, std::ptrdiff_t{weight[qb]})),
                      Addressing{repeatS, repeatT}, rb, ag);
        storeChannels(rb, ag, bgra, bits, pair, rgba);
    }
    return true;
}

// Bilinear (or nearest-free) filtering of one level for the quads of a
// batch set in quads, two quads per 256-bit pass, for processors with AVX2:
// bilinear8 and the conversion of sampleQuad, so the results are
// bit-identical to the 128-bit path. Lanes of other quads read 0.
// False when the sampler needs the general path (repeat on a level whose
// size is not a power of two).
__attribute__((target("avx2"))) bool bilinearBatchAvx2(const Texture& texture, const SamplerDescriptor& s,
                                                       const LaneFloat& u, const LaneFloat& v, int levelIndex,
                                                       unsigned quads, LaneFloat rgba[4])
{
    const bool repeatS = s.sAddressMode == SamplerAddressMode::Repeat;
    const bool repeatT = s.tAddressMode == SamplerAddressMode::Repeat;
    const Texture::Level level = texture.level(static_cast<UInteger>(levelIndex));
    auto pow2 = [](UInteger n) { return (n & (n - 1)) == 0; };
    if ((repeatS && !pow2(level.width)) || (repeatT && !pow2(level.height)))
        return false;
    const std::uint8_t* base = texture.level(0).data;
    const Levels8 geometry = levels8(base, level);
    const bool bgra = texture.pixelFormat() == PixelFormat::BGRA8Unorm;
    const float* pu = reinterpret_cast<const float*>(&u);
    const float* pv = reinterpret_cast<const float*>(&v);
    for (unsigned pair = 0; pair < kQuadsPerBatch / 2; ++pair) {
        const unsigned bits = (quads >> (2 * pair)) & 3;
        if (!bits) {
            storeZeros(pair, rgba);
            continue;
        }
        const __m256 u8 = _mm256_set_m128(_mm_loadu_ps(pu + 8 * pair + 4), _mm_loadu_ps(pu + 8 * pair));
        const __m256 v8 = _mm256_set_m128(_mm_loadu_ps(pv + 8 * pair + 4), _mm_loadu_ps(pv + 8 * pair));
        __m256i rb, ag;
        bilinear8<true>(base, u8, v8, geometry, repeatS, repeatT, rb, ag);
        storeChannels(rb, ag, bgra, bits, pair, rgba);
    }
    return true;
}

bool processorHasAvx2() { return (__builtin_cpu_init(), __builtin_cpu_supports("avx2") != 0); }

// MTL_NO_AVX2 (set and not "0") keeps a whole program on the 128-bit paths,
// so that its pictures can be compared with the ones the AVX2 paths draw.
bool avx2Refused()
{
    const char* no = std::getenv("MTL_NO_AVX2");
    return no && *no && std::strcmp(no, "0") != 0;
}

std::atomic<bool> g_useAvx2{processorHasAvx2() && !avx2Refused()};

} // namespace

namespace {

// log2 of each lane, within about 0.001 and exact at powers of two: plenty
// for choosing and blending mip levels (the blend weight has 8 bits),
// without a division. F: four or eight floats, I: as many ints. For
// positive x (the sign bit is not masked off the exponent).
template <typename F, typename I>
MTL_INLINE F fastLog2(F x)
{
    const I bits = (I)x;
    const I exponent = (bits >> 23) - 127;
    const F m = (F)((bits & 0x007FFFFF) | 0x3F800000); // mantissa in [1, 2)
    const F t = m - 1.0f;
    return __builtin_convertvector(exponent, F) + t * (1.42086454f + t * (-0.57725065f + t * 0.15638611f));
}

// The level of detail from the larger of a quad's squared footprints in
// texels of level 0, in every lane of F (four or eight floats; I as many
// ints).
template <typename F, typename I>
MTL_INLINE F lambdaOfRho2(F rho2)
{
    const I inRange = (rho2 > 1e-30f) & (rho2 < 1e30f);
    const F outside = rho2 >= 1e30f ? F{} + 64.0f : F{} - 128.0f;
    const F lambda = inRange ? 0.5f * fastLog2<F, I>(rho2) : outside;
    return lambda == lambda ? lambda : F{}; // NaN coordinates
}

// The same from the quad's derivatives.
template <typename F, typename I>
MTL_INLINE F lambdaOf(F dudx, F dvdx, F dudy, F dvdy)
{
    const F x = dudx * dudx + dvdx * dvdx, y = dudy * dudy + dvdy * dvdy;
    return lambdaOfRho2<F, I>(x < y ? y : x);
}

// The level of detail of each quad of a batch, one quad per lane, from the
// coarse derivatives of its lanes in texels of level 0 (bw x bh texels).
MTL_INLINE QuadFloat quadLambdas(float bw, float bh, const SamplerDescriptor& s, const LaneFloat& u, const LaneFloat& v)
{
    const float* pu = reinterpret_cast<const float*>(&u);
    const float* pv = reinterpret_cast<const float*>(&v);
    // Lanes 0, 1 and 2 of every quad: the batch as a 4x4 matrix, transposed.
    auto lanes3 = [](const float* p, QuadFloat& l0, QuadFloat& l1, QuadFloat& l2) {
        const __m128 q0 = _mm_loadu_ps(p), q1 = _mm_loadu_ps(p + 4), q2 = _mm_loadu_ps(p + 8), q3 = _mm_loadu_ps(p + 12);
        const __m128 a = _mm_unpacklo_ps(q0, q1), b = _mm_unpacklo_ps(q2, q3); // lanes 0, 1
        const __m128 c = _mm_unpackhi_ps(q0, q1), d = _mm_unpackhi_ps(q2, q3); // lanes 2, 3
        l0 = (QuadFloat)_mm_movelh_ps(a, b);
        l1 = (QuadFloat)_mm_movehl_ps(b, a);
        l2 = (QuadFloat)_mm_movelh_ps(c, d);
    };
    QuadFloat u0, u1, u2, v0, v1, v2;
    lanes3(pu, u0, u1, u2);
    lanes3(pv, v0, v1, v2);
    if (!s.normalizedCoordinates) {
        u0 = u0 / bw, u1 = u1 / bw, u2 = u2 / bw;
        v0 = v0 / bh, v1 = v1 / bh, v2 = v2 / bh;
    }
    return lambdaOf<QuadFloat, QuadInt>((u1 - u0) * bw, (v1 - v0) * bh, (u2 - u0) * bw, (v2 - v0) * bh);
}

// quadLambdas of normalised coordinates for processors with AVX2, with the
// same operations per lane: u's differences in the low half of each 256-bit
// register, v's in the high half. near: whether every u and v is nearer 0
// than nearBounds' low and high half (nearBounds8). The maximum can drop a
// NaN lane, which then counts as near; its texel position is INT_MIN, a
// whole number of every power-of-two level's widths (halved too) from the
// position 0 the fraction path gives it, so it reads the same texels with
// the same weights.
MTL_AVX2 QuadFloat quadLambdasAvx2(float bw, float bh, __m256 nearBounds, const LaneFloat& u, const LaneFloat& v,
                                   bool& near)
{
    const float* pu = reinterpret_cast<const float*>(&u);
    const float* pv = reinterpret_cast<const float*>(&v);
    const __m256 q0 = _mm256_set_m128(_mm_loadu_ps(pv), _mm_loadu_ps(pu));
    const __m256 q1 = _mm256_set_m128(_mm_loadu_ps(pv + 4), _mm_loadu_ps(pu + 4));
    const __m256 q2 = _mm256_set_m128(_mm_loadu_ps(pv + 8), _mm_loadu_ps(pu + 8));
    const __m256 q3 = _mm256_set_m128(_mm_loadu_ps(pv + 12), _mm_loadu_ps(pu + 12));
    const __m256d a = _mm256_castps_pd(_mm256_unpacklo_ps(q0, q1)), b = _mm256_castps_pd(_mm256_unpacklo_ps(q2, q3));
    const __m256d c = _mm256_castps_pd(_mm256_unpackhi_ps(q0, q1)), d = _mm256_castps_pd(_mm256_unpackhi_ps(q2, q3));
    // Lanes 0, 1 and 2 of every quad.
    const __m256 l0 = _mm256_castpd_ps(_mm256_unpacklo_pd(a, b));
    const __m256 l1 = _mm256_castpd_ps(_mm256_unpackhi_pd(a, b));
    const __m256 l2 = _mm256_castpd_ps(_mm256_unpacklo_pd(c, d));
    const __m256 size = _mm256_set_m128(_mm_set1_ps(bh), _mm_set1_ps(bw));
    const __m256 sign = _mm256_set1_ps(-0.0f);
    const __m256 farthest = _mm256_max_ps(_mm256_max_ps(_mm256_andnot_ps(sign, q0), _mm256_andnot_ps(sign, q1)),
                                          _mm256_max_ps(_mm256_andnot_ps(sign, q2), _mm256_andnot_ps(sign, q3)));
    near = _mm256_movemask_ps(_mm256_cmp_ps(farthest, nearBounds, _CMP_LT_OQ)) == 0xFF;
    const __m256 dx = _mm256_mul_ps(_mm256_sub_ps(l1, l0), size), dy = _mm256_mul_ps(_mm256_sub_ps(l2, l0), size);
    const __m256 dx2 = _mm256_mul_ps(dx, dx), dy2 = _mm256_mul_ps(dy, dy);
    const QuadFloat x = (QuadFloat)_mm_add_ps(_mm256_castps256_ps128(dx2), _mm256_extractf128_ps(dx2, 1));
    const QuadFloat y = (QuadFloat)_mm_add_ps(_mm256_castps256_ps128(dy2), _mm256_extractf128_ps(dy2, 1));
    return lambdaOfRho2<QuadFloat, QuadInt>(x < y ? y : x);
}

// How near 0 coordinates on a texture bw x bh texels large must be for
// their texel positions on any level, in 1/512 texels, to lie within 2^30
// of 0: 2^21 / bw for u (the low half), 2^21 / bh for v.
MTL_AVX2 __m256 nearBounds8(float bw, float bh)
{
    return _mm256_set_m128(_mm_set1_ps(2097152.0f / bh), _mm_set1_ps(2097152.0f / bw));
}

MTL_INLINE QuadFloat quadLambdas(const Texture& texture, const SamplerDescriptor& s, const LaneFloat& u, const LaneFloat& v)
{
    const Texture::Level base = texture.level(0);
    return quadLambdas(static_cast<float>(base.width), static_cast<float>(base.height), s, u, v);
}

// Which levels a quad with level of detail lambda reads, and how.
struct LevelChoice {
    enum Kind { kOne, kTwo } kind;
    SamplerMinMagFilter filter;
    int level; // the one level, or the finer of two
    int f8;    // blend weight of the coarser level, 1..255 for two
};

MTL_INLINE LevelChoice chooseLevels(const Texture& texture, const SamplerDescriptor& s, float lambda)
{
    const int levels = static_cast<int>(texture.mipmapLevelCount());
    float lodMax = std::min(s.lodMaxClamp, static_cast<float>(levels - 1));
    float lodMin = std::min(std::max(s.lodMinClamp, 0.0f), lodMax);
    if (lambda <= 0.0f || s.mipFilter == SamplerMipFilter::NotMipmapped || levels == 1) {
        SamplerMinMagFilter f = lambda <= 0.0f ? s.magFilter : s.minFilter;
        int level = s.mipFilter == SamplerMipFilter::NotMipmapped ? 0 : static_cast<int>(lodMin);
        return {LevelChoice::kOne, f, level, 0};
    }
    float lod = std::min(std::max(lambda, lodMin), lodMax);
    if (s.mipFilter == SamplerMipFilter::Nearest) {
        int level = std::min(static_cast<int>(std::ceil(lod + 0.5f)) - 1, levels - 1);
        return {LevelChoice::kOne, s.minFilter, std::max(level, 0), 0};
    }
    int l0 = static_cast<int>(lod);
    int f8 = static_cast<int>((lod - static_cast<float>(l0)) * 256.0f + 0.5f);
    if (l0 >= levels - 1 || f8 == 0)
        return {LevelChoice::kOne, s.minFilter, std::min(l0, levels - 1), 0};
    return {LevelChoice::kTwo, s.minFilter, l0, f8};
}

// The sampler's level of detail range on a texture of levels levels.
MTL_INLINE float lodMax(int levels, const SamplerDescriptor& s)
{
    return std::min(s.lodMaxClamp, static_cast<float>(levels - 1));
}

MTL_INLINE float lodMin(int levels, const SamplerDescriptor& s)
{
    return std::min(std::max(s.lodMinClamp, 0.0f), lodMax(levels, s));
}

MTL_INLINE float lodMin(const Texture& texture, const SamplerDescriptor& s)
{
    return lodMin(static_cast<int>(texture.mipmapLevelCount()), s);
}

// The level of detail of four minified quads, clamped to the sampler's
// range, as the finer level (l0) and the coarser one's blend weight (f8),
// with chooseLevels' operations.
template <typename F, typename I>
MTL_INLINE void splitLods(int levels, const SamplerDescriptor& s, F lambda, I& l0, I& f8)
{
    const F lo = F{} + lodMin(levels, s), hi = F{} + lodMax(levels, s);
    F lod = lambda < lo ? lo : lambda; // std::max, then std::min
    lod = hi < lod ? hi : lod;
    l0 = __builtin_convertvector(lod, I);
    f8 = __builtin_convertvector((lod - __builtin_convertvector(l0, F)) * 256.0f + 0.5f, I);
}

// chooseLevels for the four quads of a batch at once, with the same
// operations per quad.
MTL_INLINE void chooseLevels4(const Texture& texture, const SamplerDescriptor& s, QuadFloat lambda,
                              LevelChoice choices[kQuadsPerBatch])
{
    const int levels = static_cast<int>(texture.mipmapLevelCount());
    if (s.mipFilter != SamplerMipFilter::Linear || levels == 1) {
        for (unsigned q = 0; q < kQuadsPerBatch; ++q)
            choices[q] = chooseLevels(texture, s, lambda[q]);
        return;
    }
    QuadInt l0, f8;
    splitLods<QuadFloat, QuadInt>(levels, s, lambda, l0, f8);
    const int magnified = static_cast<int>(lodMin(texture, s));
    for (unsigned q = 0; q < kQuadsPerBatch; ++q) {
        if (lambda[q] <= 0.0f)
            choices[q] = {LevelChoice::kOne, s.magFilter, magnified, 0};
        else if (l0[q] >= levels - 1 || f8[q] == 0)
            choices[q] = {LevelChoice::kOne, s.minFilter, std::min(l0[q], levels - 1), 0};
        else
            choices[q] = {LevelChoice::kTwo, s.minFilter, l0[q], f8[q]};
    }
}

// One 2x2 quad, shared by its four lanes.
MTL_INLINE void sampleQuad(const Texture& texture, const SamplerDescriptor& s, QuadFloat u, QuadFloat v,
                           const LevelChoice& choice, QuadFloat rgba[4])
{
    if (!s.normalizedCoordinates) {
        const Texture::Level base = texture.level(0);
        u = u / static_cast<float>(base.width);
        v = v / static_cast<float>(base.height);
    }
    Texels t = sampleLevel(texture.level(choice.level), s, choice.filter, u, v);
    if (choice.kind == LevelChoice::kTwo)
        t = lerp(t, sampleLevel(texture.level(choice.level + 1), s, choice.filter, u, v),
                 _mm_set1_epi16(static_cast<short>(choice.f8)));
    const __m128i low = _mm_set1_epi32(0xFFFF);
    const float scale = 1.0f / 255.0f;
    QuadFloat red = __builtin_convertvector((QuadInt)_mm_and_si128(t.rb, low), QuadFloat) * scale;
    QuadFloat blue = __builtin_convertvector((QuadInt)_mm_srli_epi32(t.rb, 16), QuadFloat) * scale;
    bool bgra = texture.pixelFormat() == PixelFormat::BGRA8Unorm;
    rgba[0] = bgra ? blue : red;
    rgba[1] = __builtin_convertvector((QuadInt)_mm_and_si128(t.ag, low), QuadFloat) * scale;
    rgba[2] = bgra ? red : blue;
    rgba[3] = __builtin_convertvector((QuadInt)_mm_srli_epi32(t.ag, 16), QuadFloat) * scale;
}

// The geometry of every level of the texture the thread sampled last
// (levels8 of each): textures usually stay the same over many batches. A
// texture is known by its storage and sides, which fix its levels.
struct LevelTable {
    static constexpr int kLevels = 15; // 16384 down to 1
    const std::uint8_t* base;          // null until a texture is known
    UInteger width, height, count;
    float widthF, heightF; // level 0's sides
    __m256 nearBounds;     // nearBounds8 of them
    Levels8 levels[kLevels];
    // Each side of level l + 1 is half that of level l (nextLevelHalves).
    bool halves[kLevels];
    // Of each level's first texel from level 0's.
    std::ptrdiff_t offsets[kLevels];
    // Every level's rows are a power of two bytes long.
    bool shiftRows;
};

thread_local LevelTable t_levelTable;

// Makes the thread's level table that of texture; false for more levels
// than a texture may have.
__attribute__((target("avx2"), noinline)) bool makeLevelTable(const Texture& texture)
{
    LevelTable& table = t_levelTable;
    const Texture::Level top = texture.level(0);
    const UInteger count = texture.mipmapLevelCount();
    table.base = nullptr;
    if (count > LevelTable::kLevels)
        return false;
    table.width = top.width;
    table.height = top.height;
    table.count = count;
    table.widthF = static_cast<float>(top.width);
    table.heightF = static_cast<float>(top.height);
    table.nearBounds = nearBounds8(table.widthF, table.heightF);
    table.shiftRows = true;
    for (UInteger i = 0; i < count; ++i) {
        table.levels[i] = levels8(top.data, texture.level(i));
        table.halves[i] = nextLevelHalves(texture, static_cast<int>(i));
        table.offsets[i] = texture.level(i).data - top.data;
        table.shiftRows = table.shiftRows && table.levels[i].shiftRows;
    }
    table.base = top.data;
    return true;
}

// The level table of texture, made when it is not the last one; null for
// more levels than a texture may have.
MTL_AVX2 const LevelTable* levelTable(const Texture& texture)
{
    const LevelTable& table = t_levelTable;
    if (__builtin_expect(table.base == texture.level(0).data && table.width == texture.width() &&
                             table.height == texture.height() && table.count == texture.mipmapLevelCount(),
                         1))
        return &table;
    return makeLevelTable(texture) ? &table : nullptr;
}

// The pairs of quads of a batch (quads: one bit per quad) filtered by
// trilinearPair on the levels of first and second, blended with the weights
// of weights (levelWeights8's, one quad per lane), stored as storeChannels
// stores them; lanes of pairs without quads read 0.
template <typename A>
MTL_AVX2 void trilinearPairs(const LaneFloat& u, const LaneFloat& v, const PairLevels& first,
                             const PairLevels& second, __m128i weights, unsigned quads, bool bgra, const A& a,
                             LaneFloat rgba[4])
{
    const ChannelsOut out(bgra, rgba);
#pragma GCC unroll 2
    for (unsigned pair = 0; pair < kQuadsPerBatch / 2; ++pair) {
        const unsigned bits = (quads >> (2 * pair)) & 3;
        if (!bits) {
            storeZeros(pair, rgba);
            continue;
        }
        // Each quad's weight in its four lanes.
        const __m256i w = _mm256_permutevar8x32_epi32(
            _mm256_castsi128_si256(weights), pair ? _mm256_setr_epi32(2, 2, 2, 2, 3, 3, 3, 3) : _mm256_setr_epi32(0, 0, 0, 0, 1, 1, 1, 1));
        __m256i rb, ag;
        trilinearPair(pairLanes(u, pair), pairLanes(v, pair), pair ? second : first, w, a, rb, ag);
        storeChannels(rb, ag, out, bits, pair);
    }
}

// Whether a sampler on texture takes linearMipmappedAvx2: filters all
// linear, normalised coordinates, more than one level, sides that are
// powers of two where they repeat.
inline bool linearMipmapped(const Texture& texture, const SamplerDescriptor& s)
{
    return s.mipFilter == SamplerMipFilter::Linear && s.minFilter == SamplerMinMagFilter::Linear &&
           s.magFilter == SamplerMinMagFilter::Linear && s.normalizedCoordinates && texture.mipmapLevelCount() > 1 &&
           (s.sAddressMode != SamplerAddressMode::Repeat || powerOfTwo(texture.width())) &&
           (s.tAddressMode != SamplerAddressMode::Repeat || powerOfTwo(texture.height()));
}

// Linear filtering within and between levels, the usual textured draw, for
// a whole batch, two quads per 256-bit pass, for processors with AVX2: the
// quads' levels of detail as quadLambdas finds them and the levels they read
// as chooseLevels4 picks them (a quad read from one level blends the next one
// with weight 0), filtered by trilinearPair; bit-identical to the 128-bit
// path. Lanes of empty quads read 0. For samplers that linearMipmapped
// takes.
__attribute__((target("avx2"))) void linearMipmappedAvx2(const Texture& texture, const SamplerDescriptor& s,
                                                         const LaneFloat& u, const LaneFloat& v, std::uint32_t mask,
                                                         LaneFloat rgba[4])
{
    const LevelTable* table = levelTable(texture);
    // Quads left out take the first present quad's levels, so that a batch
    // usually reads two levels throughout; their lanes read 0.
    const QuadInt present = ((QuadInt{} + static_cast<int>(mask)) & QuadInt{0xF, 0xF0, 0xF00, 0xF000}) != 0;
    const unsigned quads = static_cast<unsigned>(_mm_movemask_ps((__m128)present));
    if (!quads) {
        for (unsigned pair = 0; pair < kQuadsPerBatch / 2; ++pair)
            storeZeros(pair, rgba);
        return;
    }
    const int levels = static_cast<int>(texture.mipmapLevelCount()), last = levels - 1;
    bool near;
    QuadFloat lambda;
    if (table) {
        lambda = quadLambdasAvx2(table->widthF, table->heightF, table->nearBounds, u, v, near);
    } else {
        const float bw = static_cast<float>(texture.width()), bh = static_cast<float>(texture.height());
        lambda = quadLambdasAvx2(bw, bh, nearBounds8(bw, bh), u, v, near);
    }
    QuadInt l0, f8;
    splitLods<QuadFloat, QuadInt>(levels, s, lambda, l0, f8);
    const QuadInt magnify = lambda <= 0.0f;
    QuadInt level = magnify ? QuadInt{} + static_cast<int>(lodMin(levels, s)) : (l0 < last ? l0 : QuadInt{} + last);
    f8 = (magnify | (l0 >= last)) ? QuadInt{} : f8;
    const int first = __builtin_ctz(quads);
    if (quads != 0xF) {
        level = present ? level : QuadInt{} + level[first];
        f8 = present ? f8 : QuadInt{} + f8[first];
    }
    const __m128i weights = _mm256_castsi256_si128(levelWeights8(_mm256_castsi128_si256((__m128i)f8)));
    const bool repeatS = s.sAddressMode == SamplerAddressMode::Repeat;
    const bool repeatT = s.tAddressMode == SamplerAddressMode::Repeat;
    const bool bgra = texture.pixelFormat() == PixelFormat::BGRA8Unorm;
    const std::uint8_t* base = texture.level(0).data;
    const bool shared = _mm_movemask_ps((__m128)(level == level[first])) == 0xF;
    if (table && shared) {
        // Both pairs read the same two levels of the table.
        const int l = level[first], next = std::min(l + 1, last);
        if (table->shiftRows && repeatS == repeatT) {
            const PairLevels p{&table->levels[l], &table->levels[next], table->halves[l], base + table->offsets[l],
                               base + table->offsets[next]};
            if (repeatS && near)
                trilinearPairs(u, v, p, p, weights, quads, bgra, FixedAddressing<true, true>{}, rgba);
            else if (repeatS)
                trilinearPairs(u, v, p, p, weights, quads, bgra, FixedAddressing<true>{}, rgba);
            else
                trilinearPairs(u, v, p, p, weights, quads, bgra, FixedAddressing<false>{}, rgba);
        } else {
            const PairLevels p{&table->levels[l], &table->levels[next], table->halves[l], base, base};
            trilinearPairs(u, v, p, p, weights, quads, bgra, Addressing{repeatS, repeatT}, rgba);
        }
        return;
    }
    // Pairs whose quads share their levels read the table's; the others
    // combine two of its rows, or make theirs.
    Levels8 made[2][2];
    PairLevels pairs[2];
    for (unsigned pair = 0; pair < kQuadsPerBatch / 2; ++pair) {
        const int la = level[2 * pair], lb = level[2 * pair + 1];
        if (!table) {
            pairLevels(texture, la, lb, made[pair][0], made[pair][1]);
            pairs[pair] = {&made[pair][0], &made[pair][1], nextLevelHalves(texture, la) && nextLevelHalves(texture, lb),
                           base, base};
            continue;
        }
        const int na = std::min(la + 1, last), nb = std::min(lb + 1, last);
        if (la == lb) {
            pairs[pair] = {&table->levels[la], &table->levels[na], table->halves[la], base, base};
            continue;
        }
        made[pair][0] = levels8(table->levels[la], table->levels[lb]);
        made[pair][1] = levels8(table->levels[na], table->levels[nb]);
        pairs[pair] = {&made[pair][0], &made[pair][1], table->halves[la] && table->halves[lb], base, base};
    }
    trilinearPairs(u, v, pairs[0], pairs[1], weights, quads, bgra, Addressing{repeatS, repeatT}, rgba);
}

// Every other sampler: built for AVX2 and for any x86-64 processor, picked
// when first called; neither build contracts multiplies and adds, so both
// give the same bytes.
MTL_CPU_CLONES void sampleLanesGenerally(const Texture& texture, const SamplerDescriptor& sampler, const LaneFloat& u,
                                         const LaneFloat& v, std::uint32_t mask, LaneFloat rgba[4])
{
    const bool avx2 = g_useAvx2.load(std::memory_order_relaxed);
    LevelChoice choices[kQuadsPerBatch];
    const bool oneLevel = sampler.mipFilter == SamplerMipFilter::NotMipmapped || texture.mipmapLevelCount() == 1;
    if (oneLevel && sampler.minFilter == sampler.magFilter) {
        // Without levels to choose between and with one filter either way,
        // the level of detail changes nothing: every quad reads the level
        // chooseLevels picks for a magnified one.
        const LevelChoice choice = chooseLevels(texture, sampler, 0.0f);
        unsigned quads = 0;
        for (unsigned q = 0; q < kQuadsPerBatch; ++q) {
            choices[q] = choice;
            if ((mask >> (4 * q)) & 0xF)
                quads |= 1u << q;
        }
        if (quads && choice.filter == SamplerMinMagFilter::Linear && sampler.normalizedCoordinates && avx2 &&
            bilinearBatchAvx2(texture, sampler, u, v, choice.level, quads, rgba))
            return;
    } else {
        const QuadFloat lambda = quadLambdas(texture, sampler, u, v);
        chooseLevels4(texture, sampler, lambda, choices);
    }
    int l0[kQuadsPerBatch] = {}, f8[kQuadsPerBatch] = {};
    unsigned pending = 0, trilinear = 0;
    for (unsigned q = 0; q < kQuadsPerBatch; ++q) {
        if (!((mask >> (4 * q)) & 0xF))
            continue;
        pending |= 1u << q;
        if (choices[q].kind == LevelChoice::kTwo) {
            trilinear |= 1u << q;
            l0[q] = choices[q].level;
            f8[q] = choices[q].f8;
        }
    }
    // Linear filtering between two levels, the usual minified case, runs for
    // the whole batch at once where the processor allows.
    if (trilinear && sampler.minFilter == SamplerMinMagFilter::Linear && sampler.normalizedCoordinates && avx2 &&
        trilinearBatchAvx2(texture, sampler, u, v, l0, f8, trilinear, rgba))
        pending &= ~trilinear;
    for (unsigned q = 0; q < kQuadsPerBatch; ++q) {
        if (!((pending >> q) & 1))
            continue;
        QuadFloat uq, vq, out[4];
        std::memcpy(&uq, reinterpret_cast<const float*>(&u) + 4 * q, 16);
        std::memcpy(&vq, reinterpret_cast<const float*>(&v) + 4 * q, 16);
        sampleQuad(texture, sampler, uq, vq, choices[q], out);
        for (int c = 0; c < 4; ++c)
            std::memcpy(reinterpret_cast<float*>(&rgba[c]) + 4 * q, &out[c], 16);
    }
}

// Samples with linearMipmappedAvx2 where it takes the sampler, writing every
// lane; false where it does not.
inline bool sampledWide(const Texture& texture, const SamplerDescriptor& sampler, const LaneFloat& u, const LaneFloat& v,
                        std::uint32_t mask, LaneFloat rgba[4])
{
    if (!g_useAvx2.load(std::memory_order_relaxed) || !linearMipmapped(texture, sampler))
        return false;
    linearMipmappedAvx2(texture, sampler, u, v, mask, rgba);
    return true;
}

} // namespace

void sampleLanes(const Texture& texture, const SamplerDescriptor& sampler, const LaneFloat& u, const LaneFloat& v,
                 std::uint32_t mask, LaneFloat rgba[4])
{
    if (!sampledWide(texture, sampler, u, v, mask, rgba))
        sampleLanesGenerally(texture, sampler, u, v, mask, rgba);
}

bool samplerUsesAvx2() { return g_useAvx2.load(std::memory_order_relaxed); }

void setSamplerVectorWidth(bool wide) { g_useAvx2 = wide && processorHasAvx2(); }

void generateMipmaps(const Texture& texture)
{
    for (UInteger i = 1; i < texture.mipmapLevelCount(); ++i) {
        const Texture::Level src = texture.level(i - 1);
        const Texture::Level dst = texture.level(i);
        for (UInteger y = 0; y < dst.height; ++y) {
            UInteger y0 = std::min(2 * y, src.height - 1), y1 = std::min(2 * y + 1, src.height - 1);
            const std::uint8_t* r0 = src.data + y0 * src.bytesPerRow;
            const std::uint8_t* r1 = src.data + y1 * src.bytesPerRow;
            std::uint8_t* out = dst.data + y * dst.bytesPerRow;
            for (UInteger x = 0; x < dst.width; ++x) {
                UInteger x0 = std::min(2 * x, src.width - 1) * 4, x1 = std::min(2 * x + 1, src.width - 1) * 4;
                for (int c = 0; c < 4; ++c)
                    out[x * 4 + c] = static_cast<std::uint8_t>((r0[x0 + c] + r0[x1 + c] + r1[x0 + c] + r1[x1 + c] + 2) >> 2);
            }
        }
    }
    texture.contentsChanged();
}

} // namespace detail

void FragmentInput::sample(unsigned textureSlot, unsigned samplerSlot, const LaneFloat& u, const LaneFloat& v,
                           LaneFloat rgba[4]) const
{
    const Texture* t = bound(bindings, &detail::FragmentBindings::textures, textureSlot);
    const SamplerState* s = bound(bindings, &detail::FragmentBindings::samplers, samplerSlot);
    if (!t || !s || t->pixelFormat() == PixelFormat::Depth32Float) {
        rgba[0] = rgba[1] = rgba[2] = lanes::splat(0.0f);
        rgba[3] = lanes::splat(1.0f);
        return;
    }
    if (bindings->uniform[textureSlot]) {
        // Filtering equal texels gives the texel itself, at every level.
        const std::uint32_t texel = bindings->uniformTexel[textureSlot];
        const bool bgra = t->pixelFormat() == PixelFormat::BGRA8Unorm;
        for (int c = 0; c < 4; ++c) {
            const int byte = c == 3 || c == 1 ? c : (bgra ? 2 - c : c);
            const float value = static_cast<float>((texel >> (8 * byte)) & 0xFF) * (1.0f / 255.0f);
            rgba[c] = lanes::splat(value);
        }
        return;
    }
    const SamplerDescriptor& descriptor = s->descriptor();
    if (detail::sampledWide(*t, descriptor, u, v, mask, rgba))
        return;
    // Lanes of empty quads read as 0; sampling writes every other lane.
    static_assert(kQuadsPerBatch == 4);
    const std::uint32_t quads = (mask | mask >> 1 | mask >> 2 | mask >> 3) & 0x1111u; // a bit per quad with lanes
    if (quads != 0x1111u)
        rgba[0] = rgba[1] = rgba[2] = rgba[3] = lanes::splat(0.0f);
    detail::sampleLanesGenerally(*t, descriptor, u, v, mask, rgba);
}

} // namespace MTL

#pragma once
// Bilinear filtering of eight lanes at a time in 256-bit registers, for
// processors with AVX2: the sampler's batches and the rasteriser's rows of
// tinted sprites. Texels in 16-bit fixed point with 8-bit weights, as the
// 128-bit path of the sampler filters them.
#include "Metal/MTLTexture.h"

#include <cstddef>
#include <cstdint>
#include <immintrin.h>

namespace MTL::detail {

// Texel coordinates far outside the texture are pulled in before they are
// turned into integers, so the conversion is always defined.
inline constexpr float kCoordLimit = 1 << 24;

#define MTL_AVX2 __attribute__((target("avx2"), always_inline)) inline

// Linear filtering finds each lane's texels in fixed point. A repeating
// coordinate keeps its fraction (less its whole part: exact, and what
// repeating reads is the same), a clamped one is pulled within -1..2 (further
// out reads the same edge texels); times the level's size, in 1/512 texels,
// to the floor; less half a texel and rounded half up to 1/256 texel, its
// whole part is the first texel and its fraction the second texel's 8-bit
// weight. Integer arithmetic from there on, the same in every path.
MTL_AVX2 __m256 texelSpace8(__m256 c, bool repeat)
{
    if (!repeat)
        return _mm256_min_ps(_mm256_max_ps(c, _mm256_set1_ps(-1.0f)), _mm256_set1_ps(2.0f));
    c = _mm256_min_ps(_mm256_max_ps(c, _mm256_set1_ps(-kCoordLimit)), _mm256_set1_ps(kCoordLimit));
    return _mm256_sub_ps(c, _mm256_round_ps(c, _MM_FROUND_TO_ZERO | _MM_FROUND_NO_EXC));
}

// Each lane's texel position along one axis in 1/512 texels, to the floor:
// c from texelSpace8 times scale, the level's size times 512. Halving the
// size halves the position (to the floor) and nothing else: the product is
// exact where sizes are powers of two and scaled by exactly one half
// otherwise, and halving an integer position, to the floor, floors the
// halved product.
MTL_AVX2 __m256i fixedPosition8(__m256 c, __m256 scale)
{
    return _mm256_cvttps_epi32(_mm256_round_ps(_mm256_mul_ps(c, scale), _MM_FROUND_TO_NEG_INF | _MM_FROUND_NO_EXC));
}

// The first texel of each lane's pair along one axis (before wrapping) and
// the second one's weight w as lerp16x takes it: w * 128 in both 16-bit
// halves, at positions from fixedPosition8.
MTL_AVX2 void footprintAt8(__m256i position, __m256i& first, __m256i& weight)
{
    // Less half a texel, plus 1/512 so that halving rounds half up.
    const __m256i sub = _mm256_sub_epi32(position, _mm256_set1_epi32(255));
    first = _mm256_srai_epi32(sub, 9);
    // Bits 1..8 of sub are the weight: copied into the high byte of both
    // halves, then halved.
    const __m256i spread = _mm256_setr_epi8(-128, 0, -128, 0, -128, 4, -128, 4, -128, 8, -128, 8, -128, 12, -128, 12,
                                            -128, 0, -128, 0, -128, 4, -128, 4, -128, 8, -128, 8, -128, 12, -128, 12);
    weight = _mm256_srli_epi16(_mm256_shuffle_epi8(_mm256_srai_epi32(sub, 1), spread), 1);
}

// last holds each lane's size - 1 (sizes are powers of two when repeating).
MTL_AVX2 __m256i wrap8(__m256i i, __m256i last, bool repeat)
{
    if (repeat)
        return _mm256_and_si256(i, last);
    return _mm256_min_epi32(_mm256_max_epi32(i, _mm256_setzero_si256()), last);
}

// Byte offsets are non-negative and within one texture's storage; the
// gathers read exactly the texels the lanes name.
MTL_AVX2 __m256i texels8(const std::uint8_t* base, __m256i offsets)
{
    return _mm256_i32gather_epi32(reinterpret_cast<const int*>(base), offsets, 1);
}

// Texels at eight byte offsets and their right neighbours: one 8-byte
// gather per lane.
MTL_AVX2 void texelPairs8(const std::uint8_t* base, __m256i offsets, __m256i& left, __m256i& right)
{
    const auto* b = reinterpret_cast<const long long*>(base);
    // The pairs of lanes 0, 1, 4, 5 in lo and of lanes 2, 3, 6, 7 in hi:
    // taking the left (right) halves of both 128-bit rows of lo and hi in
    // turn then gives the lanes in order, without a permute afterwards.
    const __m256i order = _mm256_permutevar8x32_epi32(offsets, _mm256_setr_epi32(0, 1, 4, 5, 2, 3, 6, 7));
    const __m256 lo = _mm256_castsi256_ps(_mm256_i32gather_epi64(b, _mm256_castsi256_si128(order), 1));
    const __m256 hi = _mm256_castsi256_ps(_mm256_i32gather_epi64(b, _mm256_extracti128_si256(order, 1), 1));
    left = _mm256_castps_si256(_mm256_shuffle_ps(lo, hi, _MM_SHUFFLE(2, 0, 2, 0)));
    right = _mm256_castps_si256(_mm256_shuffle_ps(lo, hi, _MM_SHUFFLE(3, 1, 3, 1)));
}

// (x (256 - w) + y w + 128) / 256 per 16-bit channel (0..255), with the
// weight given as w * 128 (256 as 32767): x + (y - x) w / 256 rounded half
// up, which is the same integer.
MTL_AVX2 __m256i lerp16x(__m256i x, __m256i y, __m256i w128)
{
    return _mm256_add_epi16(x, _mm256_mulhrs_epi16(_mm256_sub_epi16(y, x), w128));
}

// The geometry of the level each lane reads, for eight lanes.
struct Levels8 {
    __m256 scaleX, scaleY; // size in 1/512 texels
    __m256i lastX, lastY; // size - 1
    __m256i offset;       // of the level's first texel from level 0's
    __m256i stride;       // bytes per row
    // With every lane's stride a power of two (the usual case), its log2:
    // rows are found with a shift instead of a multiply.
    __m256i strideShift;
    bool shiftRows;
};

// The row of texels y in each lane's level, as a byte offset from level 0
// (levelOffsets) or from the level's first texel (where every lane reads
// the same level); shiftRows is l.shiftRows (or true where the caller knows
// it is).
MTL_AVX2 __m256i rowOffsets8(__m256i y, const Levels8& l, bool shiftRows, bool levelOffsets = true)
{
    const __m256i row = shiftRows ? _mm256_sllv_epi32(y, l.strideShift) : _mm256_mullo_epi32(y, l.stride);
    return levelOffsets ? _mm256_add_epi32(l.offset, row) : row;
}

// A row of magnified pixels reads a few neighbouring texels of the same two
// texel rows: when every lane's left texel lies among the eight that follow
// the leftmost one (within the level's row) and its right neighbour follows
// it, both rows are read with one load each and each lane picks its texels
// from them; false otherwise.
MTL_AVX2 bool rowSegment8(const std::uint8_t* base, __m256i x0, __m256i x1, __m256i y0, __m256i y1,
                          const Levels8& l, __m256i& t00, __m256i& t10, __m256i& t01, __m256i& t11)
{
    const __m256i first = _mm256_setzero_si256();
    const __m256i one = _mm256_set1_epi32(1);
    const __m256i firstY0 = _mm256_permutevar8x32_epi32(y0, first);
    const __m256i firstY1 = _mm256_permutevar8x32_epi32(y1, first);
    // The leftmost left texel, in every lane.
    __m256i lo = _mm256_min_epi32(x0, _mm256_permutevar8x32_epi32(x0, _mm256_setr_epi32(1, 0, 3, 2, 5, 4, 7, 6)));
    lo = _mm256_min_epi32(lo, _mm256_permutevar8x32_epi32(lo, _mm256_setr_epi32(2, 3, 0, 1, 6, 7, 4, 5)));
    lo = _mm256_min_epi32(lo, _mm256_permutevar8x32_epi32(lo, _mm256_setr_epi32(4, 5, 6, 7, 0, 1, 2, 3)));
    const __m256i index = _mm256_sub_epi32(x0, lo);
    // Lanes whose texels lie in the eight from lo: left at 0..6, right next.
    const __m256i fits = _mm256_and_si256(
        _mm256_and_si256(_mm256_cmpeq_epi32(y0, firstY0), _mm256_cmpeq_epi32(y1, firstY1)),
        _mm256_and_si256(_mm256_cmpgt_epi32(_mm256_set1_epi32(7), index), _mm256_cmpeq_epi32(x1, _mm256_add_epi32(x0, one))));
    const int start = _mm256_cvtsi256_si32(lo);
    if (_mm256_movemask_ps(_mm256_castsi256_ps(fits)) != 0xFF || start + 8 > _mm256_cvtsi256_si32(l.lastX) + 1)
        return false;
    const int offset = _mm256_cvtsi256_si32(l.offset), stride = _mm256_cvtsi256_si32(l.stride);
    const __m256i row0 = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(
        base + offset + _mm256_cvtsi256_si32(firstY0) * stride + start * 4));
    const __m256i row1 = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(
        base + offset + _mm256_cvtsi256_si32(firstY1) * stride + start * 4));
    const __m256i right = _mm256_add_epi32(index, one);
    t00 = _mm256_permutevar8x32_epi32(row0, index);
    t10 = _mm256_permutevar8x32_epi32(row0, right);
    t01 = _mm256_permutevar8x32_epi32(row1, index);
    t11 = _mm256_permutevar8x32_epi32(row1, right);
    return true;
}

// Bilinear filtering of eight lanes, each in its own level, in 256-bit
// registers for processors with AVX2, at positions fixedPosition8 gave. It
// performs exactly the integer operations of the 128-bit path of
// Sampler.cpp (sampleLevel), so its results are bit-identical. rows: try
// rowSegment8 first (the lanes are a row of magnified pixels on one level).
// shiftRows and levelOffsets as rowOffsets8 takes them: without
// levelOffsets, base is the first texel of the one level every lane reads.
template <bool rows>
MTL_AVX2 void bilinearFixed8(const std::uint8_t* base, __m256i px, __m256i py, const Levels8& l, bool repeatS,
                             bool repeatT, bool shiftRows, bool levelOffsets, __m256i& rb, __m256i& ag)
{
    __m256i x0, y0, wx, wy;
    footprintAt8(px, x0, wx);
    footprintAt8(py, y0, wy);
    const __m256i one = _mm256_set1_epi32(1);
    const __m256i x1 = wrap8(_mm256_add_epi32(x0, one), l.lastX, repeatS);
    const __m256i y1 = wrap8(_mm256_add_epi32(y0, one), l.lastY, repeatT);
    x0 = wrap8(x0, l.lastX, repeatS);
    y0 = wrap8(y0, l.lastY, repeatT);
    const __m256i row0 = rowOffsets8(y0, l, shiftRows, levelOffsets);
    const __m256i row1 = rowOffsets8(y1, l, shiftRows, levelOffsets);
    const __m256i left = _mm256_slli_epi32(x0, 2);
    __m256i t00, t10, t01, t11;
    if (rows && rowSegment8(base, x0, x1, y0, y1, l, t00, t10, t01, t11))
        goto filter;
    // Right neighbours follow their left texels in memory where there is no
    // wrap or clamp: a repeating one where the left texel is not the last.
    if (_mm256_movemask_ps(_mm256_castsi256_ps(repeatS ? _mm256_cmpgt_epi32(l.lastX, x0)
                                                       : _mm256_cmpeq_epi32(x1, _mm256_add_epi32(x0, one)))) == 0xFF) {
        // One 8-byte load per lane and row.
        texelPairs8(base, _mm256_add_epi32(row0, left), t00, t10);
        texelPairs8(base, _mm256_add_epi32(row1, left), t01, t11);
    } else {
        const __m256i right = _mm256_slli_epi32(x1, 2);
        t00 = texels8(base, _mm256_add_epi32(row0, left));
        t10 = texels8(base, _mm256_add_epi32(row0, right));
        t01 = texels8(base, _mm256_add_epi32(row1, left));
        t11 = texels8(base, _mm256_add_epi32(row1, right));
    }
filter:
    const __m256i mask = _mm256_set1_epi32(0x00FF00FF);
    const __m256i topRB = lerp16x(_mm256_and_si256(t00, mask), _mm256_and_si256(t10, mask), wx);
    const __m256i topAG = lerp16x(_mm256_srli_epi16(t00, 8), _mm256_srli_epi16(t10, 8), wx);
    const __m256i botRB = lerp16x(_mm256_and_si256(t01, mask), _mm256_and_si256(t11, mask), wx);
    const __m256i botAG = lerp16x(_mm256_srli_epi16(t01, 8), _mm256_srli_epi16(t11, 8), wx);
    rb = lerp16x(topRB, botRB, wy);
    ag = lerp16x(topAG, botAG, wy);
}

// Bilinear filtering of eight lanes at normalised coordinates (bilinearAt8).
template <bool rows>
MTL_AVX2 void bilinear8(const std::uint8_t* base, __m256 u, __m256 v, const Levels8& l, bool repeatS, bool repeatT,
                        __m256i& rb, __m256i& ag)
{
    bilinearFixed8<rows>(base, fixedPosition8(texelSpace8(u, repeatS), l.scaleX),
                         fixedPosition8(texelSpace8(v, repeatT), l.scaleY), l, repeatS, repeatT, l.shiftRows, true, rb, ag);
}

// Filtered texels (red and blue, alpha and green in 16-bit halves, as
// bilinear8 gives them) as the sampler's 0..1 floats in RGBA order.
MTL_AVX2 void texelChannels8(__m256i rb, __m256i ag, bool bgra, __m256 rgba[4])
{
    const __m256i low = _mm256_set1_epi32(0xFFFF);
    const __m256 scale = _mm256_set1_ps(1.0f / 255.0f);
    const __m256 red = _mm256_mul_ps(_mm256_cvtepi32_ps(_mm256_and_si256(rb, low)), scale);
    const __m256 blue = _mm256_mul_ps(_mm256_cvtepi32_ps(_mm256_srli_epi32(rb, 16)), scale);
    rgba[0] = bgra ? blue : red;
    rgba[1] = _mm256_mul_ps(_mm256_cvtepi32_ps(_mm256_and_si256(ag, low)), scale);
    rgba[2] = bgra ? red : blue;
    rgba[3] = _mm256_mul_ps(_mm256_cvtepi32_ps(_mm256_srli_epi32(ag, 16)), scale);
}

// Two values as eight lanes: a in the low four, b in the high four.
MTL_AVX2 __m256 halves(float a, float b) { return _mm256_set_m128(_mm_set1_ps(b), _mm_set1_ps(a)); }
MTL_AVX2 __m256i halves(std::ptrdiff_t a, std::ptrdiff_t b)
{
    return _mm256_set_m128i(_mm_set1_epi32(static_cast<int>(b)), _mm_set1_epi32(static_cast<int>(a)));
}

inline bool powerOfTwo(UInteger n) { return n != 0 && (n & (n - 1)) == 0; }
inline int log2Of(UInteger n) { return __builtin_ctzll(n); }

// Two quads' levels: quad lo in the low four lanes, quad hi in the high four.
MTL_AVX2 Levels8 levels8(const std::uint8_t* base, const Texture::Level& lo, const Texture::Level& hi)
{
    using D = std::ptrdiff_t;
    const bool shift = powerOfTwo(lo.bytesPerRow) && powerOfTwo(hi.bytesPerRow);
    return Levels8{halves(512.0f * float(lo.width), 512.0f * float(hi.width)),
                   halves(512.0f * float(lo.height), 512.0f * float(hi.height)),
                   halves(D(lo.width) - 1, D(hi.width) - 1),
                   halves(D(lo.height) - 1, D(hi.height) - 1),
                   halves(lo.data - base, hi.data - base),
                   halves(D(lo.bytesPerRow), D(hi.bytesPerRow)),
                   shift ? halves(D(log2Of(lo.bytesPerRow)), D(log2Of(hi.bytesPerRow))) : _mm256_setzero_si256(),
                   shift};
}

// Two quads' levels from the levels8 of each: lo's low four lanes, hi's
// high four.
MTL_AVX2 Levels8 levels8(const Levels8& lo, const Levels8& hi)
{
    return Levels8{_mm256_blend_ps(lo.scaleX, hi.scaleX, 0xF0),
                   _mm256_blend_ps(lo.scaleY, hi.scaleY, 0xF0),
                   _mm256_blend_epi32(lo.lastX, hi.lastX, 0xF0),
                   _mm256_blend_epi32(lo.lastY, hi.lastY, 0xF0),
                   _mm256_blend_epi32(lo.offset, hi.offset, 0xF0),
                   _mm256_blend_epi32(lo.stride, hi.stride, 0xF0),
                   _mm256_blend_epi32(lo.strideShift, hi.strideShift, 0xF0),
                   lo.shiftRows && hi.shiftRows};
}

// One level for all eight lanes.
MTL_AVX2 Levels8 levels8(const std::uint8_t* base, const Texture::Level& l)
{
    const bool shift = powerOfTwo(l.bytesPerRow);
    return Levels8{_mm256_set1_ps(512.0f * float(l.width)),
                   _mm256_set1_ps(512.0f * float(l.height)),
                   _mm256_set1_epi32(static_cast<int>(l.width) - 1),
                   _mm256_set1_epi32(static_cast<int>(l.height) - 1),
                   _mm256_set1_epi32(static_cast<int>(l.data - base)),
                   _mm256_set1_epi32(static_cast<int>(l.bytesPerRow)),
                   _mm256_set1_epi32(shift ? log2Of(l.bytesPerRow) : 0),
                   shift};
}

} // namespace MTL::detail

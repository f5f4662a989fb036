#include "Sampler.h"

#include "Executor.h"
#include "Quad.h"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstring>
#include <immintrin.h>

namespace MTL {

BufferView FragmentInput::buffer(unsigned index) const
{
    return bindings && index < kMaxBufferBindings ? bindings->buffers[index] : BufferView{};
}

const Texture* FragmentInput::texture(unsigned slot) const
{
    return bindings && slot < kMaxTextureSlots ? bindings->textures[slot] : nullptr;
}

const SamplerState* FragmentInput::sampler(unsigned slot) const
{
    return bindings && slot < kMaxTextureSlots ? bindings->samplers[slot] : nullptr;
}

void FragmentInput::sample(unsigned textureSlot, unsigned samplerSlot, const LaneFloat& u, const LaneFloat& v,
                           LaneFloat rgba[4]) const
{
    const Texture* t = texture(textureSlot);
    const SamplerState* s = sampler(samplerSlot);
    if (!t || !s || t->pixelFormat() == PixelFormat::Depth32Float) {
        rgba[0] = rgba[1] = rgba[2] = lanes::splat(0.0f);
        rgba[3] = lanes::splat(1.0f);
        return;
    }
    rgba[0] = rgba[1] = rgba[2] = rgba[3] = lanes::splat(0.0f);
    detail::sampleLanes(*t, s->descriptor(), u, v, mask, rgba);
}

namespace detail {

namespace {

// Everything sampleLanes calls is folded into each of its builds.
#define MTL_INLINE __attribute__((always_inline)) inline

// Texel coordinates far outside the texture are pulled in before they are
// turned into integers, so the conversion is always defined.
constexpr float kCoordLimit = 1 << 24;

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

// Weight in 0..256 per lane, in both 16-bit halves.
MTL_INLINE __m128i weights8(QuadFloat f)
{
    QuadInt w = __builtin_convertvector(f * 256.0f + 0.5f, QuadInt);
    return _mm_or_si128((__m128i)w, _mm_slli_epi32((__m128i)w, 16));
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
    QuadFloat fx = u * fw - 0.5f;
    QuadFloat fy = v * fh - 0.5f;
    QuadInt x0 = floorToInt(fx);
    QuadInt y0 = floorToInt(fy);
    __m128i wx = weights8(fx - __builtin_convertvector(x0, QuadFloat));
    __m128i wy = weights8(fy - __builtin_convertvector(y0, QuadFloat));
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

#define MTL_AVX2 __attribute__((target("avx2"), always_inline)) inline

MTL_AVX2 __m256i floorInt8(__m256 x)
{
    x = _mm256_min_ps(_mm256_max_ps(x, _mm256_set1_ps(-kCoordLimit)), _mm256_set1_ps(kCoordLimit));
    __m256i i = _mm256_cvttps_epi32(x);
    __m256 back = _mm256_cvtepi32_ps(i);
    return _mm256_add_epi32(i, _mm256_castps_si256(_mm256_cmp_ps(back, x, _CMP_GT_OQ)));
}

MTL_AVX2 __m256i weights8x(__m256 f)
{
    __m256i w = _mm256_cvttps_epi32(_mm256_add_ps(_mm256_mul_ps(f, _mm256_set1_ps(256.0f)), _mm256_set1_ps(0.5f)));
    return _mm256_or_si256(w, _mm256_slli_epi32(w, 16));
}

MTL_AVX2 __m256i wrap8(__m256i i, int sizeA, int sizeB, bool repeat)
{
    const __m256i last = _mm256_setr_epi32(sizeA - 1, sizeA - 1, sizeA - 1, sizeA - 1, sizeB - 1, sizeB - 1,
                                           sizeB - 1, sizeB - 1);
    if (repeat)
        return _mm256_and_si256(i, last);
    return _mm256_min_epi32(_mm256_max_epi32(i, _mm256_setzero_si256()), last);
}

// Texels at eight byte offsets. Loads one by one: hardware gathers are slow
// on processors that carry the gather data sampling mitigation. The vector is
// put together in registers; storing lanes to memory and reloading them as
// one vector would stall on store forwarding.
MTL_AVX2 __m256i texels8(const std::uint8_t* base, __m256i offsets)
{
    alignas(32) std::int32_t o[8];
    _mm256_store_si256(reinterpret_cast<__m256i*>(o), offsets);
    auto t = [&](int l) { return static_cast<int>(load32(base + o[l])); };
    return _mm256_setr_epi32(t(0), t(1), t(2), t(3), t(4), t(5), t(6), t(7));
}

// Texels at eight byte offsets and their right neighbours, one 8-byte load
// per lane.
MTL_AVX2 void texelPairs8(const std::uint8_t* base, __m256i offsets, __m256i& left, __m256i& right)
{
    alignas(32) std::int32_t o[8];
    _mm256_store_si256(reinterpret_cast<__m256i*>(o), offsets);
    auto pair = [&](int l) { return _mm_loadl_epi64(reinterpret_cast<const __m128i*>(base + o[l])); };
    // Lanes 0, 1 | 4, 5 and 2, 3 | 6, 7 as left, right pairs.
    const __m256 lo = _mm256_castsi256_ps(
        _mm256_set_m128i(_mm_unpacklo_epi64(pair(4), pair(5)), _mm_unpacklo_epi64(pair(0), pair(1))));
    const __m256 hi = _mm256_castsi256_ps(
        _mm256_set_m128i(_mm_unpacklo_epi64(pair(6), pair(7)), _mm_unpacklo_epi64(pair(2), pair(3))));
    left = _mm256_castps_si256(_mm256_shuffle_ps(lo, hi, _MM_SHUFFLE(2, 0, 2, 0)));
    right = _mm256_castps_si256(_mm256_shuffle_ps(lo, hi, _MM_SHUFFLE(3, 1, 3, 1)));
}

MTL_AVX2 __m256i lerp16x(__m256i x, __m256i y, __m256i w)
{
    __m256i sum = _mm256_add_epi16(_mm256_mullo_epi16(x, _mm256_sub_epi16(_mm256_set1_epi16(256), w)),
                                   _mm256_mullo_epi16(y, w));
    return _mm256_srli_epi16(_mm256_add_epi16(sum, _mm256_set1_epi16(128)), 8);
}

// Trilinear filtering of two levels at once in 256-bit registers (level A
// in the low half, level B in the high half), for processors with AVX2. It
// performs exactly the operations of sampleLevel and lerp above, in the same
// order and without fused multiply-adds, so its results are bit-identical.
// False when the sampler needs the general path (non-power-of-two repeat).
__attribute__((target("avx2"))) bool trilinearAvx2(const Texture& texture, int l0, const SamplerDescriptor& s,
                                                   const float* uv, int f8, Texels& out)
{
    const Texture::Level a = texture.level(l0);
    const Texture::Level b = texture.level(l0 + 1);
    const bool repeatS = s.sAddressMode == SamplerAddressMode::Repeat;
    const bool repeatT = s.tAddressMode == SamplerAddressMode::Repeat;
    auto pow2 = [](UInteger n) { return (n & (n - 1)) == 0; };
    if ((repeatS && (!pow2(a.width) || !pow2(b.width))) || (repeatT && (!pow2(a.height) || !pow2(b.height))))
        return false;
    const std::uint8_t* base = texture.level(0).data;
    const float wa = static_cast<float>(a.width), wb = static_cast<float>(b.width);
    const float ha = static_cast<float>(a.height), hb = static_cast<float>(b.height);
    const __m256 width = _mm256_setr_ps(wa, wa, wa, wa, wb, wb, wb, wb);
    const __m256 height = _mm256_setr_ps(ha, ha, ha, ha, hb, hb, hb, hb);
    const __m128 u4 = _mm_loadu_ps(uv), v4 = _mm_loadu_ps(uv + 4);
    const __m256 u8 = _mm256_set_m128(u4, u4);
    const __m256 v8 = _mm256_set_m128(v4, v4);
    const __m256 half = _mm256_set1_ps(0.5f);
    const __m256 fx = _mm256_sub_ps(_mm256_mul_ps(u8, width), half);
    const __m256 fy = _mm256_sub_ps(_mm256_mul_ps(v8, height), half);
    __m256i x0 = floorInt8(fx), y0 = floorInt8(fy);
    const __m256i wx = weights8x(_mm256_sub_ps(fx, _mm256_cvtepi32_ps(x0)));
    const __m256i wy = weights8x(_mm256_sub_ps(fy, _mm256_cvtepi32_ps(y0)));
    const int iwa = static_cast<int>(a.width), iwb = static_cast<int>(b.width);
    const int iha = static_cast<int>(a.height), ihb = static_cast<int>(b.height);
    const __m256i one = _mm256_set1_epi32(1);
    const __m256i x1 = wrap8(_mm256_add_epi32(x0, one), iwa, iwb, repeatS);
    const __m256i y1 = wrap8(_mm256_add_epi32(y0, one), iha, ihb, repeatT);
    x0 = wrap8(x0, iwa, iwb, repeatS);
    y0 = wrap8(y0, iha, ihb, repeatT);
    const int offA = static_cast<int>(a.data - base), offB = static_cast<int>(b.data - base);
    const int sa = static_cast<int>(a.bytesPerRow), sb = static_cast<int>(b.bytesPerRow);
    const __m256i levelOffset = _mm256_setr_epi32(offA, offA, offA, offA, offB, offB, offB, offB);
    const __m256i stride = _mm256_setr_epi32(sa, sa, sa, sa, sb, sb, sb, sb);
    const __m256i row0 = _mm256_add_epi32(levelOffset, _mm256_mullo_epi32(y0, stride));
    const __m256i row1 = _mm256_add_epi32(levelOffset, _mm256_mullo_epi32(y1, stride));
    const __m256i left = _mm256_slli_epi32(x0, 2);
    __m256i t00, t10, t01, t11;
    if (_mm256_movemask_ps(_mm256_castsi256_ps(_mm256_cmpeq_epi32(x1, _mm256_add_epi32(x0, one)))) == 0xFF) {
        // Right neighbours follow their left texels in memory (no wrap or
        // clamp in any lane): one 8-byte load per lane and row.
        texelPairs8(base, _mm256_add_epi32(row0, left), t00, t10);
        texelPairs8(base, _mm256_add_epi32(row1, left), t01, t11);
    } else {
        const __m256i right = _mm256_slli_epi32(x1, 2);
        t00 = texels8(base, _mm256_add_epi32(row0, left));
        t10 = texels8(base, _mm256_add_epi32(row0, right));
        t01 = texels8(base, _mm256_add_epi32(row1, left));
        t11 = texels8(base, _mm256_add_epi32(row1, right));
    }
    const __m256i mask = _mm256_set1_epi32(0x00FF00FF);
    const __m256i topRB = lerp16x(_mm256_and_si256(t00, mask), _mm256_and_si256(t10, mask), wx);
    const __m256i topAG = lerp16x(_mm256_srli_epi16(t00, 8), _mm256_srli_epi16(t10, 8), wx);
    const __m256i botRB = lerp16x(_mm256_and_si256(t01, mask), _mm256_and_si256(t11, mask), wx);
    const __m256i botAG = lerp16x(_mm256_srli_epi16(t01, 8), _mm256_srli_epi16(t11, 8), wx);
    const __m256i resRB = lerp16x(topRB, botRB, wy), resAG = lerp16x(topAG, botAG, wy);
    const Texels la{_mm256_castsi256_si128(resRB), _mm256_castsi256_si128(resAG)};
    const Texels lb{_mm256_extracti128_si256(resRB, 1), _mm256_extracti128_si256(resAG, 1)};
    out = lerp(la, lb, _mm_set1_epi16(static_cast<short>(f8)));
    return true;
}

std::atomic<bool> g_useAvx2{(__builtin_cpu_init(), __builtin_cpu_supports("avx2") != 0)};

} // namespace

namespace {

// log2 of four values, within about 0.001 and exact at powers of two:
// plenty for choosing and blending mip levels (the blend weight has 8 bits),
// without a division.
MTL_INLINE QuadFloat fastLog2(QuadFloat x)
{
    const QuadInt bits = (QuadInt)x;
    const QuadInt exponent = ((bits >> 23) & 0xFF) - 127;
    const QuadFloat m = (QuadFloat)((bits & 0x007FFFFF) | 0x3F800000); // mantissa in [1, 2)
    const QuadFloat t = m - 1.0f;
    return __builtin_convertvector(exponent, QuadFloat) + t * (1.42086454f + t * (-0.57725065f + t * 0.15638611f));
}

// The level of detail of each quad of a batch, one quad per lane, from the
// coarse derivatives of its lanes in texels of level 0.
MTL_INLINE QuadFloat quadLambdas(const Texture& texture, const SamplerDescriptor& s, const LaneFloat& u, const LaneFloat& v)
{
    const Texture::Level base = texture.level(0);
    const float bw = static_cast<float>(base.width);
    const float bh = static_cast<float>(base.height);
    const float* pu = reinterpret_cast<const float*>(&u);
    const float* pv = reinterpret_cast<const float*>(&v);
    // Lane l of every quad.
    auto lane = [](const float* p, int l) { return QuadFloat{p[l], p[4 + l], p[8 + l], p[12 + l]}; };
    QuadFloat u0 = lane(pu, 0), u1 = lane(pu, 1), u2 = lane(pu, 2);
    QuadFloat v0 = lane(pv, 0), v1 = lane(pv, 1), v2 = lane(pv, 2);
    if (!s.normalizedCoordinates) {
        u0 = u0 / bw, u1 = u1 / bw, u2 = u2 / bw;
        v0 = v0 / bh, v1 = v1 / bh, v2 = v2 / bh;
    }
    const QuadFloat dudx = (u1 - u0) * bw, dvdx = (v1 - v0) * bh;
    const QuadFloat dudy = (u2 - u0) * bw, dvdy = (v2 - v0) * bh;
    const QuadFloat x = dudx * dudx + dvdx * dvdx, y = dudy * dudy + dvdy * dvdy;
    const QuadFloat rho2 = x < y ? y : x;
    const QuadInt inRange = (rho2 > 1e-30f) & (rho2 < 1e30f);
    const QuadFloat outside = rho2 >= 1e30f ? quad::splat(64.0f) : quad::splat(-128.0f);
    const QuadFloat lambda = inRange ? 0.5f * fastLog2(rho2) : outside;
    return lambda == lambda ? lambda : quad::splat(0.0f); // NaN coordinates
}

// One 2x2 quad at the level of detail lambda, shared by its four lanes.
MTL_INLINE void sampleQuad(const Texture& texture, const SamplerDescriptor& s, QuadFloat u, QuadFloat v, float lambda,
                QuadFloat rgba[4])
{
    if (!s.normalizedCoordinates) {
        const Texture::Level base = texture.level(0);
        u = u / static_cast<float>(base.width);
        v = v / static_cast<float>(base.height);
    }
    const int levels = static_cast<int>(texture.mipmapLevelCount());
    float lodMax = std::min(s.lodMaxClamp, static_cast<float>(levels - 1));
    float lodMin = std::min(std::max(s.lodMinClamp, 0.0f), lodMax);

    Texels t;
    if (lambda <= 0.0f || s.mipFilter == SamplerMipFilter::NotMipmapped || levels == 1) {
        SamplerMinMagFilter f = lambda <= 0.0f ? s.magFilter : s.minFilter;
        int level = s.mipFilter == SamplerMipFilter::NotMipmapped ? 0 : static_cast<int>(lodMin);
        t = sampleLevel(texture.level(level), s, f, u, v);
    } else {
        float lod = std::min(std::max(lambda, lodMin), lodMax);
        if (s.mipFilter == SamplerMipFilter::Nearest) {
            int level = std::min(static_cast<int>(std::ceil(lod + 0.5f)) - 1, levels - 1);
            t = sampleLevel(texture.level(std::max(level, 0)), s, s.minFilter, u, v);
        } else {
            int l0 = static_cast<int>(lod);
            int f8 = static_cast<int>((lod - static_cast<float>(l0)) * 256.0f + 0.5f);
            if (l0 >= levels - 1 || f8 == 0) {
                t = sampleLevel(texture.level(std::min(l0, levels - 1)), s, s.minFilter, u, v);
            } else {
                alignas(16) float uv[8];
                std::memcpy(uv, &u, 16);
                std::memcpy(uv + 4, &v, 16);
                if (!(g_useAvx2.load(std::memory_order_relaxed) && s.minFilter == SamplerMinMagFilter::Linear &&
                      trilinearAvx2(texture, l0, s, uv, f8, t))) {
                    Texels a = sampleLevel(texture.level(l0), s, s.minFilter, u, v);
                    Texels b = sampleLevel(texture.level(l0 + 1), s, s.minFilter, u, v);
                    t = lerp(a, b, _mm_set1_epi16(static_cast<short>(f8)));
                }
            }
        }
    }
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

} // namespace

// Built for AVX2 and for any x86-64 processor, picked when first called;
// neither build contracts multiplies and adds, so both give the same bytes.
MTL_CPU_CLONES void sampleLanes(const Texture& texture,
                                                                const SamplerDescriptor& sampler, const LaneFloat& u,
                                                                const LaneFloat& v, std::uint32_t mask,
                                                                LaneFloat rgba[4])
{
    const QuadFloat lambdas = quadLambdas(texture, sampler, u, v);
    for (unsigned q = 0; q < kQuadsPerBatch; ++q) {
        if (!((mask >> (4 * q)) & 0xF))
            continue;
        QuadFloat uq, vq, out[4];
        std::memcpy(&uq, reinterpret_cast<const float*>(&u) + 4 * q, 16);
        std::memcpy(&vq, reinterpret_cast<const float*>(&v) + 4 * q, 16);
        sampleQuad(texture, sampler, uq, vq, lambdas[q], out);
        for (int c = 0; c < 4; ++c)
            std::memcpy(reinterpret_cast<float*>(&rgba[c]) + 4 * q, &out[c], 16);
    }
}

void setSamplerVectorWidth(bool wide) { g_useAvx2 = wide && (__builtin_cpu_init(), __builtin_cpu_supports("avx2")); }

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
}

} // namespace detail
} // namespace MTL

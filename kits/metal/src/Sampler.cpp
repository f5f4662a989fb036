#include "Sampler.h"

#include "Executor.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <emmintrin.h>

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

void FragmentInput::sample(unsigned textureSlot, unsigned samplerSlot, QuadFloat u, QuadFloat v,
                           QuadFloat rgba[4]) const
{
    const Texture* t = texture(textureSlot);
    const SamplerState* s = sampler(samplerSlot);
    if (!t || !s || t->pixelFormat() == PixelFormat::Depth32Float) {
        rgba[0] = rgba[1] = rgba[2] = quad::splat(0.0f);
        rgba[3] = quad::splat(1.0f);
        return;
    }
    detail::sampleQuad(*t, s->descriptor(), u, v, rgba);
}

namespace detail {

namespace {

typedef int QuadInt __attribute__((vector_size(16)));

// Texel coordinates far outside the texture are pulled in before they are
// turned into integers, so the conversion is always defined.
constexpr float kCoordLimit = 1 << 24;

inline QuadInt floorToInt(QuadFloat x)
{
    x = quad::clamp(x, -kCoordLimit, kCoordLimit);
    QuadInt i = __builtin_convertvector(x, QuadInt);
    QuadFloat back = __builtin_convertvector(i, QuadFloat);
    return i + (QuadInt)(back > x); // -1 where truncation went up
}

inline QuadInt wrap(QuadInt i, int size, SamplerAddressMode mode)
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

inline __m128 texel(const std::uint8_t* p)
{
    __m128i zero = _mm_setzero_si128();
    std::uint32_t bits;
    std::memcpy(&bits, p, 4);
    __m128i v = _mm_cvtsi32_si128(static_cast<int>(bits));
    v = _mm_unpacklo_epi8(v, zero);
    v = _mm_unpacklo_epi16(v, zero);
    return _mm_cvtepi32_ps(v);
}

// Adds weight x (filtered texel of one level) to acc, per lane, in 0..255.
void accumulateLevel(const Texture::Level& level, const SamplerDescriptor& s, SamplerMinMagFilter filter,
                     QuadFloat u, QuadFloat v, float weight, __m128 acc[4])
{
    const int w = static_cast<int>(level.width);
    const int h = static_cast<int>(level.height);
    const std::uint8_t* data = level.data;
    const std::size_t stride = level.bytesPerRow;
    QuadFloat fw = quad::splat(static_cast<float>(w));
    QuadFloat fh = quad::splat(static_cast<float>(h));
    if (filter == SamplerMinMagFilter::Nearest) {
        QuadInt x = wrap(floorToInt(u * fw), w, s.sAddressMode);
        QuadInt y = wrap(floorToInt(v * fh), h, s.tAddressMode);
        __m128 ws = _mm_set1_ps(weight);
        for (int l = 0; l < 4; ++l)
            acc[l] = _mm_add_ps(acc[l], _mm_mul_ps(texel(data + y[l] * stride + x[l] * 4), ws));
        return;
    }
    QuadFloat fx = u * fw - 0.5f;
    QuadFloat fy = v * fh - 0.5f;
    QuadInt x0 = floorToInt(fx);
    QuadInt y0 = floorToInt(fy);
    QuadFloat ax = fx - __builtin_convertvector(x0, QuadFloat);
    QuadFloat ay = fy - __builtin_convertvector(y0, QuadFloat);
    QuadInt x1 = wrap(x0 + 1, w, s.sAddressMode);
    QuadInt y1 = wrap(y0 + 1, h, s.tAddressMode);
    x0 = wrap(x0, w, s.sAddressMode);
    y0 = wrap(y0, h, s.tAddressMode);
    QuadFloat wt = quad::splat(weight);
    QuadFloat w11 = ax * ay * wt;
    QuadFloat w01 = (1.0f - ax) * ay * wt;
    QuadFloat w10 = ax * (1.0f - ay) * wt;
    QuadFloat w00 = (1.0f - ax) * (1.0f - ay) * wt;
    for (int l = 0; l < 4; ++l) {
        const std::uint8_t* r0 = data + y0[l] * stride;
        const std::uint8_t* r1 = data + y1[l] * stride;
        __m128 sum = _mm_mul_ps(texel(r0 + x0[l] * 4), _mm_set1_ps(w00[l]));
        sum = _mm_add_ps(sum, _mm_mul_ps(texel(r0 + x1[l] * 4), _mm_set1_ps(w10[l])));
        sum = _mm_add_ps(sum, _mm_mul_ps(texel(r1 + x0[l] * 4), _mm_set1_ps(w01[l])));
        sum = _mm_add_ps(sum, _mm_mul_ps(texel(r1 + x1[l] * 4), _mm_set1_ps(w11[l])));
        acc[l] = _mm_add_ps(acc[l], sum);
    }
}

} // namespace

void sampleQuad(const Texture& texture, const SamplerDescriptor& s, QuadFloat u, QuadFloat v, QuadFloat rgba[4])
{
    const Texture::Level base = texture.level(0);
    const float bw = static_cast<float>(base.width);
    const float bh = static_cast<float>(base.height);
    if (!s.normalizedCoordinates) {
        u = u / bw;
        v = v / bh;
    }
    // Coarse derivatives of the quad, in texels of level 0.
    float dudx = (u[1] - u[0]) * bw, dvdx = (v[1] - v[0]) * bh;
    float dudy = (u[2] - u[0]) * bw, dvdy = (v[2] - v[0]) * bh;
    float rho2 = std::max(dudx * dudx + dvdx * dvdx, dudy * dudy + dvdy * dvdy);
    float lambda = rho2 > 0.0f ? 0.5f * std::log2(rho2) : -128.0f;
    if (!(lambda == lambda))
        lambda = 0.0f; // NaN coordinates
    const int levels = static_cast<int>(texture.mipmapLevelCount());
    float lodMax = std::min(s.lodMaxClamp, static_cast<float>(levels - 1));
    float lodMin = std::min(std::max(s.lodMinClamp, 0.0f), lodMax);

    __m128 acc[4] = {_mm_setzero_ps(), _mm_setzero_ps(), _mm_setzero_ps(), _mm_setzero_ps()};
    if (lambda <= 0.0f || s.mipFilter == SamplerMipFilter::NotMipmapped || levels == 1) {
        SamplerMinMagFilter f = lambda <= 0.0f ? s.magFilter : s.minFilter;
        int level = s.mipFilter == SamplerMipFilter::NotMipmapped ? 0 : static_cast<int>(lodMin);
        accumulateLevel(texture.level(level), s, f, u, v, 1.0f, acc);
    } else {
        float lod = std::min(std::max(lambda, lodMin), lodMax);
        if (s.mipFilter == SamplerMipFilter::Nearest) {
            int level = std::min(static_cast<int>(std::ceil(lod + 0.5f)) - 1, levels - 1);
            accumulateLevel(texture.level(std::max(level, 0)), s, s.minFilter, u, v, 1.0f, acc);
        } else {
            int l0 = static_cast<int>(lod);
            float f = lod - static_cast<float>(l0);
            if (l0 >= levels - 1 || f == 0.0f) {
                accumulateLevel(texture.level(std::min(l0, levels - 1)), s, s.minFilter, u, v, 1.0f, acc);
            } else {
                accumulateLevel(texture.level(l0), s, s.minFilter, u, v, 1.0f - f, acc);
                accumulateLevel(texture.level(l0 + 1), s, s.minFilter, u, v, f, acc);
            }
        }
    }
    _MM_TRANSPOSE4_PS(acc[0], acc[1], acc[2], acc[3]);
    const __m128 scale = _mm_set1_ps(1.0f / 255.0f);
    QuadFloat c0 = (QuadFloat)_mm_mul_ps(acc[0], scale);
    QuadFloat c2 = (QuadFloat)_mm_mul_ps(acc[2], scale);
    bool bgra = texture.pixelFormat() == PixelFormat::BGRA8Unorm;
    rgba[0] = bgra ? c2 : c0;
    rgba[1] = (QuadFloat)_mm_mul_ps(acc[1], scale);
    rgba[2] = bgra ? c0 : c2;
    rgba[3] = (QuadFloat)_mm_mul_ps(acc[3], scale);
}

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

// The rasteriser benchmark scene's data, shared by the kit's benchmark and
// the one that draws the same scene with Mesa's llvmpipe: 50,000 triangles
// in five layers of 100 x 50 quads at depths 12, 10, 8, 6 and 4, their
// indices, the 256 x 256 checker texture's level 0, and the OpenGL
// perspective projection (60 degrees, 1280 / 720, near 1, far 100).
#pragma once

#include <cmath>
#include <cstdint>
#include <vector>

namespace raster_scene {

constexpr unsigned kWidth = 1280, kHeight = 720;
constexpr int kLayers = 5, kColumns = 100, kRows = 50;
constexpr unsigned kIndicesPerLayer = kRows * kColumns * 6;
constexpr unsigned kTextureSize = 256;
constexpr float kClear[4] = {0.05f, 0.05f, 0.10f, 1.0f};

struct Vertex {
    float px, py, pz;
    float nx, ny, nz;
    float u, v;
};

// The scene's random numbers: a 32-bit LCG from 12345, in [0, 1).
struct Lcg {
    std::uint32_t state = 12345;
    float operator()()
    {
        state = state * 1664525u + 1013904223u;
        return static_cast<float>(state >> 8) / 16777216.0f;
    }
};

// Four vertices a quad, layer 0 (the farthest) first; two counter-clockwise
// triangles a quad.
inline void geometry(std::vector<Vertex>& v, std::vector<std::uint32_t>& idx)
{
    Lcg R;
    const float T = std::tan(30.0f * 3.14159265358979f / 180.0f);
    v.clear();
    idx.clear();
    v.reserve(kLayers * kRows * kColumns * 4);
    idx.reserve(kLayers * kIndicesPerLayer);
    for (int k = 0; k < kLayers; ++k) {
        const float d = static_cast<float>(12 - 2 * k);
        const float h = d * T;
        const float w = h * 1280.0f / 720.0f;
        const float cw = 2.0f * w / 100.0f, ch = 2.0f * h / 50.0f;
        for (int r = 0; r < kRows; ++r)
            for (int c = 0; c < kColumns; ++c) {
                float cx = -w + (static_cast<float>(c) + 0.5f) * cw;
                cx += (R() - 0.5f) * 0.3f * cw;
                float cy = -h + (static_cast<float>(r) + 0.5f) * ch;
                cy += (R() - 0.5f) * 0.3f * ch;
                const float s = 0.5f + 0.26f * R();
                const float hx = 0.5f * s * cw, hy = 0.5f * s * ch;
                const float ax[4] = {-1, 1, 1, -1}, ay[4] = {-1, -1, 1, 1};
                const auto base = static_cast<std::uint32_t>(v.size());
                for (int i = 0; i < 4; ++i) {
                    Vertex sv;
                    sv.px = cx + ax[i] * hx;
                    sv.py = cy + ay[i] * hy;
                    sv.pz = -d + (R() - 0.5f) * hx;
                    float nx = R() - 0.5f;
                    float ny = R() - 0.5f;
                    float nl = std::sqrt(nx * nx + ny * ny + 1.0f);
                    sv.nx = nx / nl;
                    sv.ny = ny / nl;
                    sv.nz = 1.0f / nl;
                    sv.u = sv.px;
                    sv.v = sv.py;
                    v.push_back(sv);
                }
                for (std::uint32_t i : {0u, 1u, 2u, 0u, 2u, 3u})
                    idx.push_back(base + i);
            }
    }
}

// Level 0, RGBA8, row 0 first: R = x, G = y, B = 255 on the odd squares of
// a 16-texel checker, A = 255.
inline std::vector<std::uint8_t> texels()
{
    std::vector<std::uint8_t> t(kTextureSize * kTextureSize * 4);
    for (unsigned y = 0; y < kTextureSize; ++y)
        for (unsigned x = 0; x < kTextureSize; ++x) {
            std::uint8_t* p = &t[(y * kTextureSize + x) * 4];
            p[0] = static_cast<std::uint8_t>(x);
            p[1] = static_cast<std::uint8_t>(y);
            p[2] = (((x >> 4) ^ (y >> 4)) & 1) ? 255 : 0;
            p[3] = 255;
        }
    return t;
}

// Column-major, clip depth -1..1.
inline void projection(float out[16])
{
    const float f = 1.0f / std::tan(30.0f * 3.14159265358979f / 180.0f);
    const float aspect = 1280.0f / 720.0f, zn = 1.0f, zf = 100.0f;
    const float gl[16] = {f / aspect, 0, 0, 0, 0, f, 0, 0, 0, 0, (zf + zn) / (zn - zf), -1, 0, 0, 2 * zf * zn / (zn - zf), 0};
    for (int i = 0; i < 16; ++i)
        out[i] = gl[i];
}

} // namespace raster_scene

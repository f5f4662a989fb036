#include "tools/meshgen/SceneryArt.h"

#include <algorithm>
#include <utility>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <vector>

namespace grelt::meshgen {

namespace {

constexpr float kPi = 3.14159265f;

Picture picture(int width, int height) {
    Picture p;
    p.width = width;
    p.height = height;
    p.rgba.assign(static_cast<std::size_t>(width) * static_cast<std::size_t>(height) * 4, 0);
    return p;
}

std::uint8_t* pixel(Picture& p, int x, int y) {
    return &p.rgba[(static_cast<std::size_t>(y) * static_cast<std::size_t>(p.width) + static_cast<std::size_t>(x)) * 4];
}

std::uint8_t byte(float value) { return static_cast<std::uint8_t>(std::clamp(value, 0.0f, 1.0f) * 255.0f + 0.5f); }

// White light of the given strength (0 to 1), its colour already scaled by
// it: added to the screen as it is, or blended by its alpha, it fades alike.
void white(Picture& p, int x, int y, float strength) {
    std::uint8_t* px = pixel(p, x, y);
    px[0] = px[1] = px[2] = px[3] = byte(strength);
}

// Calls fn(dx, dy, r) for every pixel, with (dx, dy) in [-1, 1] from the
// centre and r their length.
template <class Fn>
Picture radial(int size, Fn&& fn) {
    Picture p = picture(size, size);
    for (int y = 0; y < size; ++y) {
        for (int x = 0; x < size; ++x) {
            const float dx = (static_cast<float>(x) + 0.5f) / static_cast<float>(size) * 2.0f - 1.0f;
            const float dy = (static_cast<float>(y) + 0.5f) / static_cast<float>(size) * 2.0f - 1.0f;
            white(p, x, y, fn(dx, dy, std::sqrt(dx * dx + dy * dy)));
        }
    }
    return p;
}

} // namespace

GrmeshPart makeDebrisShard(int index) {
    // Proportions from the index alone: long, wide or thin plates of hull.
    const int i = std::max(index, 0);
    RockShape shape;
    shape.lumpStride = static_cast<std::size_t>(2 + i % 5);
    shape.stretch.x = 0.7f + 0.1f * static_cast<float>(i % 4);
    shape.stretch.y = 0.15f + 0.05f * static_cast<float>(i % 3);
    shape.stretch.z = 0.4f + 0.15f * static_cast<float>((i * 7) % 5);
    return makeLumpyRock("debris", 0.5f, shape);
}

GrmeshPart makeRing(const std::string& material, float radius, float tube, int around, int across) {
    GrmeshPart part;
    part.material = material;
    around = std::max(around, 3);
    across = std::max(across, 3);
    // The picture repeats along the circle as often as the tube's girth fits.
    const float repeats = std::max(1.0f, std::round(radius / std::max(tube, 1e-3f)));
    for (int i = 0; i <= around; ++i) {
        const float u = static_cast<float>(i) / static_cast<float>(around);
        const float a = u * 2.0f * kPi;
        const float ca = std::cos(a);
        const float sa = std::sin(a);
        for (int j = 0; j <= across; ++j) {
            const float v = static_cast<float>(j) / static_cast<float>(across);
            const float b = v * 2.0f * kPi;
            const float cb = std::cos(b);
            const float sb = std::sin(b);
            // Normal: out from the circle, tilted towards +Z and back.
            const float nx = ca * cb;
            const float ny = sa * cb;
            const float nz = sb;
            // Tangent along the circle; bitangent around the tube.
            const float tx = -sa;
            const float ty = ca;
            const float bx = -ca * sb;
            const float by = -sa * sb;
            const float bz = cb;
            const float r = radius + tube * cb;
            const float vertex[14] = {r * ca, r * sa, tube * sb, nx, ny, nz, u * repeats, v, tx, ty, 0.0f,
                                      bx,     by,     bz};
            part.vertices.insert(part.vertices.end(), vertex, vertex + 14);
        }
    }
    const int row = across + 1;
    for (int i = 0; i < around; ++i) {
        for (int j = 0; j < across; ++j) {
            const auto a = static_cast<std::uint16_t>(i * row + j);
            const auto b = static_cast<std::uint16_t>((i + 1) * row + j);
            const auto c = static_cast<std::uint16_t>((i + 1) * row + j + 1);
            const auto d = static_cast<std::uint16_t>(i * row + j + 1);
            part.indices.insert(part.indices.end(), {a, b, c, a, c, d});
        }
    }
    return part;
}

GrmeshPart makeSkybox(float radius, int rings, int segments) {
    GrmeshPart part;
    part.material = "skybox";
    rings = std::max(rings, 2);
    segments = std::max(segments, 3);
    for (int ring = 0; ring <= rings; ++ring) {
        const float v = static_cast<float>(ring) / static_cast<float>(rings);
        const float polar = v * kPi;
        for (int segment = 0; segment <= segments; ++segment) {
            const float u = static_cast<float>(segment) / static_cast<float>(segments);
            const float around = u * 2.0f * kPi;
            const float nx = std::sin(polar) * std::cos(around);
            const float ny = std::cos(polar);
            const float nz = std::sin(polar) * std::sin(around);
            // Seen from inside: the normal points to the centre; the tangent
            // runs along u.
            const float tx = -std::sin(around);
            const float tz = std::cos(around);
            // Bitangent: the inward normal crossed with the tangent.
            const float bx = -ny * tz;
            const float by = nx * tz - nz * tx;
            const float bz = ny * tx;
            const float vertex[14] = {radius * nx, radius * ny, radius * nz, -nx, -ny, -nz, u, v, tx, 0.0f, tz,
                                      bx,          by,          bz};
            part.vertices.insert(part.vertices.end(), vertex, vertex + 14);
        }
    }
    const int row = segments + 1;
    for (int ring = 0; ring < rings; ++ring) {
        for (int segment = 0; segment < segments; ++segment) {
            const auto a = static_cast<std::uint16_t>(ring * row + segment);
            const auto b = static_cast<std::uint16_t>(a + 1);
            const auto c = static_cast<std::uint16_t>(a + row);
            const auto d = static_cast<std::uint16_t>(c + 1);
            // Wound to face the centre.
            part.indices.insert(part.indices.end(), {a, b, c, b, d, c});
        }
    }
    return part;
}

GrmeshPart makeShieldSphere(const std::string& material, float radius, int rings, int segments) {
    GrmeshPart part = makeSkybox(radius, rings, segments);
    part.material = material;
    for (std::size_t v = 0; v + 14 <= part.vertices.size(); v += 14) {
        // Normal and bitangent flip; the tangent still runs along u.
        for (const std::size_t k : {3u, 4u, 5u, 11u, 12u, 13u}) {
            part.vertices[v + k] = -part.vertices[v + k];
        }
    }
    for (std::size_t i = 0; i + 3 <= part.indices.size(); i += 3) {
        std::swap(part.indices[i + 1], part.indices[i + 2]);
    }
    return part;
}

Picture makeGlowPicture(int size) {
    return radial(size, [](float, float, float r) {
        const float k = std::max(0.0f, 1.0f - r);
        return k * k;
    });
}

Picture makeLensDiscPicture(int size) {
    return radial(size, [](float, float, float r) { return r < 1.0f ? 0.6f * (1.0f - r * r) : 0.0f; });
}

Picture makeLensRingPicture(int size) {
    // A soft halo over a faint disc: a thin, sharp ring would read as a
    // second crosshair.
    return radial(size, [](float, float, float r) {
        if (r >= 1.0f) return 0.0f;
        const float band = std::max(0.0f, 1.0f - std::abs(r - 0.55f) / 0.45f);
        return 0.4f * band * band + 0.15f * (1.0f - r);
    });
}

Picture makeLensHexagonPicture(int size) {
    return radial(size, [](float dx, float dy, float) {
        // The distance to the edge of a flat-topped hexagon whose corners
        // lie at 0.92 of the way to the picture's sides, 1 on the edge: its
        // six sides (their normals at 30, 90 and 150 degrees) lie inside
        // the picture, which would otherwise cut it into a box.
        const float ax = std::abs(dx);
        const float ay = std::abs(dy);
        const float apothem = 0.866f * 0.92f;
        const float edge = std::max(ay, 0.866f * ax + 0.5f * ay) / apothem;
        if (edge > 1.0f) return 0.0f;
        return edge > 0.85f ? 0.7f : 0.3f;
    });
}

Picture makeSunRaysPicture(int size) {
    return radial(size, [](float dx, float dy, float r) {
        const float angle = std::atan2(dy, dx);
        const float rays = 0.5f + 0.5f * std::cos(angle * 8.0f);
        const float core = std::max(0.0f, 1.0f - r * 2.5f);
        const float fade = std::max(0.0f, 1.0f - r);
        return std::min(1.0f, core + rays * rays * fade * fade * 0.7f);
    });
}

Picture makeStarsPicture(int width, int height) {
    Picture p = picture(width, height);
    std::vector<float> light(static_cast<std::size_t>(width) * static_cast<std::size_t>(height) * 3, 0.0f);
    for (int y = 0; y < height; ++y) {
        // A faint band of haze across the middle of the sky.
        const float v = (static_cast<float>(y) + 0.5f) / static_cast<float>(height);
        const float haze = std::max(0.0f, 1.0f - std::abs(v - 0.5f) * 5.0f);
        for (int x = 0; x < width; ++x) {
            float* at = &light[(static_cast<std::size_t>(y) * static_cast<std::size_t>(width) + static_cast<std::size_t>(x)) * 3];
            at[0] = 0.02f + 0.10f * haze;
            at[1] = 0.02f + 0.06f * haze;
            at[2] = 0.07f + 0.12f * haze;
        }
    }
    // A fixed scatter of stars, some warm, some cold: each a small round dot
    // that fades from its middle, a few texels across, so that the sky drawn
    // far larger than its picture shows round points of light.
    const int stars = width * height / 600;
    unsigned seed = 12345u;
    const auto next = [&seed] {
        seed = seed * 1664525u + 1013904223u;
        return static_cast<float>(seed >> 8) / 16777216.0f;
    };
    constexpr float kSpread = 0.8f;  // texels
    for (int star = 0; star < stars; ++star) {
        const float cx = next() * static_cast<float>(width);
        const float cy = next() * static_cast<float>(height);
        const float bright = 0.45f + 0.55f * next() * next();
        const float tint = next();
        const float colour[3] = {bright * (tint > 0.67f ? 0.75f : 1.0f), bright * 0.95f,
                                 bright * (tint < 0.33f ? 0.7f : 1.0f)};
        for (int dy = -3; dy <= 3; ++dy) {
            for (int dx = -3; dx <= 3; ++dx) {
                const int x = (static_cast<int>(cx) + dx + width) % width;
                const int y = static_cast<int>(cy) + dy;
                if (y < 0 || y >= height) continue;
                const float ox = static_cast<float>(static_cast<int>(cx) + dx) + 0.5f - cx;
                const float oy = static_cast<float>(y) + 0.5f - cy;
                const float glow = std::exp(-(ox * ox + oy * oy) / (2.0f * kSpread * kSpread));
                float* at = &light[(static_cast<std::size_t>(y) * static_cast<std::size_t>(width) + static_cast<std::size_t>(x)) * 3];
                for (int c = 0; c < 3; ++c) at[c] += colour[c] * glow;
            }
        }
    }
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) {
            const float* at = &light[(static_cast<std::size_t>(y) * static_cast<std::size_t>(width) + static_cast<std::size_t>(x)) * 3];
            std::uint8_t* px = pixel(p, x, y);
            px[0] = byte(at[0]);
            px[1] = byte(at[1]);
            px[2] = byte(at[2]);
            px[3] = 255;
        }
    }
    return p;
}

} // namespace grelt::meshgen

#include "engine/render/metal/ShaderFunctions.h"

#include <cmath>
#include <cstddef>
#include <mutex>
#include <xmmintrin.h>

#include <glm/glm.hpp>
#include <glm/gtc/type_ptr.hpp>

#include "Metal/Metal.h"
#include "engine/render/VertexFormat.h"
#include "engine/render/metal/MetalUniformBlock.h"

namespace grelt {

namespace {

using MTL::LaneFloat;

// The fragment functions are MTL_SHADER: built for AVX2 too and picked at
// load, with the same bytes either way.

constexpr unsigned kPosition = static_cast<unsigned>(VertexAttribute::POSITION);
constexpr unsigned kTexcoord = static_cast<unsigned>(VertexAttribute::TEXCOORD);
constexpr unsigned kColor = static_cast<unsigned>(VertexAttribute::COLOR);
constexpr unsigned kNormal = static_cast<unsigned>(VertexAttribute::NORMAL);

// An all-zero block stands in when none is bound, so a stray draw shades
// black instead of reading nothing.
const MetalUniformBlock& uniforms(MTL::BufferView view) {
    static const MetalUniformBlock kEmpty{};
    const auto* block = view.as<MetalUniformBlock>();
    return block != nullptr ? *block : kEmpty;
}

glm::vec4 clipPosition(const MetalUniformBlock& u, const float* position) {
    return glm::make_mat4(u.worldViewProjectionMatrix) * glm::vec4(position[0], position[1], position[2], 1.0f);
}

void storePosition(MTL::VertexOutput& out, const glm::vec4& p) {
    out.position[0] = p.x;
    out.position[1] = p.y;
    out.position[2] = p.z;
    out.position[3] = p.w;
}

// Colored: varyings 0-3 colour, 4-5 texture coordinate.
void coloredVertex(const MTL::VertexInput& in, MTL::VertexOutput& out) {
    const MetalUniformBlock& u = uniforms(in.buffer(1));
    storePosition(out, clipPosition(u, in.attribute(kPosition)));
    const float* colour = in.attribute(kColor);
    for (int c = 0; c < 4; ++c) {
        out.varyings[c] = colour[c] * u.materialDiffuse[c];
    }
    out.varyings[4] = in.attribute(kTexcoord)[0];
    out.varyings[5] = in.attribute(kTexcoord)[1];
}

MTL_SHADER void coloredFragment(const MTL::FragmentInput& in, MTL::FragmentOutput& out) {
    LaneFloat texel[4];
    in.sample(0, in.varying(4), in.varying(5), texel);
    for (int c = 0; c < 4; ++c) {
        out.color[c] = in.varying(c) * texel[c];
    }
}

// Ambient: varyings 0-3 colour.
void ambientVertex(const MTL::VertexInput& in, MTL::VertexOutput& out) {
    const MetalUniformBlock& u = uniforms(in.buffer(1));
    storePosition(out, clipPosition(u, in.attribute(kPosition)));
    out.varyings[0] = u.globalAmbient[0];
    out.varyings[1] = u.globalAmbient[1];
    out.varyings[2] = u.globalAmbient[2];
    out.varyings[3] = 1.0f;
}

MTL_SHADER void ambientFragment(const MTL::FragmentInput& in, MTL::FragmentOutput& out) {
    for (int c = 0; c < 4; ++c) {
        out.color[c] = in.varying(c);
    }
}

// Lit mesh: varyings 0-2 view-space position, 3-5 view-space normal, 6-7
// texture coordinate.
void litVertex(const MTL::VertexInput& in, MTL::VertexOutput& out) {
    const MetalUniformBlock& u = uniforms(in.buffer(1));
    const float* p = in.attribute(kPosition);
    const float* n = in.attribute(kNormal);
    storePosition(out, clipPosition(u, p));
    const glm::vec4 viewPosition = glm::make_mat4(u.worldViewMatrix) * glm::vec4(p[0], p[1], p[2], 1.0f);
    const glm::mat3 normalMatrix(glm::make_vec3(u.normalMatrix), glm::make_vec3(u.normalMatrix + 4),
                                 glm::make_vec3(u.normalMatrix + 8));
    const glm::vec3 normal = normalMatrix * glm::vec3(n[0], n[1], n[2]);
    for (int c = 0; c < 3; ++c) {
        out.varyings[c] = viewPosition[c];
        out.varyings[3 + c] = normal[c];
    }
    out.varyings[6] = in.attribute(kTexcoord)[0];
    out.varyings[7] = in.attribute(kTexcoord)[1];
}

// The lit shader works on one 2x2 quad at a time with 4-lane vectors and
// the same operations in the same order as glm's scalar functions (dot sums
// x, y, then z; normalising divides by the length; max, min and mix as glm
// writes them), so every lane gets the bytes a per-pixel evaluation gives.
// pow and exp stay the C library's, called per lane that needs them.
typedef float Quad __attribute__((vector_size(16)));
typedef int QuadBits __attribute__((vector_size(16)));

struct Quad3 {
    Quad x, y, z;
};

Quad quadOf(const LaneFloat& lanes, unsigned q) {
    Quad v;
    __builtin_memcpy(&v, reinterpret_cast<const float*>(&lanes) + 4 * q, sizeof v);
    return v;
}

void storeQuad(LaneFloat& lanes, unsigned q, Quad v) {
    __builtin_memcpy(reinterpret_cast<float*>(&lanes) + 4 * q, &v, sizeof v);
}

Quad splat(float v) { return Quad{v, v, v, v}; }

Quad select(QuadBits when, Quad yes, Quad no) { return when ? yes : no; }

Quad dot(const Quad3& a, const Quad3& b) { return a.x * b.x + a.y * b.y + a.z * b.z; }

Quad dot(const Quad3& a, const glm::vec3& b) { return a.x * splat(b.x) + a.y * splat(b.y) + a.z * splat(b.z); }

// sqrtps rounds each lane as std::sqrt does; one instruction instead of four
// calls that keep errno.
Quad length(const Quad3& v) { return (Quad)_mm_sqrt_ps((__m128)dot(v, v)); }

// Zero where the length is not above 1e-12 (NaN included).
Quad3 safeNormalize(const Quad3& v) {
    const Quad l = length(v);
    const QuadBits ok = l > splat(1e-12f);
    return {select(ok, v.x / l, splat(0.0f)), select(ok, v.y / l, splat(0.0f)), select(ok, v.z / l, splat(0.0f))};
}

glm::vec3 safeNormalize(const glm::vec3& v) {
    const float length = glm::length(v);
    return length > 1e-12f ? v / length : glm::vec3(0.0f);
}

// glm::max(x, 0): NaN stays NaN.
Quad maxZero(Quad x) { return select(x < splat(0.0f), splat(0.0f), x); }

MTL_SHADER void litFragment(const MTL::FragmentInput& in, MTL::FragmentOutput& out) {
    const MetalUniformBlock& u = uniforms(in.buffer(1));
    LaneFloat texel[4];
    in.sample(0, in.varying(6), in.varying(7), texel);
    const bool shiny = u.materialShininess > 0.0f;
    // The light's direction is where its rays travel; the surface faces the
    // light when its normal points against them.
    glm::vec3 toLight[2];
    glm::vec3 lightColour[2];
    glm::vec3 lightHighlight[2];
    const float* lightDirections[2] = {u.light0Position, u.light1Position};
    const float* lightColors[2] = {u.light0Color, u.light1Color};
    for (int i = 0; i < 2; ++i) {
        toLight[i] = -safeNormalize(glm::make_vec3(lightDirections[i]));
        lightColour[i] = glm::make_vec3(lightColors[i]);
        lightHighlight[i] = lightColour[i] * glm::make_vec3(u.materialSpecular);
    }
    const glm::vec3 fogColor = glm::make_vec3(u.fogColor);
    for (unsigned q = 0; q < MTL::kQuadsPerBatch; ++q) {
        const unsigned quadMask = (in.mask >> (4 * q)) & 0xFu;
        // Lanes that are not written are not worth lighting.
        if (quadMask == 0) {
            continue;
        }
        const Quad3 position{quadOf(in.varying(0), q), quadOf(in.varying(1), q), quadOf(in.varying(2), q)};
        const Quad3 normal =
            safeNormalize(Quad3{quadOf(in.varying(3), q), quadOf(in.varying(4), q), quadOf(in.varying(5), q)});
        const Quad3 toEye = safeNormalize(Quad3{-position.x, -position.y, -position.z});
        Quad3 diffuseLight{splat(u.globalAmbient[0]), splat(u.globalAmbient[1]), splat(u.globalAmbient[2])};
        Quad3 highlight{splat(0.0f), splat(0.0f), splat(0.0f)};
        for (int i = 0; i < 2; ++i) {
            const Quad lambert = maxZero(dot(normal, toLight[i]));
            diffuseLight.x = diffuseLight.x + splat(lightColour[i].x) * lambert;
            diffuseLight.y = diffuseLight.y + splat(lightColour[i].y) * lambert;
            diffuseLight.z = diffuseLight.z + splat(lightColour[i].z) * lambert;
            if (!shiny) {
                continue;
            }
            const QuadBits lit = lambert > splat(0.0f);
            const Quad3 halfway = safeNormalize(
                Quad3{splat(toLight[i].x) + toEye.x, splat(toLight[i].y) + toEye.y, splat(toLight[i].z) + toEye.z});
            const Quad facing = maxZero(dot(normal, halfway));
            Quad power = splat(0.0f);
            for (int lane = 0; lane < 4; ++lane) {
                if (((quadMask >> lane) & 1u) && lit[lane]) {
                    power[lane] = std::pow(facing[lane], u.materialShininess);
                }
            }
            highlight.x = select(lit, highlight.x + splat(lightHighlight[i].x) * power, highlight.x);
            highlight.y = select(lit, highlight.y + splat(lightHighlight[i].y) * power, highlight.y);
            highlight.z = select(lit, highlight.z + splat(lightHighlight[i].z) * power, highlight.z);
        }
        const Quad baseR = quadOf(texel[0], q) * splat(u.materialDiffuse[0]);
        const Quad baseG = quadOf(texel[1], q) * splat(u.materialDiffuse[1]);
        const Quad baseB = quadOf(texel[2], q) * splat(u.materialDiffuse[2]);
        const Quad baseA = quadOf(texel[3], q) * splat(u.materialDiffuse[3]);
        const Quad3 colour{baseR * diffuseLight.x + highlight.x, baseG * diffuseLight.y + highlight.y,
                           baseB * diffuseLight.z + highlight.z};
        const Quad fogAmount = splat(u.fogDensity) * length(position);
        Quad visibility = splat(1.0f);
        for (int lane = 0; lane < 4; ++lane) {
            // exp(-0) is exactly 1: no fog costs no call.
            if (((quadMask >> lane) & 1u) && fogAmount[lane] != 0.0f) {
                visibility[lane] = glm::clamp(std::exp(-fogAmount[lane] * fogAmount[lane]), 0.0f, 1.0f);
            }
        }
        const Quad clear = splat(1.0f) - visibility;
        storeQuad(out.color[0], q, splat(fogColor.r) * clear + colour.x * visibility);
        storeQuad(out.color[1], q, splat(fogColor.g) * clear + colour.y * visibility);
        storeQuad(out.color[2], q, splat(fogColor.b) * clear + colour.z * visibility);
        storeQuad(out.color[3], q, baseA);
    }
}

// Beam: unlit, additive by its material. The texture runs along the beam's
// length (u) stretched by u_xTextureScale, so a shortened beam keeps its
// texel size; u_force pushes it along with the elapsed time, which makes the
// beam flow. Varyings 0-1 texture coordinate.
void beamVertex(const MTL::VertexInput& in, MTL::VertexOutput& out) {
    const MetalUniformBlock& u = uniforms(in.buffer(1));
    storePosition(out, clipPosition(u, in.attribute(kPosition)));
    out.varyings[0] = in.attribute(kTexcoord)[0] * u.xTextureScale - u.force * u.elapsedTime;
    out.varyings[1] = in.attribute(kTexcoord)[1];
}

MTL_SHADER void beamFragment(const MTL::FragmentInput& in, MTL::FragmentOutput& out) {
    const MetalUniformBlock& u = uniforms(in.buffer(1));
    LaneFloat texel[4];
    in.sample(0, in.varying(0), in.varying(1), texel);
    for (int c = 0; c < 4; ++c) {
        out.color[c] = texel[c] * u.materialDiffuse[c];
    }
}

}  // namespace

void registerMetalShaderFunctions() {
    static std::once_flag once;
    std::call_once(once, [] {
        MTL::registerVertexFunction("ColoredPass_VertexMain", coloredVertex, {kPosition, kTexcoord, kColor}, 6);
        // Both tint the texel they sample (by the vertex colour, by the
        // material's colour): blended draws skip where their textures are
        // empty, and the rasteriser draws them itself.
        MTL::registerFragmentFunction("ColoredPass_FragmentMain", coloredFragment, MTL::FragmentTraits{0, 4, 5, 0});
        MTL::registerVertexFunction("AmbientPass_VertexMain", ambientVertex, {kPosition}, 4);
        MTL::registerFragmentFunction("AmbientPass_FragmentMain", ambientFragment);
        MTL::registerVertexFunction("LitMesh_VertexMain", litVertex, {kPosition, kNormal, kTexcoord}, 8);
        MTL::registerFragmentFunction("LitMesh_FragmentMain", litFragment);
        MTL::registerVertexFunction("LaserBeam_VertexMain", beamVertex, {kPosition, kTexcoord}, 2);
        MTL::registerFragmentFunction("LaserBeam_FragmentMain", beamFragment,
                                      MTL::FragmentTraits{0, 0, 1, -1, 1, offsetof(MetalUniformBlock, materialDiffuse)});
        // The block fields each function reads: a draw whose fields stay the
        // same draws the same pixels, whatever other programs left in the
        // rest of the block, and the rasteriser may keep them.
#define GRELT_FIELD(name) MTL::ByteRange{offsetof(MetalUniformBlock, name), sizeof(MetalUniformBlock::name)}
        MTL::declareBufferReads("ColoredPass_VertexMain", 1,
                                {GRELT_FIELD(worldViewProjectionMatrix), GRELT_FIELD(materialDiffuse)});
        MTL::declareBufferReads("ColoredPass_FragmentMain", 1, {});
        MTL::declareBufferReads("AmbientPass_VertexMain", 1,
                                {GRELT_FIELD(worldViewProjectionMatrix), GRELT_FIELD(globalAmbient)});
        MTL::declareBufferReads("AmbientPass_FragmentMain", 1, {});
        MTL::declareBufferReads("LitMesh_VertexMain", 1,
                                {GRELT_FIELD(worldViewProjectionMatrix), GRELT_FIELD(worldViewMatrix),
                                 GRELT_FIELD(normalMatrix)});
        MTL::declareBufferReads("LitMesh_FragmentMain", 1,
                                {GRELT_FIELD(materialDiffuse), GRELT_FIELD(materialSpecular),
                                 GRELT_FIELD(materialShininess), GRELT_FIELD(light0Position), GRELT_FIELD(light0Color),
                                 GRELT_FIELD(light1Position), GRELT_FIELD(light1Color), GRELT_FIELD(globalAmbient),
                                 GRELT_FIELD(fogColor), GRELT_FIELD(fogDensity)});
        MTL::declareBufferReads("LaserBeam_VertexMain", 1,
                                {GRELT_FIELD(worldViewProjectionMatrix), GRELT_FIELD(xTextureScale), GRELT_FIELD(force),
                                 GRELT_FIELD(elapsedTime)});
        MTL::declareBufferReads("LaserBeam_FragmentMain", 1, {GRELT_FIELD(materialDiffuse)});
#undef GRELT_FIELD
    });
}

}  // namespace grelt

#include "engine/render/metal/ShaderFunctions.h"

#include <cmath>
#include <mutex>

#include <glm/glm.hpp>
#include <glm/gtc/type_ptr.hpp>

#include "Metal/Metal.h"
#include "engine/render/VertexFormat.h"
#include "engine/render/metal/MetalUniformBlock.h"

namespace grelt {

namespace {

using MTL::LaneFloat;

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

void coloredFragment(const MTL::FragmentInput& in, MTL::FragmentOutput& out) {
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

void ambientFragment(const MTL::FragmentInput& in, MTL::FragmentOutput& out) {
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

glm::vec3 safeNormalize(const glm::vec3& v) {
    const float length = glm::length(v);
    return length > 1e-12f ? v / length : glm::vec3(0.0f);
}

void litFragment(const MTL::FragmentInput& in, MTL::FragmentOutput& out) {
    const MetalUniformBlock& u = uniforms(in.buffer(1));
    LaneFloat texel[4];
    in.sample(0, in.varying(6), in.varying(7), texel);
    const glm::vec3 ambient = glm::make_vec3(u.globalAmbient);
    const glm::vec3 specular = glm::make_vec3(u.materialSpecular);
    const glm::vec3 fogColor = glm::make_vec3(u.fogColor);
    const float* lightDirections[2] = {u.light0Position, u.light1Position};
    const float* lightColors[2] = {u.light0Color, u.light1Color};
    for (unsigned lane = 0; lane < MTL::kLanes; ++lane) {
        // Lanes that are not written are not worth lighting.
        if (!((in.mask >> lane) & 1u)) {
            continue;
        }
        const glm::vec3 position(in.varying(0)[lane], in.varying(1)[lane], in.varying(2)[lane]);
        const glm::vec3 normal = safeNormalize(glm::vec3(in.varying(3)[lane], in.varying(4)[lane], in.varying(5)[lane]));
        const glm::vec3 toEye = safeNormalize(-position);
        glm::vec3 diffuseLight = ambient;
        glm::vec3 highlight(0.0f);
        for (int i = 0; i < 2; ++i) {
            // The light's direction is where its rays travel; the surface
            // faces the light when its normal points against them.
            const glm::vec3 toLight = -safeNormalize(glm::make_vec3(lightDirections[i]));
            const glm::vec3 colour = glm::make_vec3(lightColors[i]);
            const float lambert = glm::max(glm::dot(normal, toLight), 0.0f);
            diffuseLight += colour * lambert;
            if (u.materialShininess > 0.0f && lambert > 0.0f) {
                const glm::vec3 halfway = safeNormalize(toLight + toEye);
                highlight += colour * specular * std::pow(glm::max(glm::dot(normal, halfway), 0.0f), u.materialShininess);
            }
        }
        const glm::vec4 base(texel[0][lane] * u.materialDiffuse[0], texel[1][lane] * u.materialDiffuse[1],
                             texel[2][lane] * u.materialDiffuse[2], texel[3][lane] * u.materialDiffuse[3]);
        glm::vec3 colour = glm::vec3(base) * diffuseLight + highlight;
        const float fogAmount = u.fogDensity * glm::length(position);
        const float visibility = glm::clamp(std::exp(-fogAmount * fogAmount), 0.0f, 1.0f);
        colour = glm::mix(fogColor, colour, visibility);
        out.color[0][lane] = colour.r;
        out.color[1][lane] = colour.g;
        out.color[2][lane] = colour.b;
        out.color[3][lane] = base.a;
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

void beamFragment(const MTL::FragmentInput& in, MTL::FragmentOutput& out) {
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
        MTL::registerFragmentFunction("ColoredPass_FragmentMain", coloredFragment);
        MTL::registerVertexFunction("AmbientPass_VertexMain", ambientVertex, {kPosition}, 4);
        MTL::registerFragmentFunction("AmbientPass_FragmentMain", ambientFragment);
        MTL::registerVertexFunction("LitMesh_VertexMain", litVertex, {kPosition, kNormal, kTexcoord}, 8);
        MTL::registerFragmentFunction("LitMesh_FragmentMain", litFragment);
        MTL::registerVertexFunction("LaserBeam_VertexMain", beamVertex, {kPosition, kTexcoord}, 2);
        MTL::registerFragmentFunction("LaserBeam_FragmentMain", beamFragment);
    });
}

}  // namespace grelt

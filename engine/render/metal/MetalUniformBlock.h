/*
 * Lays out the uniform data shared by the CPU side and the shader functions, with field order and
 * padding fixed by compile-time checks. The back end writes material and sampler values by byte
 * offset, the shared state writes its fields by name, and each draw sends the whole block.
 */
#pragma once

#include <cstddef>
#include <cstdint>

namespace grelt {

// The 752 bytes every draw sends to buffer index 1 of both shader stages.
// Matrices are column-major; 3x3 matrices are three 16-byte columns. The
// sampler words hold texture units for the back end; shaders do not read
// them. The block belongs to the back end: a value stays until rewritten.
struct MetalUniformBlock {
    float worldViewProjectionMatrix[16];
    float worldViewMatrix[16];
    float viewMatrixInverse[16];
    float viewMatrix[16];
    float projectionMatrix[16];
    float worldMatrix[16];
    float worldMatrixInverse[16];
    // Three columns of four floats, 48 bytes; the fourth float of each column is filler. The seven
    // 4x4 matrices before it put this one at 7 x 64 = 448 and the next at 496.
    float normalMatrix[12];
    float worldViewMatrix3x3[12];
    float materialDiffuse[4];
    float materialSpecular[4];
    float materialShininess;
    float speed;
    float force;
    float xTextureScale;
    float time;
    float rimMinValue;
    std::uint32_t diffuseMap;
    std::uint32_t normalMap;
    std::uint32_t emissiveMap;
    std::uint32_t noiseMap;
    // The floats and words from 576 on end at 616; eight bytes more bring light0Position to 624, a
    // multiple of 16, as four-float vectors in Metal need.
    std::uint32_t padding0[2];
    float light0Position[4];
    float light0Color[4];
    float light1Position[4];
    float light1Color[4];
    float globalAmbient[4];
    float fogColor[4];
    float cameraPosition[4];
    float fogDensity;
    float elapsedTime;
    // Fills the last 16-byte row, so the size is 47 x 16 = 752.
    std::uint32_t padding1[2];
};

// The offsets of the material and sampler fields are also typed as plain numbers in the back end's
// table of named uniforms. Moving a field stops the build here, and that table has to change along
// with the checks, or a value would land in a neighbouring field.
static_assert(sizeof(MetalUniformBlock) == 752);
static_assert(offsetof(MetalUniformBlock, worldViewProjectionMatrix) == 0);
static_assert(offsetof(MetalUniformBlock, worldViewMatrix) == 64);
static_assert(offsetof(MetalUniformBlock, viewMatrixInverse) == 128);
static_assert(offsetof(MetalUniformBlock, viewMatrix) == 192);
static_assert(offsetof(MetalUniformBlock, projectionMatrix) == 256);
static_assert(offsetof(MetalUniformBlock, worldMatrix) == 320);
static_assert(offsetof(MetalUniformBlock, worldMatrixInverse) == 384);
static_assert(offsetof(MetalUniformBlock, normalMatrix) == 448);
static_assert(offsetof(MetalUniformBlock, worldViewMatrix3x3) == 496);
static_assert(offsetof(MetalUniformBlock, materialDiffuse) == 544);
static_assert(offsetof(MetalUniformBlock, materialSpecular) == 560);
static_assert(offsetof(MetalUniformBlock, materialShininess) == 576);
static_assert(offsetof(MetalUniformBlock, speed) == 580);
static_assert(offsetof(MetalUniformBlock, force) == 584);
static_assert(offsetof(MetalUniformBlock, xTextureScale) == 588);
static_assert(offsetof(MetalUniformBlock, time) == 592);
static_assert(offsetof(MetalUniformBlock, rimMinValue) == 596);
static_assert(offsetof(MetalUniformBlock, diffuseMap) == 600);
static_assert(offsetof(MetalUniformBlock, normalMap) == 604);
static_assert(offsetof(MetalUniformBlock, emissiveMap) == 608);
static_assert(offsetof(MetalUniformBlock, noiseMap) == 612);
static_assert(offsetof(MetalUniformBlock, padding0) == 616);
static_assert(offsetof(MetalUniformBlock, light0Position) == 624);
static_assert(offsetof(MetalUniformBlock, light0Color) == 640);
static_assert(offsetof(MetalUniformBlock, light1Position) == 656);
static_assert(offsetof(MetalUniformBlock, light1Color) == 672);
static_assert(offsetof(MetalUniformBlock, globalAmbient) == 688);
static_assert(offsetof(MetalUniformBlock, fogColor) == 704);
static_assert(offsetof(MetalUniformBlock, cameraPosition) == 720);
static_assert(offsetof(MetalUniformBlock, fogDensity) == 736);
static_assert(offsetof(MetalUniformBlock, elapsedTime) == 740);
static_assert(offsetof(MetalUniformBlock, padding1) == 744);

}  // namespace grelt

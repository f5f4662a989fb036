#pragma once
// One 2x2 quad as a 4-lane vector, lanes (x, y), (x+1, y), (x, y+1),
// (x+1, y+1): the unit of depth testing, texture level selection and
// filtering inside the kit.
#include "Metal/MTLLibrary.h"

#include <emmintrin.h>

// Hot loops are built twice, for AVX2 and for any x86-64, as shader
// functions may be (MTL_SHADER).
#define MTL_CPU_CLONES MTL_SHADER

namespace MTL::detail {

typedef float QuadFloat __attribute__((vector_size(16)));
typedef int QuadInt __attribute__((vector_size(16)));

namespace quad {
__attribute__((always_inline)) inline QuadFloat splat(float v) { return QuadFloat{v, v, v, v}; }
// Where a is NaN the result is b.
__attribute__((always_inline)) inline QuadFloat min(QuadFloat a, QuadFloat b) { return (QuadFloat)_mm_min_ps((__m128)a, (__m128)b); }
__attribute__((always_inline)) inline QuadFloat max(QuadFloat a, QuadFloat b) { return (QuadFloat)_mm_max_ps((__m128)a, (__m128)b); }
__attribute__((always_inline)) inline QuadFloat clamp(QuadFloat v, float lo, float hi) { return min(max(v, splat(lo)), splat(hi)); }
} // namespace quad

} // namespace MTL::detail

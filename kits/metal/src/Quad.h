#pragma once
// One 2x2 quad as a 4-lane vector, lanes (x, y), (x+1, y), (x, y+1),
// (x+1, y+1): the unit of depth testing, texture level selection and
// filtering inside the kit.
#include <emmintrin.h>

// Hot loops are built twice, for AVX2 and for any x86-64, and the dynamic
// loader picks one while it relocates the program. ThreadSanitizer's runtime
// is not up at that point and its instrumented picker crashes, so
// ThreadSanitizer builds keep the generic build only (GCC announces them
// with a macro, clang as a feature).
#if defined(__SANITIZE_THREAD__)
#define MTL_THREAD_SANITIZER 1
#elif defined(__has_feature)
#if __has_feature(thread_sanitizer)
#define MTL_THREAD_SANITIZER 1
#endif
#endif
#if defined(MTL_THREAD_SANITIZER)
#define MTL_CPU_CLONES
#else
#define MTL_CPU_CLONES __attribute__((target_clones("avx2", "default")))
#endif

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

#pragma once
// Interpolators drive a particle value (its colour or one parameter) over
// its life; initializers only set it at birth.
//
// The life ratio x of a particle is age / life time, clamped to [0, 1]
// (0 at birth, 1 at death; an immortal particle stays at 1 once its life
// time has passed). Interpolators are evaluated every step after ageing, so
// the value seen by a renderer matches the particle's current age.
//
// Colours are interpolated per channel in floating point and rounded to the
// nearest byte.
//
// An interpolator keeps no per-particle state itself; what it needs (random
// birth and death values, a random blend between two graph curves) lives in
// the group's data set for it, so one interpolator may serve many groups.

#include "SPK/Color.h"
#include "SPK/Random.h"
#include "SPK/SPKObject.h"

#include <cmath>
#include <cstddef>

namespace SPK {

// How values of each interpolated type are blended, drawn and stored as floats.
template <class T> struct ValueTraits;

template <> struct ValueTraits<float> {
    static constexpr std::size_t components = 1;
    static float lerp(float a, float b, float t) { return a + (b - a) * t; }
    static float random(float a, float b, Random& rng) { return rng.range(a, b); }
    static void store(float v, float* out) { out[0] = v; }
    static float load(const float* in) { return in[0]; }
};

template <> struct ValueTraits<Color> {
    static constexpr std::size_t components = 4;
    static std::uint8_t toByte(float v) {
        v = std::round(v);
        return static_cast<std::uint8_t>(v < 0.0f ? 0.0f : (v > 255.0f ? 255.0f : v));
    }
    static Color lerp(const Color& a, const Color& b, float t) {
        Color c;
        for (int i = 0; i < 4; ++i) c[i] = toByte(a[i] + (static_cast<float>(b[i]) - a[i]) * t);
        return c;
    }
    static Color random(const Color& a, const Color& b, Random& rng) {
        Color c;
        for (int i = 0; i < 4; ++i) c[i] = toByte(rng.range(a[i], b[i]));
        return c;
    }
    static void store(const Color& v, float* out) {
        for (int i = 0; i < 4; ++i) out[i] = v[i];
    }
    static Color load(const float* in) {
        Color c;
        for (int i = 0; i < 4; ++i) c[i] = toByte(in[i]);
        return c;
    }
};

template <class T> class Interpolator : public SPKObject {
public:
    // Floats the interpolator keeps per particle in its group's data set.
    virtual std::size_t dataStride() const { return 0; }
    // True for initializers: the value is set at birth and left alone after.
    virtual bool isInitializer() const { return false; }
    // Sets up a newborn particle: fills its data (dataStride() floats) and its value at ratio 0.
    virtual void birth(T& value, float* data, Random& random) const = 0;
    // Value at the life ratio (not called for initializers).
    virtual void interpolate(T& value, float ratio, const float* data) const = 0;
};

} // namespace SPK

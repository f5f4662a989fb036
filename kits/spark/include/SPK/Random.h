#pragma once
// The kit's random numbers. Every system owns one generator, so a system's
// run depends only on its seed and the steps it is given, never on other
// systems or on the order in which systems are updated.
//
// New systems (and deep copies) take their seed from a kit-wide seed
// sequence: after setGlobalSeed(s) the n-th system created gets the same
// seed in every run. System::setSeed overrides it per system.

#include "SPK/Defs.h"

#include <cstdint>

namespace SPK {

class Random {
public:
    explicit Random(std::uint64_t seed = 0) { setSeed(seed); }

    void setSeed(std::uint64_t seed);

    // 32 uniformly distributed bits.
    std::uint32_t next();
    // Uniform in [0, 1).
    float uniform() { return static_cast<float>(next() >> 8) * (1.0f / 16777216.0f); }
    // Uniform in [a, b) (a when a == b; the bounds may come in either order).
    float range(float a, float b) { return a + (b - a) * uniform(); }
    // Uniform integer in [a, b], a <= b.
    int rangeInt(int a, int b);
    // Uniformly distributed on the unit sphere.
    Vector3D unitVector();

    bool operator==(const Random& other) const { return state_ == other.state_; }

private:
    std::uint64_t state_ = 0;
};

// Restarts the kit-wide seed sequence used by new systems.
void setGlobalSeed(std::uint64_t seed);
// Next seed of the sequence (thread-safe).
std::uint64_t nextSystemSeed();

} // namespace SPK

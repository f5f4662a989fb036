/*
 * Supplies the random numbers and the seeds for independent generators. Each Random advances its
 * own 64-bit state, while system seeds come from a shared atomic seed and counter.
 */
#include "SPK/Random.h"

#include <algorithm>
#include <atomic>
#include <cmath>

namespace SPK {

namespace {

std::uint64_t splitMix(std::uint64_t x) {
    x += 0x9E3779B97F4A7C15ull;
    x = (x ^ (x >> 30)) * 0xBF58476D1CE4E5B9ull;
    x = (x ^ (x >> 27)) * 0x94D049BB133111EBull;
    return x ^ (x >> 31);
}

constexpr std::uint64_t kDefaultGlobalSeed = 0x5EED5EED12345678ull;
std::atomic<std::uint64_t> globalSeed{kDefaultGlobalSeed};
std::atomic<std::uint64_t> systemCounter{0};

} // namespace

// Mixing the seed first makes neighbouring seeds start from widely different states.
void Random::setSeed(std::uint64_t seed) { state_ = splitMix(seed); }

std::uint32_t Random::next() {
    // PCG-style 64-bit LCG with an xorshift-rotate output.
    const std::uint64_t old = state_;
    state_ = old * 6364136223846793005ull + 1442695040888963407ull;
    const auto xorshifted = static_cast<std::uint32_t>(((old >> 18u) ^ old) >> 27u);
    const auto rot = static_cast<std::uint32_t>(old >> 59u);
    // The mask matters when rot is 0: shifting a 32-bit value by 32 is undefined, and the mask
    // turns it into a shift by 0.
    return (xorshifted >> rot) | (xorshifted << ((32u - rot) & 31u));
}

int Random::rangeInt(int a, int b) {
    if (b <= a) return a;
    // Both ends are included, and 64-bit arithmetic holds even the full int range. For 3 to 7 the
    // span is 5, so a draw of 12 gives 3 + 2 = 5.
    const std::uint64_t span = static_cast<std::uint64_t>(static_cast<std::int64_t>(b) - a) + 1;
    return static_cast<int>(a + static_cast<std::int64_t>(next() % span));
}

Vector3D Random::unitVector() {
    // Uniform height and uniform angle give directions spread evenly over the sphere.
    const float z = range(-1.0f, 1.0f);
    const float angle = range(0.0f, 6.2831853f);
    const float r = std::sqrt(std::max(0.0f, 1.0f - z * z));
    return {r * std::cos(angle), r * std::sin(angle), z};
}

void setGlobalSeed(std::uint64_t seed) {
    globalSeed.store(seed);
    // Restarting the counter makes the same global seed yield the same sequence of system seeds.
    systemCounter.store(0);
}

std::uint64_t nextSystemSeed() { return splitMix(globalSeed.load() ^ splitMix(systemCounter.fetch_add(1))); }

} // namespace SPK

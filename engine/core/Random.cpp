/*
 * Draws numbers from one shared engine, so each draw or reseed affects later callers.
 */
#include "engine/core/Random.h"

#include <chrono>
#include <cmath>
#include <random>

namespace grelt::utils {
namespace {

std::mt19937& generator() {
    static std::mt19937 engine(5489u);
    return engine;
}

} // namespace

void srand(std::uint32_t seed) {
    generator().seed(seed);
}

void srandReset() {
    const auto ticks = std::chrono::steady_clock::now().time_since_epoch().count();
    srand(static_cast<std::uint32_t>(ticks));
}

int rand() {
    return static_cast<int>(generator()() >> 17);
}

std::int32_t randIntRange(std::int32_t a, std::int32_t b) {
    // Equal bounds must leave here: a range of 1 would wrap bucket to 0, the divisor.
    if (a >= b) {
        return a;
    }
    const std::uint32_t x = generator()();
    const std::uint32_t range = static_cast<std::uint32_t>(b) - static_cast<std::uint32_t>(a) + 1u;
    // Range 0 spans all 2^32 values; for 6, bucket 715827883 takes the largest draw to 5.
    const std::uint32_t bucket = range == 0 ? 1u : 0xFFFFFFFFu / range + 1u;
    return static_cast<std::int32_t>(static_cast<std::uint32_t>(a) + x / bucket);
}

float randFloatRange(float a, float b) {
    if (!(b > a)) {
        return a;
    }
    const std::uint32_t x = generator()();
    // Large draws round up to 2^32 as floats, so b is reachable.
    return std::fma(static_cast<float>(x), (b - a) * 0x1p-32f, a);
}

} // namespace grelt::utils

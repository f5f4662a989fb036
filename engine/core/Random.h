#pragma once

#include <cstdint>

// The engine's random generator: one process-wide MT19937, seeded with 5489
// at start. Not thread-safe: main thread only. Seed it for reproducible runs.
namespace grelt::utils {

void srand(std::uint32_t seed);
// Reseeds from the monotonic clock.
void srandReset();
// 0 to 32767.
int rand();
// In [a, b]; a when a >= b, without drawing.
std::int32_t randIntRange(std::int32_t a, std::int32_t b);
// In [a, b]; a when b <= a, without drawing.
float randFloatRange(float a, float b);

} // namespace grelt::utils

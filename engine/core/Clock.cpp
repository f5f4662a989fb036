/*
 * Reads the system clock and turns differences into float seconds; these go negative if the clock
 * is set back meanwhile.
 */
#include "engine/core/Clock.h"

namespace grelt::utils {

TimePoint now() {
    return std::chrono::system_clock::now();
}

float secondsBetween(TimePoint t1, TimePoint t0) {
    const auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(t1 - t0).count();
    return static_cast<float>(ms) / 1000.0f;
}

float secondsSince(TimePoint t0) {
    return secondsBetween(now(), t0);
}

} // namespace grelt::utils

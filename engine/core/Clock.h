#pragma once

#include <chrono>

// Wall-clock time points and their differences, with millisecond resolution.
namespace grelt::utils {

using TimePoint = std::chrono::system_clock::time_point;

TimePoint now();
// t1 - t0 in seconds, truncated to whole milliseconds.
float secondsBetween(TimePoint t1, TimePoint t0);
float secondsSince(TimePoint t0);

} // namespace grelt::utils

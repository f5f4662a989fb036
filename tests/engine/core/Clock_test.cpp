/*
 * Checks that time differences are the first point minus the second, in seconds, with anything
 * below a millisecond dropped: 1999 microseconds give 0.001.
 */
#include "engine/core/Clock.h"

#include <gtest/gtest.h>

namespace grelt::utils {
namespace {

TEST(Clock, DifferencesTruncateToWholeMilliseconds) {
    const TimePoint t0 = now();
    EXPECT_FLOAT_EQ(secondsBetween(t0 + std::chrono::microseconds(1999), t0), 0.001f);
    EXPECT_FLOAT_EQ(secondsBetween(t0 + std::chrono::microseconds(999), t0), 0.0f);
    EXPECT_FLOAT_EQ(secondsBetween(t0 + std::chrono::seconds(90), t0), 90.0f);
    // An earlier first argument gives a negative result, not zero or an absolute value.
    EXPECT_FLOAT_EQ(secondsBetween(t0, t0 + std::chrono::milliseconds(2500)), -2.5f);
}

TEST(Clock, SecondsSinceAPastPointIsNotNegative) {
    const TimePoint past = now() - std::chrono::seconds(3);
    EXPECT_GE(secondsSince(past), 3.0f);
}

} // namespace
} // namespace grelt::utils

/*
 * Holds the random helpers to an exact, reproducible sequence by running std::mt19937 beside them
 * with the same seed. All the helpers draw from one shared generator, so each test seeds it first,
 * and an extra or missing draw shows up as a mismatch in the next number.
 */
#include "engine/core/Random.h"

#include <gtest/gtest.h>
#include <random>
#include <set>

namespace grelt::utils {
namespace {

TEST(Random, SeededSequenceIsTheStandardMersenneTwister) {
    // 5489 is the standard's default seed, so the unseeded reference matches. Shifting a 32-bit
    // draw right by 17 leaves 15 bits, 0 to 32767.
    srand(5489);
    std::mt19937 reference;
    EXPECT_EQ(rand(), static_cast<int>(reference() >> 17));
    srand(12345);
    std::mt19937 seeded(12345);
    for (int i = 0; i < 100; ++i) {
        EXPECT_EQ(rand(), static_cast<int>(seeded() >> 17));
    }
}

TEST(Random, SameSeedSameRun) {
    srand(77);
    std::vector<int> a;
    for (int i = 0; i < 20; ++i) {
        a.push_back(randIntRange(-100, 100));
    }
    srand(77);
    for (int i = 0; i < 20; ++i) {
        EXPECT_EQ(randIntRange(-100, 100), a[i]);
    }
}

TEST(Random, EmptyRangesReturnTheLowerBoundWithoutDrawing) {
    srand(9);
    EXPECT_EQ(randIntRange(5, 5), 5);
    EXPECT_EQ(randIntRange(7, 3), 7);
    EXPECT_EQ(randFloatRange(2.0f, 2.0f), 2.0f);
    EXPECT_EQ(randFloatRange(3.0f, 1.0f), 3.0f);
    std::mt19937 reference(9);
    EXPECT_EQ(rand(), static_cast<int>(reference() >> 17)) << "nothing was drawn above";
}

TEST(Random, RangesStayInsideTheirBounds) {
    srand(1);
    std::set<int> seen;
    for (int i = 0; i < 2000; ++i) {
        const int v = randIntRange(0, 1);
        ASSERT_TRUE(v == 0 || v == 1);
        seen.insert(v);
        const int w = randIntRange(-3, 3);
        ASSERT_GE(w, -3);
        ASSERT_LE(w, 3);
        const float f = randFloatRange(-1.5f, 2.5f);
        ASSERT_GE(f, -1.5f);
        ASSERT_LE(f, 2.5f);
        const int r = rand();
        ASSERT_GE(r, 0);
        ASSERT_LE(r, 32767);
    }
    // Both ends of 0..1 turned up, so the upper bound is inclusive.
    EXPECT_EQ(seen.size(), 2u);
    // The full 32-bit range must not divide by zero.
    const auto full = randIntRange(INT32_MIN, INT32_MAX);
    (void)full;
    srand(1);
    std::mt19937 reference(1);
    const std::uint32_t x = reference();
    // This range holds 2^32 values, a count that wraps to 0 in 32 bits. The raw draw is then added
    // to the lower bound modulo 2^32: x = 0 gives INT32_MIN, x = 0xFFFFFFFF gives INT32_MAX.
    EXPECT_EQ(randIntRange(INT32_MIN, INT32_MAX), static_cast<std::int32_t>(0x80000000u + x));
}

} // namespace
} // namespace grelt::utils

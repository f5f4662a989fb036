/*
 * Checks that equal seeds repeat a sequence, that draws respect their bounds, and that the global
 * seed restarts the system seeds.
 */
#include "SparkTestSupport.h"

#include <gtest/gtest.h>

using namespace SPK;

namespace {

TEST(Random, SeededSequencesRepeatAndStayInRange) {
    Random a(77), b(77), c(78);
    bool differs = false;
    for (int i = 0; i < 1000; ++i) {
        const float x = a.range(-2.0f, 3.0f);
        EXPECT_EQ(x, b.range(-2.0f, 3.0f));
        EXPECT_GE(x, -2.0f);
        EXPECT_LT(x, 3.0f);
        differs |= x != c.range(-2.0f, 3.0f);
        const int k = a.rangeInt(4, 6);
        // The generator b must repeat each kind of draw that a makes, or the two sequences fall
        // out of step and the next comparison fails.
        b.rangeInt(4, 6);
        // Integer ranges include both ends, unlike the float range above.
        EXPECT_TRUE(k >= 4 && k <= 6);
        const Vector3D u = a.unitVector();
        b.unitVector();
        EXPECT_NEAR(glm::length(u), 1.0f, 1e-5f);
    }
    EXPECT_TRUE(differs);
}

TEST(Random, GlobalSeedSequenceRestarts) {
    setGlobalSeed(3);
    const std::uint64_t first = nextSystemSeed();
    const std::uint64_t second = nextSystemSeed();
    setGlobalSeed(3);
    EXPECT_EQ(nextSystemSeed(), first);
    EXPECT_EQ(nextSystemSeed(), second);
    EXPECT_NE(first, second);
}

} // namespace

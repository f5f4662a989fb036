/*
 * Checks how a value evolves over a particle's life ratio, for constant, random, straight-line and
 * keyed-graph interpolators. The tests go through sample(), which performs one birth and then
 * evaluates that same particle at several ratios, so the values returned together share one set of
 * per-particle data. A fixed seed makes a birth repeatable, and the range tests loop over seeds to
 * get many particles. Graph tests also cover key order, equal keys, keys beyond ratio 1 and the
 * blend between two curves.
 */
#include "SparkTestSupport.h"

#include <gtest/gtest.h>

using namespace SPK;

namespace {

// Value of an interpolator for one particle at the given life ratios.
template <class T> std::vector<T> sample(const Interpolator<T>& interpolator, std::vector<float> ratios, std::uint64_t seed = 1) {
    // The seed stands for the particle: the same seed gives the same random draws at birth,
    // another seed gives another particle.
    Random random(seed);
    // The extra float keeps the vector non-empty when the stride is 0, so data() still points at
    // real storage.
    std::vector<float> data(interpolator.dataStride() + 1);
    T value{};
    interpolator.birth(value, data.data(), random);
    std::vector<T> out;
    for (float r : ratios) {
        T v = value;
        // Each ratio starts from a fresh copy of the birth value, so results do not depend on the
        // order of the ratios. An initializer is not interpolated; its birth value holds for life.
        if (!interpolator.isInitializer()) interpolator.interpolate(v, r, data.data());
        out.push_back(v);
    }
    return out;
}

TEST(Interpolator, FloatValuesAtLifeRatios) {
    // Keys are added out of order on purpose. Ratio 0.25 lies halfway between the keys at 0 and
    // 0.5, so the value is halfway from 0 to 10, which is 5.
    auto graph = GraphInterpolator<float>::create();
    graph->addEntry(0.5f, 10.0f);
    graph->addEntry(0.0f, 0.0f);
    graph->addEntry(1.0f, 4.0f);
    // Two keys at the same ratio form a step. Ratios 0 and 0.25 lie before the first key and hold
    // its value 1; at 0.5 and after, the key added last wins with 7.
    auto jump = GraphInterpolator<float>::create();
    jump->addEntry(0.5f, 1.0f);
    jump->addEntry(0.5f, 7.0f);
    auto late = GraphInterpolator<float>::create();
    late->addEntry(0.25f, 2.0f);
    // The span from 0.25 to 3 is 2.75 wide, so at death (ratio 1) the value has covered 0.75 /
    // 2.75 of the rise of 6 and stands near 3.64, not 8.
    late->addEntry(3.0f, 8.0f); // a key beyond death is only approached
    struct Case {
        const char* name;
        Ref<Interpolator<float>> interpolator;
        std::vector<float> expected; // at ratios 0, 0.25, 0.5, 1
    };
    const Case cases[] = {
        {"simple", SimpleInterpolator<float>::create(2.0f, 6.0f), {2.0f, 3.0f, 4.0f, 6.0f}},
        {"graph", graph, {0.0f, 5.0f, 10.0f, 4.0f}},
        {"graph with a jump", jump, {1.0f, 1.0f, 7.0f, 7.0f}},
        {"graph key past death", late, {2.0f, 2.0f, 2.0f + 6.0f * 0.25f / 2.75f, 2.0f + 6.0f * 0.75f / 2.75f}},
        {"default initializer", DefaultInitializer<float>::create(3.5f), {3.5f, 3.5f, 3.5f, 3.5f}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const auto values = sample(*c.interpolator, {0.0f, 0.25f, 0.5f, 1.0f});
        for (std::size_t i = 0; i < values.size(); ++i) EXPECT_NEAR(values[i], c.expected[i], 1e-5f) << "ratio #" << i;
    }
}

// Colours are compared exactly, so rounding matters. The midpoint of 255 and 0 is 127.5 and must
// give 128. In the flash, ratio 0.125 is a quarter of the way from 0.1 to 0.2, so alpha is 255 *
// 0.75 = 191.25, giving 191.
TEST(Interpolator, ColourValuesAtLifeRatiosRoundPerChannel) {
    auto graph = GraphInterpolator<Color>::create();
    // A flash: transparent, opaque at 0.1, transparent from 0.2 on.
    graph->addEntry(0.0f, Color(10, 20, 30, 0));
    graph->addEntry(0.1f, Color(10, 20, 30, 255));
    graph->addEntry(0.2f, Color(10, 20, 30, 0));
    graph->addEntry(2.0f, Color(10, 20, 30, 0));
    struct Case {
        const char* name;
        Ref<Interpolator<Color>> interpolator;
        std::vector<float> ratios;
        std::vector<Color> expected;
    };
    const Case cases[] = {
        {"simple", SimpleInterpolator<Color>::create(Color(255, 0, 0, 255), Color(0, 0, 255, 0)), {0.0f, 0.5f, 1.0f},
         {Color(255, 0, 0, 255), Color(128, 0, 128, 128), Color(0, 0, 255, 0)}},
        {"graph flash", graph, {0.0f, 0.1f, 0.125f, 0.5f, 1.0f},
         {Color(10, 20, 30, 0), Color(10, 20, 30, 255), Color(10, 20, 30, 191), Color(10, 20, 30, 0), Color(10, 20, 30, 0)}},
        {"default initializer", DefaultInitializer<Color>::create(Color(1, 2, 3, 4)), {0.0f, 1.0f},
         {Color(1, 2, 3, 4), Color(1, 2, 3, 4)}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const auto values = sample(*c.interpolator, c.ratios);
        for (std::size_t i = 0; i < values.size(); ++i) {
            EXPECT_EQ(values[i], c.expected[i]) << "ratio " << c.ratios[i] << ": " << int(values[i].r) << ","
                                                << int(values[i].g) << "," << int(values[i].b) << "," << int(values[i].a);
        }
    }
}

TEST(Interpolator, RandomKindsDrawPerParticleWithinTheirRanges) {
    auto random = RandomInterpolator<float>::create(1.0f, 2.0f, 5.0f, 6.0f);
    auto initializer = RandomInitializer<float>::create(-3.0f, -1.0f);
    std::vector<float> births;
    for (std::uint64_t seed = 1; seed <= 50; ++seed) {
        const auto v = sample(*random, {0.0f, 0.5f, 1.0f}, seed);
        EXPECT_GE(v[0], 1.0f);
        EXPECT_LT(v[0], 2.0f);
        EXPECT_GE(v[2], 5.0f);
        EXPECT_LT(v[2], 6.0f);
        EXPECT_NEAR(v[1], (v[0] + v[2]) / 2, 1e-5f); // straight line between the particle's own ends
        births.push_back(v[0]);
        const auto fixed = sample(*initializer, {0.0f, 1.0f}, seed);
        EXPECT_GE(fixed[0], -3.0f);
        EXPECT_LT(fixed[0], -1.0f);
        EXPECT_EQ(fixed[0], fixed[1]);
    }
    // Without this check an interpolator that ignored the generator and returned one constant
    // inside the range would pass.
    EXPECT_NE(births.front(), births.back());
}

TEST(Interpolator, GraphBlendsBetweenItsTwoCurvesPerParticle) {
    auto graph = GraphInterpolator<float>::create();
    graph->addEntry(0.0f, 0.0f, 10.0f);
    // Both curves rise by exactly 100, so the difference between the two ends is 100 for whatever
    // blend was drawn at birth. A blend of 0.3, for example, gives 3 and then 103; a blend redrawn
    // at each call would break the equality.
    graph->addEntry(1.0f, 100.0f, 110.0f);
    for (std::uint64_t seed = 1; seed <= 20; ++seed) {
        const auto v = sample(*graph, {0.0f, 1.0f}, seed);
        EXPECT_GE(v[0], 0.0f);
        EXPECT_LE(v[0], 10.0f);
        EXPECT_NEAR(v[1] - v[0], 100.0f, 1e-4f); // the same blend all life long
    }
}

TEST(Interpolator, GraphKeepsEntriesInAscendingOrderAndFileOrderForTies) {
    auto graph = GraphInterpolator<float>::create();
    graph->addEntry(0.7f, 1.0f);
    graph->addEntry(0.2f, 2.0f);
    // Shares ratio 0.7 with the first entry and must stay behind it. Swapping equal keys would
    // reverse the direction of a step in the graph.
    graph->addEntry(0.7f, 3.0f);
    graph->addEntry(0.0f, 4.0f);
    std::vector<std::pair<float, float>> entries;
    for (const auto& e : graph->getEntries()) entries.emplace_back(e.x, e.y0);
    EXPECT_EQ(entries, (std::vector<std::pair<float, float>>{{0.0f, 4.0f}, {0.2f, 2.0f}, {0.7f, 1.0f}, {0.7f, 3.0f}}));
}

} // namespace

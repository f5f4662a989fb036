/*
 * Checks the arithmetic of quad rendering without drawing anything: texture atlas cells, settings
 * and the splitting of large groups into batches. Bad atlas input must lead to a usable cell or
 * dimension.
 */
#include "SparkTestSupport.h"

#include <gtest/gtest.h>

#include <cmath>

using namespace SPK;
using spktest::LogCapture;

namespace {

TEST(QuadRenderBehavior, AtlasCells) {
    struct Case {
        int columns, rows;
        float index;
        AtlasCell expected;
    };
    // Index 5 in a 4 by 2 atlas is column 5 % 4 = 1 and row 5 / 4 = 1, so u runs from 0.25 to 0.5
    // and v from 0.5 to 1. Fractions are cut off, not rounded, so 5.9 is still cell 5. Index 9
    // wraps to 9 - 8 = 1, and NaN is treated as 0.
    const Case cases[] = {
        {4, 2, 5.0f, {0.25f, 0.5f, 0.5f, 1.0f}},
        {4, 2, 5.9f, {0.25f, 0.5f, 0.5f, 1.0f}},
        {4, 2, 0.0f, {0.0f, 0.25f, 0.0f, 0.5f}},
        {4, 2, 9.0f, {0.25f, 0.5f, 0.0f, 0.5f}},  // wraps past the last cell
        {4, 2, -3.0f, {0.0f, 0.25f, 0.0f, 0.5f}}, // negative counts as 0
        {4, 2, NAN, {0.0f, 0.25f, 0.0f, 0.5f}},
        {1, 1, 3.0f, {0.0f, 1.0f, 0.0f, 1.0f}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.index);
        QuadRenderBehavior quad;
        quad.setAtlasDimensions(c.columns, c.rows);
        const AtlasCell cell = quad.computeAtlasCell(c.index);
        EXPECT_FLOAT_EQ(cell.uMin, c.expected.uMin);
        EXPECT_FLOAT_EQ(cell.uMax, c.expected.uMax);
        EXPECT_FLOAT_EQ(cell.vMin, c.expected.vMin);
        EXPECT_FLOAT_EQ(cell.vMax, c.expected.vMax);
    }
}

TEST(QuadRenderBehavior, SettingsAndBadAtlas) {
    LogCapture log;
    QuadRenderBehavior quad(2.0f, 3.0f);
    EXPECT_EQ(quad.getScaleX(), 2.0f);
    EXPECT_EQ(quad.getScaleY(), 3.0f);
    EXPECT_EQ(quad.getTexturingMode(), TEXTURE_MODE_NONE);
    // Both dimensions are invalid and both become 1, but the call reports once.
    quad.setAtlasDimensions(0, -2);
    EXPECT_EQ(quad.getAtlasDimensionX(), 1);
    EXPECT_EQ(quad.getAtlasDimensionY(), 1);
    EXPECT_EQ(log.messages.size(), 1u);
    quad.setAtlasDimensions(4, 8);
    EXPECT_FLOAT_EQ(quad.getAtlasReciprocalX(), 0.25f);
    EXPECT_FLOAT_EQ(quad.getAtlasReciprocalY(), 0.125f);
}

TEST(QuadRenderBehavior, LargeGroupsSplitIntoSixteenBitBatches) {
    EXPECT_EQ(QuadRenderBehavior::MAX_QUADS_PER_16BIT_BATCH, 10922u);
    std::vector<std::pair<std::size_t, std::size_t>> batches;
    QuadRenderBehavior::forEachQuadBatch(25000, [&](std::size_t first, std::size_t count) { batches.emplace_back(first, count); });
    // Each batch starts where the previous one ended: 10922 + 10922 = 21844, and the remaining
    // 3156 complete the 25000.
    EXPECT_EQ(batches, (std::vector<std::pair<std::size_t, std::size_t>>{{0, 10922}, {10922, 10922}, {21844, 3156}}));
    batches.clear();
    // An empty group must not produce a batch of zero quads.
    QuadRenderBehavior::forEachQuadBatch(0, [&](std::size_t first, std::size_t count) { batches.emplace_back(first, count); });
    EXPECT_TRUE(batches.empty());
}

} // namespace

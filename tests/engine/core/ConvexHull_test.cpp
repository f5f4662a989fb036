#include "engine/core/ConvexHull.h"

#include <algorithm>
#include <gtest/gtest.h>

namespace grelt {
namespace {

TEST(ConvexHull, HullOfACubeWithInnerPointsKeepsTheCornerRegion) {
    // Two parts: the cube corners, and points well inside it; interleaved
    // with a normal to exercise the stride.
    struct Vertex {
        float position[3];
        float normal[3];
    };
    std::vector<Vertex> corners;
    for (int i = 0; i < 8; ++i) {
        corners.push_back({{i & 1 ? 1.0f : -1.0f, i & 2 ? 1.0f : -1.0f, i & 4 ? 1.0f : -1.0f}, {0, 1, 0}});
    }
    std::vector<float> inner{0, 0, 0, 0.2f, 0.1f, -0.3f, -0.5f, 0.5f, 0.5f};
    const HullPointSet parts[] = {{corners.data(), corners.size(), sizeof(Vertex)}, {inner.data(), 3}};

    MallocAllocator allocator;
    std::vector<glm::vec4> hull;
    computeConvexHull(parts, hull, allocator);
    EXPECT_EQ(allocator.getAllocatedBytes(), 0u) << "shape and builder go back to the allocator";
    ASSERT_GE(hull.size(), 8u);
    for (const auto& p : hull) {
        EXPECT_EQ(p.w, 0.0f);
        // Every hull point lies on the cube's surface (up to Bullet's margin handling).
        const float extent = std::max({std::abs(p.x), std::abs(p.y), std::abs(p.z)});
        EXPECT_GT(extent, 0.9f);
        EXPECT_LT(extent, 1.1f);
    }
}

TEST(ConvexHull, EmptyInputAddsNothing) {
    MallocAllocator allocator;
    std::vector<glm::vec4> hull;
    computeConvexHull({}, hull, allocator);
    const HullPointSet none[] = {{nullptr, 5}};
    computeConvexHull(none, hull, allocator);
    EXPECT_TRUE(hull.empty());
    EXPECT_EQ(allocator.getAllocatedBytes(), 0u);
}

} // namespace
} // namespace grelt

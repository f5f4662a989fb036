/*
 * Checks that a bounding box grown point by point becomes valid once it has extent on all three
 * axes, and that its two corners hold the smallest and largest value seen on each axis, whichever
 * point brought them.
 */
#include "engine/core/AABB.h"

#include <gtest/gtest.h>

namespace grelt {
namespace {

TEST(AABB, ValidOnlyWithExtentOnEveryAxis) {
    AABB box;
    EXPECT_FALSE(box.isValid());
    box.updateBounds({0, 0, 0});
    EXPECT_FALSE(box.isValid()) << "a single point has no extent";
    box.updateBounds({1, 1, 0});
    EXPECT_FALSE(box.isValid()) << "flat on z";
    box.updateBounds({1, 1, 1});
    EXPECT_TRUE(box.isValid());
    EXPECT_EQ(box.minPoint(), glm::vec3(0, 0, 0));
    EXPECT_EQ(box.maxPoint(), glm::vec3(1, 1, 1));
}

TEST(AABB, GrowsPerAxisAndResets) {
    AABB box;
    box.updateBounds({-2, 5, 1});
    box.updateBounds({3, -1, 0.5f});
    EXPECT_EQ(box.minPoint(), glm::vec3(-2, -1, 0.5f));
    EXPECT_EQ(box.maxPoint(), glm::vec3(3, 5, 1));
    BoundingVolume& volume = box;
    // Resetting through the base reference empties the same box: the next point becomes both
    // corners, so nothing of the earlier range survives.
    volume.reset();
    EXPECT_FALSE(volume.isValid());
    volume.updateBounds({4, 4, 4});
    EXPECT_EQ(box.minPoint(), glm::vec3(4));
    EXPECT_EQ(box.maxPoint(), glm::vec3(4));
}

} // namespace
} // namespace grelt

/*
 * Checks that the set keeps insertion order, refuses duplicates and reports whether insert and
 * erase changed anything; 30, erased and inserted again, moves from third place to the end.
 */
#include "engine/world/InsertionOrderedSet.h"

#include <gtest/gtest.h>

#include <vector>

namespace grelt {
namespace {

TEST(InsertionOrderedSet, IteratesInInsertionOrderAcrossErasures) {
    InsertionOrderedSet<int> set;
    for (int value : {40, 10, 30, 20}) {
        EXPECT_TRUE(set.insert(value));
    }
    EXPECT_FALSE(set.insert(10));
    EXPECT_TRUE(set.erase(30));
    EXPECT_FALSE(set.erase(30));
    EXPECT_TRUE(set.insert(30));
    EXPECT_EQ(std::vector<int>(set.begin(), set.end()), (std::vector<int>{40, 10, 20, 30}));
    EXPECT_TRUE(set.contains(20));
    EXPECT_FALSE(set.contains(99));
    EXPECT_EQ(set.size(), 4u);
}

}  // namespace
}  // namespace grelt

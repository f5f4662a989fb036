/*
 * Pins the bit layout of an entity handle, index in the low 19 bits and generation in the 13
 * above, with the all-zero value as null.
 */
#include "engine/core/Entity.h"

#include <gtest/gtest.h>

namespace grelt {
namespace {

TEST(Entity, NullByDefault) {
    Entity e;
    EXPECT_EQ(e.getID(), 0u);
    EXPECT_FALSE(e.isValid());
    EXPECT_FALSE(static_cast<bool>(e));
}

// 3 << 19 is 0x180000, so index 5 gives 0x180005; both maxima together fill all 32 bits.
TEST(Entity, SplitsIndexAndGeneration) {
    const Entity e = Entity::make(5, 3);
    EXPECT_EQ(e.getID(), 5u | (3u << 19));
    EXPECT_EQ(e.index(), 5u);
    EXPECT_EQ(e.generation(), 3u);
    EXPECT_TRUE(e.isValid());
    const Entity top = Entity::make(0x7FFFF, 8191);
    EXPECT_EQ(top.getID(), 0xFFFFFFFFu);
    EXPECT_EQ(top.index(), 0x7FFFFu);
    EXPECT_EQ(top.generation(), 8191u);
}

TEST(Entity, EqualityAndHashUseTheHandle) {
    EXPECT_EQ(Entity(0x80000), Entity::make(0, 1));
    EXPECT_NE(Entity(0x80000), Entity(0x100000));
    EXPECT_EQ(std::hash<Entity>{}(Entity(0x80001)), 0x80001u);
}

} // namespace
} // namespace grelt

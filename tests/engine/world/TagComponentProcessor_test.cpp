/*
 * Exercises a TagComponentProcessor built directly on a World, tagging spawned entities by hand.
 * It is asked both ways, for the tags of an entity and for the entities of a tag, and the tests
 * check that the two answers agree after additions and removals.
 */
#include "engine/world/TagComponentProcessor.h"

#include <gtest/gtest.h>

#include <vector>

#include "engine/world/World.h"

namespace grelt {
namespace {

// Copies into a vector so that a comparison covers the order as well as the content. The element
// type comes from the iterator, so it serves sets of Entity and of Id alike.
template <class Set>
auto toVector(const Set& set) {
    return std::vector<typename Set::const_iterator::value_type>(set.begin(), set.end());
}

class TagTest : public ::testing::Test {
protected:
    World world;  // its own tag processor is not used here
    // Takes the address of `world`, so it stays declared after it and is destroyed before it.
    TagComponentProcessor tags{&world};
    const Id enemy{"enemy"};
    const Id obstacle{"obstacle"};
};

TEST_F(TagTest, UnknownTagCountsZeroAndKeepsOneEmptySet) {
    EXPECT_EQ(tags.getCountByTag(Id("nobody")), 0);
    const auto& first = tags.getEntitiesWithTag(Id("nobody"));
    EXPECT_TRUE(first.empty());
    // Equal addresses show that a repeated question gets the same set, not a new one each time.
    EXPECT_EQ(&tags.getEntitiesWithTag(Id("nobody")), &first);
}

TEST_F(TagTest, TagsAreAnsweredBothWaysInInsertionOrder) {
    const Entity a = world.spawn();
    const Entity b = world.spawn();
    const Entity c = world.spawn();
    // Added as c, a, b, which differs from the order of spawning, so the check below cannot pass
    // by sorting on entity numbers.
    tags.add(c, enemy);
    tags.add(a, enemy);
    tags.add(b, enemy);
    tags.add(a, obstacle);
    tags.add(a, Id("boss"));

    EXPECT_EQ(toVector(tags.getEntitiesWithTag(enemy)), (std::vector<Entity>{c, a, b}));
    ASSERT_NE(tags.getTags(a), nullptr);
    EXPECT_EQ(toVector(*tags.getTags(a)), (std::vector<Id>{enemy, obstacle, Id("boss")}));
    EXPECT_TRUE(tags.hasTag(a, obstacle));
    EXPECT_FALSE(tags.hasTag(b, obstacle));
    EXPECT_TRUE(tags.has(b));
}

TEST_F(TagTest, AddingATagTwiceKeepsOneEntry) {
    const Entity a = world.spawn();
    tags.add(a, enemy);
    tags.add(a, enemy);
    EXPECT_EQ(tags.getCountByTag(enemy), 1);
    EXPECT_EQ(tags.getTags(a)->size(), 1u);
}

TEST_F(TagTest, RemovalClearsBothMapsAndKeepsOthers) {
    const Entity a = world.spawn();
    const Entity b = world.spawn();
    tags.add(a, enemy);
    tags.add(a, obstacle);
    tags.add(b, enemy);
    // Held across the removal on purpose: the set must be changed in place, so that this reference
    // stays valid and shows only b afterwards.
    const auto& enemies = tags.getEntitiesWithTag(enemy);

    tags.remove(a);

    EXPECT_EQ(tags.getCountByTag(enemy), 1);
    EXPECT_EQ(tags.getCountByTag(obstacle), 0);
    EXPECT_EQ(tags.getTags(a), nullptr);
    EXPECT_FALSE(tags.has(a));
    EXPECT_FALSE(tags.hasTag(a, enemy));
    EXPECT_EQ(&tags.getEntitiesWithTag(enemy), &enemies);
    EXPECT_EQ(toVector(enemies), std::vector<Entity>{b});
}

TEST_F(TagTest, UntaggedNullAndStaleEntitiesAreLeftAlone) {
    const Entity untagged = world.spawn();
    EXPECT_FALSE(tags.has(untagged));
    tags.remove(untagged);
    tags.remove(Entity());

    // Neither the null entity nor one already destroyed may be tagged; both attempts leave the
    // count for the tag at 0.
    tags.add(Entity(), enemy);
    const Entity stale = world.spawn();
    world.destroy(stale);
    tags.add(stale, enemy);
    EXPECT_EQ(tags.getCountByTag(enemy), 0);
    EXPECT_FALSE(tags.has(stale));
    EXPECT_FALSE(tags.has(Entity()));
}

}  // namespace
}  // namespace grelt

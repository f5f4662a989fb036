/*
 * Spawns entities with a "scenegraph" and a "tags" component and checks the result through
 * world.tags(). The tags come second, so when they fail, a component that was already loaded has
 * to be undone as well.
 */
#include "engine/world/TagComponentLoader.h"

#include "DescriptionTestSupport.h"

namespace grelt {
namespace {

using test::parseJson;

Entity spawnTagged(World& world, const std::string& data) {
    return world.spawnFromJson(parseJson(
        R"({"components": [{"type": "scenegraph", "data": {"name": "t"}}, {"type": "tags", "data": )" + data + "}]}"));
}

TEST(TagComponentLoaderTest, AddsEachTagInOrder) {
    World world(test::descriptionBuiltins());
    const Entity entity = spawnTagged(world, R"({"tags": ["enemy", "boss", "enemy"]})");
    ASSERT_TRUE(entity.isValid());
    const auto* tags = world.tags().getTags(entity);
    ASSERT_NE(tags, nullptr);
    EXPECT_EQ(std::vector<Id>(tags->begin(), tags->end()), (std::vector<Id>{Id("enemy"), Id("boss")}));
    // Without a "tags" list no set is created, and getTags answers null rather than an empty set.
    EXPECT_EQ(world.tags().getTags(spawnTagged(world, "{}")), nullptr);
}

TEST(TagComponentLoaderTest, WrongTypesFailTheEntityWithoutTaggingIt) {
    World world(test::descriptionBuiltins());
    for (const char* data : {R"({"tags": "enemy"})", R"({"tags": ["enemy", 4]})", "true"}) {
        SCOPED_TRACE(data);
        EXPECT_FALSE(spawnTagged(world, data).isValid());
        EXPECT_EQ(world.getEntitiesCount(), 0);
        // In the second case a good "enemy" stands before the bad 4, and it must not stay behind.
        EXPECT_EQ(world.tags().getCountByTag(Id("enemy")), 0);
    }
}

} // namespace
} // namespace grelt

#include "engine/world/SceneGraphComponentLoader.h"

#include <glm/gtc/epsilon.hpp>

#include "DescriptionTestSupport.h"

namespace grelt {
namespace {

using test::parseJson;

class SceneGraphComponentLoaderTest : public ::testing::Test {
protected:
    Entity spawn(const std::string& data) {
        return world.spawnFromJson(parseJson(R"({"components": [{"type": "scenegraph", "data": )" + data + "}]}"));
    }
    SceneGraphComponentProcessor& graph() { return world.sceneGraph(); }

    World world{test::descriptionBuiltins()};
};

TEST_F(SceneGraphComponentLoaderTest, DefaultsArePlacedAtTheOriginWithUnitScale) {
    const Entity entity = spawn(R"({"position": [1, 2, 3]})");
    ASSERT_TRUE(entity.isValid());
    EXPECT_EQ(graph().getLocalPosition(entity), glm::vec3(1, 2, 3));
    EXPECT_EQ(graph().getLocalScale(entity), glm::vec3(1, 1, 1));
    EXPECT_EQ(graph().getLocalOrientation(entity), glm::quat(1, 0, 0, 0));
    EXPECT_EQ(graph().getName(entity), Id());
}

TEST_F(SceneGraphComponentLoaderTest, ReadsRotationScaleAndName) {
    const Entity entity = spawn(R"({"rotation": [10, 90, 0], "scale": [2], "name": "dock"})");
    ASSERT_TRUE(entity.isValid());
    const Entity reference = world.spawn();
    graph().setOrientation2(reference, glm::vec3(10, 90, 0));
    EXPECT_TRUE(glm::all(glm::epsilonEqual(graph().getLocalOrientation(entity),
                                           graph().getLocalOrientation(reference), 1e-6f)));
    // Missing array positions read as 0, not as the default.
    EXPECT_EQ(graph().getLocalScale(entity), glm::vec3(2, 0, 0));
    EXPECT_EQ(graph().getName(entity), Id("dock"));
    EXPECT_EQ(graph().getByName(Id("dock")), entity);
}

TEST_F(SceneGraphComponentLoaderTest, WrongTypesFailTheEntityAndLeaveNothingBehind) {
    for (const char* data : {R"({"position": "up"})", R"({"scale": [1, "a", 1]})", R"({"name": 5})",
                             R"({"rotation": {"y": 90}})", "7", "[1, 2, 3]"}) {
        SCOPED_TRACE(data);
        const std::int32_t before = world.getEntitiesCount();
        EXPECT_FALSE(spawn(data).isValid());
        EXPECT_EQ(world.getEntitiesCount(), before);
    }
}

} // namespace
} // namespace grelt

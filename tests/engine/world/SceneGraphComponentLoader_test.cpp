/*
 * Sends "scenegraph" component data through World::spawnFromJson and reads the transform and name
 * back from the world's scene graph. Values of the wrong JSON type fail the entity, while numbers
 * out of range are corrected and reported on stderr. Expected rotations are given as angles and
 * set on a second, reference entity, so that no quaternion has to be worked out by hand.
 */
#include "engine/world/SceneGraphComponentLoader.h"

#include <glm/gtc/epsilon.hpp>

#include "DescriptionTestSupport.h"

namespace grelt {
namespace {

using test::parseJson;

class SceneGraphComponentLoaderTest : public ::testing::Test {
protected:
    // `data` is pasted in as raw JSON, so it need not be an object: "7" is a legal argument and
    // reaches the loader as a number.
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
    // glm::quat takes w first, so this is the identity rotation.
    EXPECT_EQ(graph().getLocalOrientation(entity), glm::quat(1, 0, 0, 0));
    EXPECT_EQ(graph().getName(entity), Id());
}

TEST_F(SceneGraphComponentLoaderTest, ReadsRotationScaleAndName) {
    const Entity entity = spawn(R"({"rotation": [10, 90, 0], "scale": [2], "name": "dock"})");
    ASSERT_TRUE(entity.isValid());
    // Gets the same angles directly through setOrientation2; the two quaternions may then differ
    // by up to 1e-6 in each component.
    const Entity reference = world.spawn();
    graph().setOrientation2(reference, glm::vec3(10, 90, 0));
    EXPECT_TRUE(glm::all(glm::epsilonEqual(graph().getLocalOrientation(entity),
                                           graph().getLocalOrientation(reference), 1e-6f)));
    // Missing array positions read as 0, not as the default.
    EXPECT_EQ(graph().getLocalScale(entity), glm::vec3(2, 0, 0));
    EXPECT_EQ(graph().getName(entity), Id("dock"));
    // The name also has to work as a key for lookup, not just be stored on the entity.
    EXPECT_EQ(graph().getByName(Id("dock")), entity);
}

TEST_F(SceneGraphComponentLoaderTest, WrongTypesFailTheEntityAndLeaveNothingBehind) {
    for (const char* data : {R"({"position": "up"})", R"({"scale": [1, "a", 1]})", R"({"name": 5})",
                             R"({"rotation": {"y": 90}})", "7", "[1, 2, 3]"}) {
        SCOPED_TRACE(data);
        // Taken anew for each case, so the check holds whatever the world contained before.
        const std::int32_t before = world.getEntitiesCount();
        EXPECT_FALSE(spawn(data).isValid());
        EXPECT_EQ(world.getEntitiesCount(), before);
    }
}

// The vectors are what is expected after loading, not what `data` says; `rotation` holds angles as
// setOrientation2 takes them.
struct HostileTransformCase {
    const char* data;
    glm::vec3 position;
    glm::vec3 rotation;
    glm::vec3 scale;
    // The one line the loader writes; empty: none.
    const char* line;
};

// Correction works axis by axis: scale [2, -3, 1e39] keeps its 2 and gets 1 for the other two, and
// a position that is not finite gets 0 only on the bad axes. A written scale of 0 is replaced by
// 1, while an axis missing from the array stays 0 and causes no line. The last row shows that
// large finite values such as 3e38 pass untouched.
TEST_F(SceneGraphComponentLoaderTest, ValuesOutOfRangeAreCorrectedWithOneLineNamingTheEntityAndKey) {
    // 1e39 is past the float range and reads as infinite.
    const HostileTransformCase cases[] = {
        {R"({"name": "drifter", "position": [1e39, 2, -1e39]})", {0, 2, 0}, {0, 0, 0}, {1, 1, 1},
         "scenegraph: \"drifter\": \"position\" (inf, 2, -inf) is not finite; (0, 2, 0) kept\n"},
        {R"({"name": "spinner", "rotation": [0, 1e39, 0]})", {0, 0, 0}, {0, 0, 0}, {1, 1, 1},
         "scenegraph: \"spinner\": \"rotation\" (0, inf, 0) is not finite; (0, 0, 0) kept\n"},
        {R"({"name": "flat", "scale": [0, 0, 0]})", {0, 0, 0}, {0, 0, 0}, {1, 1, 1},
         "scenegraph: \"flat\": \"scale\" (0, 0, 0) is not a positive finite scale; (1, 1, 1) kept\n"},
        {R"({"name": "mirror", "scale": [2, -3, 1e39]})", {0, 0, 0}, {0, 0, 0}, {2, 1, 1},
         "scenegraph: \"mirror\": \"scale\" (2, -3, inf) is not a positive finite scale; (2, 1, 1) kept\n"},
        // The axes an array leaves out read as 0, as files have always had it.
        {R"({"name": "short", "scale": [2]})", {0, 0, 0}, {0, 0, 0}, {2, 0, 0}, ""},
        {R"({"position": [-3e38, 0, 3e38], "scale": [0.05, 280, 1]})", {-3e38f, 0, 3e38f}, {0, 0, 0},
         {0.05f, 280, 1}, ""},
    };
    for (const HostileTransformCase& c : cases) {
        SCOPED_TRACE(c.data);
        ::testing::internal::CaptureStderr();
        const Entity entity = spawn(c.data);
        const std::string lines = ::testing::internal::GetCapturedStderr();
        // A correction must not cost the entity, in contrast to a value of the wrong type.
        ASSERT_TRUE(world.alive(entity));
        EXPECT_EQ(graph().getLocalPosition(entity), c.position);
        EXPECT_EQ(graph().getLocalScale(entity), c.scale);
        const Entity reference = world.spawn();
        graph().setOrientation2(reference, c.rotation);
        // Compared exactly, without the tolerance used for the angles 10 and 90, since each row
        // expects the angles (0, 0, 0).
        EXPECT_EQ(graph().getLocalOrientation(entity), graph().getLocalOrientation(reference));
        EXPECT_EQ(lines, c.line);
    }
}

// With no "name" in the data, the line falls back to the file passed to spawnFromJson and the
// entity's number. Only the x axis is at fault, so (0, 1, 1) becomes (1, 1, 1).
TEST_F(SceneGraphComponentLoaderTest, AnUnnamedEntityIsCalledByItsNumberAndItsFile) {
    ::testing::internal::CaptureStderr();
    const Entity entity = world.spawnFromJson(
        parseJson(R"({"components": [{"type": "scenegraph", "data": {"scale": [0, 1, 1]}}]})"), "data/a.world");
    const std::string lines = ::testing::internal::GetCapturedStderr();
    ASSERT_TRUE(entity.isValid());
    EXPECT_EQ(lines, "scenegraph: data/a.world: entity " + std::to_string(entity.getID()) +
                         ": \"scale\" (0, 1, 1) is not a positive finite scale; (1, 1, 1) kept\n");
}

} // namespace
} // namespace grelt

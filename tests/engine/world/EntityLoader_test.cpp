/*
 * Drives World::spawnFromJson with small JSON texts and checks the entities, log entries and
 * stderr lines that come out. Each text goes through `parse` to the world, which hands a
 * component's "data" to the loader registered under its "type". The fixture's marker processor and
 * marker loader are given the same Log, so one vector shows loads and removals in the order they
 * happened. A refused description shows as an invalid entity together with an entity count that is
 * still zero.
 */
#include "engine/world/EntityLoader.h"

#include <gtest/gtest.h>

#include <json/reader.h>
#include <json/value.h>

#include <sstream>
#include <stdexcept>

#include "WorldTestSupport.h"

namespace grelt {
namespace {

using test::Log;
using test::RecordingProcessor;

// Malformed JSON is recorded as a test failure, but the caller still goes on with whatever `value`
// holds: ASSERT_TRUE returns without a value, so it cannot be used in a function that returns one.
Json::Value parse(const std::string& text) {
    Json::Value value;
    Json::CharReaderBuilder builder;
    std::string errors;
    std::istringstream in(text);
    EXPECT_TRUE(Json::parseFromStream(builder, in, &value, &errors)) << errors;
    return value;
}

// A type of its own lets getProcessor<MarkerProcessor>() find it, and the "marker" given here is
// the prefix the removal test looks for in the log.
struct MarkerProcessor : RecordingProcessor {
    explicit MarkerProcessor(Log& log) : RecordingProcessor("marker", log) {}
};

// Gives the entity a marker component and logs the "data" it was handed.
class MarkerLoader : public EntityComponentLoader {
public:
    explicit MarkerLoader(Log& log) : log_(log) {}
    void loadComponent(const Json::Value& data, Entity entity, World& world) override {
        // Written before the component is added. A missing "label" reads as null, which asString
        // turns into empty text, so this loader itself accepts data without one.
        log_.push_back("load:" + data["label"].asString());
        world.getProcessor<MarkerProcessor>().add(entity);
    }

private:
    Log& log_;
};

// Reads a number the way component loaders do; jsoncpp throws on text.
class StrictLoader : public EntityComponentLoader {
public:
    // Only the throw matters, so the number is dropped. An array such as [1] throws like text
    // does, while a missing "mass" reads as null and converts to 0 without a throw.
    void loadComponent(const Json::Value& data, Entity, World&) override { (void)data["mass"].asFloat(); }
};

class EntityLoaderTest : public ::testing::Test {
protected:
    EntityLoaderTest() {
        // Processor and loaders have to be in place before a test spawns anything, because a
        // component whose type has no loader is skipped.
        world.addProcessor(std::make_unique<MarkerProcessor>(log));
        world.registerEntityComponentLoader(Id("marker"), std::make_unique<MarkerLoader>(log));
        world.registerEntityComponentLoader(Id("strict"), std::make_unique<StrictLoader>());
    }
    // Declared ahead of `world` because the marker loader owned by the world keeps a reference to
    // it; members are destroyed in reverse order, so the log outlives its users.
    Log log;
    WorldBuiltins builtins = test::recordingBuiltins(log);
    World world{builtins};
};

// A second registration under "marker" leaves the first pointer in place, and registering a null
// loader leaves "empty" without an entry.
TEST_F(EntityLoaderTest, TheFirstLoaderOfANameStays) {
    EntityComponentLoader* first = world.entityLoader().findLoader(Id("marker"));
    world.registerEntityComponentLoader(Id("marker"), std::make_unique<StrictLoader>());
    world.registerEntityComponentLoader(Id("empty"), nullptr);
    EXPECT_EQ(world.entityLoader().findLoader(Id("marker")), first);
    EXPECT_EQ(world.entityLoader().findLoader(Id("empty")), nullptr);
}

// The unknown component in the middle does not end the loop: "b" is still loaded after "a".
TEST_F(EntityLoaderTest, ComponentsLoadInOrderAndUnknownTypesAreSkipped) {
    const Entity entity = world.spawnFromJson(parse(R"({"components": [
        {"type": "marker", "data": {"label": "a"}},
        {"type": "unknown", "data": {}},
        {"type": "marker", "data": {"label": "b"}}]})"));
    ASSERT_TRUE(world.alive(entity));
    EXPECT_EQ(log, (Log{"load:a", "load:b"}));
    EXPECT_TRUE(world.getProcessor<MarkerProcessor>().has(entity));
    // The description has no scene graph component, yet the entity is part of the hierarchy.
    EXPECT_TRUE(world.hierarchy()->has(entity));
}

// Unlike an unknown type, a component without "data" costs the whole entity: the marker already
// added for "a" has to be taken off again.
TEST_F(EntityLoaderTest, ComponentWithoutDataAbortsTheEntityAndUndoesEarlierComponents) {
    const Entity entity = world.spawnFromJson(parse(R"({"components": [
        {"type": "marker", "data": {"label": "a"}},
        {"type": "marker"}]})"));
    EXPECT_FALSE(entity.isValid());
    EXPECT_EQ(world.getEntitiesCount(), 0);
    // rfind with position 0 can match only at the start of the line, which makes this a prefix
    // test; whatever follows "marker.remove:" is not compared.
    EXPECT_NE(std::find_if(log.begin(), log.end(), [](const std::string& line) {
                  return line.rfind("marker.remove:", 0) == 0;
              }), log.end());
}

// The second child fails for lack of "data" and is dropped alone, so the parent keeps two
// children. The total of 4 is the parent, the first child, its own child and the third child.
TEST_F(EntityLoaderTest, ChildrenAttachToTheirParentAndBrokenChildrenAreMissing) {
    const Entity parent = world.spawnFromJson(parse(R"({"children": [
        {"children": [{}]},
        {"components": [{"type": "marker"}]},
        {}]})"));
    ASSERT_TRUE(world.alive(parent));
    const auto& children = world.hierarchy()->getChildren(parent);
    // Has to stop the test when it fails, since children[0] is read next.
    ASSERT_EQ(children.size(), 2u);
    EXPECT_EQ(world.hierarchy()->getChildren(children[0]).size(), 1u);
    EXPECT_EQ(world.getEntitiesCount(), 4);
}

// In the fifth case a loader throws inside a child, and the parent is lost with it, whereas a
// child that merely lacks "data" is left out alone. In the sixth, MarkerLoader would take null
// data without complaint, so the refusal comes from the code that calls it.
TEST_F(EntityLoaderTest, BadInputYieldsTheNullEntityAndLeavesNothingBehind) {
    const char* cases[] = {
        "null",
        "[1, 2]",
        R"("text")",
        R"({"components": [{"type": "strict", "data": {"mass": "heavy"}}]})",
        R"({"children": [{"components": [{"type": "strict", "data": {"mass": [1]}}]}]})",
        R"({"components": [{"type": "marker", "data": null}]})",
        R"({"components": [7]})",
    };
    for (const char* text : cases) {
        EXPECT_FALSE(world.spawnFromJson(parse(text)).isValid()) << text;
        // The cases share one world, so an entity left over from one of them would also show up in
        // the cases after it.
        EXPECT_EQ(world.getEntitiesCount(), 0) << text;
    }
}

// A component without a "type" is skipped and the entity still made, in contrast to one without
// "data". For children that are not objects, the number in the line is that of the parent, as no
// child entity exists to be named.
TEST_F(EntityLoaderTest, WhatIsSkippedOrLeftOutIsSaidInOneLineNamingTheFileAndEntity) {
    const struct {
        const char* description;
        bool made;
        // "@" stands for the number of the entity being built.
        const char* line;
    } cases[] = {
        {R"({"components": [{"type": "warp_drive", "data": {}}, {"type": "marker", "data": {"label": "a"}}]})", true,
         "entity: data/a.world: entity @: component type \"warp_drive\" is unknown; skipped\n"},
        {R"({"components": [{"data": {"label": "x"}}, {"type": 5, "data": {}}]})", true,
         "entity: data/a.world: entity @: a component without a \"type\" skipped\n"
         "entity: data/a.world: entity @: a component without a \"type\" skipped\n"},
        {R"({"children": [3, "child", null]})", true,
         "entity: data/a.world: entity @: a child that is not an object skipped\n"
         "entity: data/a.world: entity @: a child that is not an object skipped\n"
         "entity: data/a.world: entity @: a child that is not an object skipped\n"},
        {"[1, 2]", false, "entity: data/a.world: the description is not an object; no entity made\n"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.description);
        ::testing::internal::CaptureStderr();
        const Entity entity = world.spawnFromJson(parse(c.description), "data/a.world");
        const std::string lines = ::testing::internal::GetCapturedStderr();
        EXPECT_EQ(entity.isValid(), c.made);
        std::string expected = c.line;
        // Replaces the marks one at a time, so a case that expects two lines gets the number in
        // both. The loop ends because the number put in contains no "@". The "[1, 2]" case has no
        // mark, so the invalid entity's number is not used there.
        for (std::size_t at = expected.find('@'); at != std::string::npos; at = expected.find('@')) {
            expected.replace(at, 1, std::to_string(entity.getID()));
        }
        EXPECT_EQ(lines, expected);
    }
}

// The MarkerLoader given here reads "label" and stores no name, and no file is passed to the
// spawn, so the line starts with "dock" alone. The 7 is not an object and fails the entity, where
// a mere missing "type" would be skipped.
TEST_F(EntityLoaderTest, LinesCallAnEntityByItsSceneGraphName) {
    world.registerEntityComponentLoader(Id("scenegraph"), std::make_unique<MarkerLoader>(log));
    ::testing::internal::CaptureStderr();
    const Entity entity = world.spawnFromJson(parse(R"({"components": [
        {"type": "scenegraph", "data": {"name": "dock"}}, 7]})"));
    const std::string lines = ::testing::internal::GetCapturedStderr();
    EXPECT_FALSE(entity.isValid());
    EXPECT_EQ(lines, "entity: \"dock\": a component that is not an object with \"data\"; entity left out\n");
}

// An object for "components" and text for "children" count as absent: the entity is made bare, and
// the marker inside the object is not loaded.
TEST_F(EntityLoaderTest, WrongContainerTypesAreIgnored) {
    const Entity entity =
        world.spawnFromJson(parse(R"({"components": {"type": "marker"}, "children": "none"})"));
    EXPECT_TRUE(world.alive(entity));
    EXPECT_EQ(world.getEntitiesCount(), 1);
}

}  // namespace
}  // namespace grelt

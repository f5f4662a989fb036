#include "game/gameplay/LoaderReports.h"

#include <gtest/gtest.h>

#include "engine/core/JsonUtils.h"
#include "engine/world/WorldFileLoader.h"
#include "tests/support/GameplayHarness.h"

namespace zorva::test {
namespace {

// A problem the gameplay loaders find in a world file's children names the
// world file, as one in an entity file names that file; a description made
// at hand names none.
TEST(LoaderReportsTest, ProblemsInAWorldFilesChildrenNameTheWorldFile) {
    GameplayHarness harness;
    harness.addAiProcessor();
    const Json::Value world = grelt::JsonUtils::fromString(R"({"children": [
        {"components": [{"type": "weapon", "data": {"slots": "many"}}]},
        {"components": [{"type": "health", "data": []}]},
        {"components": [{"type": "ai", "data": 7}]}
    ]})");
    ASSERT_TRUE(grelt::applyWorldDescription(world, harness.world(), "data/worlds/edited.world"));
    harness.spawn(R"({"components": [{"type": "weapon", "data": {"slots": "many"}}]})");
    const std::vector<std::string> expected = {
        "weapon: data/worlds/edited.world: \"slots\" is not an array; component left out",
        "health: data/worlds/edited.world: the component is not an object; left out",
        "ai: data/worlds/edited.world: the component is not an object; left out",
        "weapon: \"slots\" is not an array; component left out",
    };
    EXPECT_EQ(harness.loaderReports(), expected);
}

} // namespace
} // namespace zorva::test

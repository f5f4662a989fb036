/*
 * Checks that loadPackageManifest adds a package's paths behind those already in the caller's
 * vector, and that a missing file or one that is not JSON leaves the vector as it was.
 */
#include "game/scenes/GameScene.h"

#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "tests/game/app/EngineFixture.h"

namespace zorva::test {
namespace {

class GameSceneTest : public EngineTest {
protected:
    void SetUp() override { startEngine(); }
};

TEST_F(GameSceneTest, ManifestsAppendTheirPathsAndUnreadableOnesAddNothing) {
    std::vector<std::string> paths = {"kept"};
    loadPackageManifest("data/packages/galaxy_map.package", paths);
    // One path kept plus 18 from the manifest.
    ASSERT_EQ(paths.size(), 19u);
    EXPECT_EQ(paths[0], "kept");
    EXPECT_EQ(paths[1], "data/textures/ui/galaxy_map/Stars_level1.texture");
    loadPackageManifest("data/packages/none.package", paths);
    loadPackageManifest("data/gui/info_popup.tb.txt", paths);  // not JSON
    EXPECT_EQ(paths.size(), 19u);
}

} // namespace
} // namespace zorva::test

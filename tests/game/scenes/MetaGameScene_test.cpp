/*
 * Checks how a package manifest turns into a list of resource paths, and how long a scene keeps
 * its package's resources loaded. The hangar runs through loadResources, flushLoading and
 * onResourcesLoaded in that order, and the state of one ship entity shows whether the package is
 * held or has been given back.
 */
#include "game/scenes/MetaGameScene.h"

#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "engine/gui/GuiManager.h"
#include "engine/resources/ResourceManager.h"
#include "game/app/GlobalIds.h"
#include "game/scenes/HangarScene.h"
#include "game/scenes/SceneCreationParams.h"
#include "tb/TBWidget.h"
#include "tests/game/app/EngineFixture.h"

namespace zorva::test {
namespace {

class MetaGameSceneTest : public EngineTest {
protected:
    void SetUp() override { startEngine(); }
    static grelt::ResourceManager& resources() { return grelt::svc().resourceManager(); }
};

TEST_F(MetaGameSceneTest, ManifestsAppendTheirPathsAndUnreadableOnesAddNothing) {
    std::vector<std::string> paths = {"kept"};
    loadPackageManifest("data/packages/galaxy_map.package", paths);
    // One path was there before, so the manifest brings 16. The count is still 17 after the two
    // failed loads below, so a failure neither clears the list nor adds to it.
    ASSERT_EQ(paths.size(), 17u);
    EXPECT_EQ(paths[0], "kept");
    EXPECT_EQ(paths[1], "data/textures/ui/galaxy_map/Stars_level1.texture");
    loadPackageManifest("data/packages/none.package", paths);
    loadPackageManifest("data/gui/hangar_scene.tb.txt", paths);  // not JSON
    EXPECT_EQ(paths.size(), 17u);
}

TEST_F(MetaGameSceneTest, ASceneLoadsBuildsAndReleasesItsPackage) {
    const grelt::Id ship("data/entities/scout_ship.entity");
    {
        HangarScene hangar(std::make_shared<HangarSceneCreationParams>(grelt::Id("ss_daar_battle_14"), true));
        hangar.loadResources();
        ASSERT_TRUE(resources().flushLoading());
        EXPECT_TRUE(resources().isLoaded(ship));
        hangar.onResourcesLoaded();
        EXPECT_TRUE(hangar.isBuilt());
        EXPECT_TRUE(hangar.lastMissionWon());
        EXPECT_EQ(hangar.lastMission(), grelt::Id("ss_daar_battle_14"));
        tb::TBWidget* title = grelt::svc().guiManager().getRoot()->GetWidgetByID(tb::TBID("scene_title"));
        ASSERT_NE(title, nullptr);
        EXPECT_STREQ(title->GetText().CStr(), "HANGAR");
        hangar.onDestroy();
        EXPECT_FALSE(resources().isLoaded(ship));
    }
    {
        // Dropped while loading, before it was ever built: its counts go too.
        HangarScene hangar(nullptr);
        hangar.loadResources();
    }
    // Let the loads already asked for finish before looking, so that none can complete later and
    // leave the ship loaded unnoticed.
    ASSERT_TRUE(resources().flushLoading());
    EXPECT_FALSE(resources().isLoaded(ship));
}

} // namespace
} // namespace zorva::test

#include "game/scenes/SceneFactory.h"

#include <stdexcept>

#include <gtest/gtest.h>

#include "game/app/GlobalIds.h"
#include "game/scenes/AssetLoadingScene.h"
#include "game/scenes/GalaxyMapScene.h"
#include "game/scenes/HangarScene.h"
#include "game/scenes/MainMenuScene.h"

namespace zorva::test {
namespace {

TEST(SceneFactoryTest, EachIdMakesItsSceneAndAnyOtherIsRefused) {
    EXPECT_NE(dynamic_cast<MainMenuScene*>(createScene(MAIN_MENU).get()), nullptr);
    EXPECT_NE(dynamic_cast<AssetLoadingScene*>(createScene(ASSET_LOADING_SCENE).get()), nullptr);
    EXPECT_NE(dynamic_cast<HangarScene*>(createScene(HANGAR).get()), nullptr);
    EXPECT_NE(dynamic_cast<GalaxyMapScene*>(createScene(GALAXY_MAP).get()), nullptr);
    for (grelt::Id id : {MAIN_MENU, ASSET_LOADING_SCENE, HANGAR, GALAXY_MAP}) {
        EXPECT_TRUE(isKnownSceneId(id));
        EXPECT_EQ(createScene(id)->getId(), id);
    }
    for (grelt::Id id : {LEVEL_EDITOR_SCENE, grelt::Id("nowhere")}) {
        EXPECT_FALSE(isKnownSceneId(id));
        try {
            createScene(id);
            ADD_FAILURE() << "no error";
        } catch (const std::runtime_error& e) {
            EXPECT_STREQ(e.what(), "Failed to create a scene. Unknown scene id.");
        }
    }
}

} // namespace
} // namespace zorva::test

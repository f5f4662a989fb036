/*
 * Checks the registry that registerMetaGameScenes fills: an id leads to a description, which
 * creates the scene, passes on its parameters and names its music. The same registry also picks
 * the scene to return to after the render context is lost, and that choice depends on the player's
 * progress as well as on the scene. Each test fills a registry of its own, so none relies on
 * another having run.
 */
#include "game/scenes/SceneFactory.h"

#include <stdexcept>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "game/app/GameServices.h"
#include "game/app/GlobalIds.h"
#include "game/scenes/AssetLoadingScene.h"
#include "game/scenes/GalaxyMapScene.h"
#include "game/scenes/HangarScene.h"
#include "game/scenes/MainMenuScene.h"
#include "game/scenes/SceneCreationParams.h"
#include "game/scenes/SceneRegistry.h"
#include "game/state/GameState.h"

namespace zorva::test {
namespace {

TEST(SceneFactoryTest, EachIdMakesItsSceneAndAnyOtherIsRefused) {
    SceneRegistry scenes;
    registerMetaGameScenes(scenes);
    // The created scene is a temporary that lives until the end of this statement, so the raw
    // pointer may be cast here but not kept for later.
    EXPECT_NE(dynamic_cast<MainMenuScene*>(scenes.create(MAIN_MENU, nullptr).get()), nullptr);
    EXPECT_NE(dynamic_cast<AssetLoadingScene*>(scenes.create(ASSET_LOADING_SCENE, nullptr).get()), nullptr);
    EXPECT_NE(dynamic_cast<HangarScene*>(scenes.create(HANGAR, nullptr).get()), nullptr);
    EXPECT_NE(dynamic_cast<GalaxyMapScene*>(scenes.create(GALAXY_MAP, nullptr).get()), nullptr);
    for (grelt::Id id : {MAIN_MENU, ASSET_LOADING_SCENE, HANGAR, GALAXY_MAP}) {
        ASSERT_NE(scenes.find(id), nullptr);
        EXPECT_EQ(scenes.find(id)->id, id);
        EXPECT_EQ(scenes.create(id, nullptr)->getId(), id);
    }
    for (grelt::Id id : {LEVEL_EDITOR_SCENE, grelt::Id("nowhere")}) {
        EXPECT_EQ(scenes.find(id), nullptr);
        // Caught by hand instead of with EXPECT_THROW because the message is compared too. Without
        // the failure after the call, a create that returned normally would pass unnoticed.
        try {
            scenes.create(id, nullptr);
            ADD_FAILURE() << "no error";
        } catch (const std::runtime_error& e) {
            EXPECT_STREQ(e.what(), "Failed to create a scene. Unknown scene id.");
        }
    }
}

// What walks every scene (the layout check) finds each once, by name.
TEST(SceneFactoryTest, TheRegistryListsEverySceneByName) {
    SceneRegistry scenes;
    registerMetaGameScenes(scenes);
    std::vector<std::string> names;
    for (const SceneDescription* scene : scenes.all()) names.push_back(scene->name);
    // The order counts as well as the names: all() gives them alphabetically, so a new scene's
    // name belongs at its sorted place in this list.
    EXPECT_EQ(names, (std::vector<std::string>{"asset_loading_scene", "galaxy_map", "hangar", "main_menu"}));
}

TEST(SceneFactoryTest, TheParametersReachTheSceneWhenItIsMade) {
    SceneRegistry scenes;
    registerMetaGameScenes(scenes);
    const auto menu = scenes.create(MAIN_MENU, std::make_shared<MainMenuCreationParams>(true));
    EXPECT_TRUE(static_cast<MainMenuScene&>(*menu).showsSplash());
    // Without parameters the menu shows no splash, so the true above can only have come from the
    // parameters.
    EXPECT_FALSE(static_cast<MainMenuScene&>(*scenes.create(MAIN_MENU, nullptr)).showsSplash());
}

// The music of a switch behind the loading screen; none of these scenes
// changes it when reached at once.
TEST(SceneFactoryTest, EachSceneNamesItsMusic) {
    SceneRegistry scenes;
    registerMetaGameScenes(scenes);
    const HangarSceneCreationParams finale(grelt::Id("ss_daar_battle_14"), true);
    const HangarSceneCreationParams lostFinale(grelt::Id("ss_daar_battle_14"), false);
    const HangarSceneCreationParams other(grelt::Id("ss_flamy_battle_1"), true);
    struct Case {
        grelt::Id scene;
        const SceneCreationParams* params;
        const char* music;
    };
    // Only the won ss_daar_battle_14 has music of its own. The other hangar rows each miss that
    // case in one way: the same mission lost, another mission won, or no parameters at all, which
    // the music function has to accept as null.
    const Case cases[] = {
        {HANGAR, &finale, "event:/Music/electric_dream"}, {HANGAR, &lostFinale, "event:/Music/Hangar"},
        {HANGAR, &other, "event:/Music/Hangar"},          {HANGAR, nullptr, "event:/Music/Hangar"},
        {MAIN_MENU, nullptr, "event:/Music/Hangar"},      {GALAXY_MAP, nullptr, "event:/Music/Hangar"},
        {ASSET_LOADING_SCENE, nullptr, "event:/Music/Hangar"},
    };
    for (const Case& c : cases) {
        const SceneDescription* scene = scenes.find(c.scene);
        ASSERT_NE(scene, nullptr);
        ASSERT_TRUE(scene->music);
        EXPECT_EQ(scene->music(c.params), c.music);
        EXPECT_FALSE(scene->musicImmediately);
    }
}

TEST(SceneFactoryTest, AfterARenderContextLossTheMenusAndTheMapComeBackAndTheRestFallsBack) {
    SceneRegistry scenes;
    registerMetaGameScenes(scenes);
    GameState state;
    GameServices table;
    table.gameState = &state;
    // afterRenderLoss takes only a scene id, so it reaches the player's progress through the
    // installed services. The state and the table are declared first and therefore outlive this
    // installation.
    ScopedGameServices installed(table);

    for (grelt::Id scene : {GALAXY_MAP, ASSET_LOADING_SCENE}) {
        const SceneRequest next = scenes.afterRenderLoss(scene);
        EXPECT_EQ(next.id, scene);
        EXPECT_EQ(next.params, nullptr);
    }
    const SceneRequest menu = scenes.afterRenderLoss(MAIN_MENU);
    EXPECT_EQ(menu.id, MAIN_MENU);
    // The menu comes back with parameters, unlike the map and the loading scene, and they turn the
    // splash off.
    const auto* splash = dynamic_cast<const MainMenuCreationParams*>(menu.params.get());
    ASSERT_NE(splash, nullptr);
    EXPECT_FALSE(splash->showSplash);

    // The hangar and any scene without a description: the main menu before
    // the first story mission, the hangar after it.
    for (grelt::Id scene : {HANGAR, LEVEL, grelt::Id()}) {
        EXPECT_EQ(scenes.afterRenderLoss(scene).id, MAIN_MENU);
    }
    // One completed mission is enough to change the answer for the hangar from MAIN_MENU to
    // HANGAR, with the same registry and table: the state is read at each call.
    state.m_completeMissions.insert(grelt::Id("ss_flamy_battle_1"));
    EXPECT_EQ(scenes.afterRenderLoss(HANGAR).id, HANGAR);
    EXPECT_EQ(scenes.afterRenderLoss(HANGAR).params, nullptr);
}

} // namespace
} // namespace zorva::test

#include "game/scenes/MainMenuScene.h"

#include "game/app/GlobalIds.h"
#include "game/scenes/SceneCreationParams.h"

namespace zorva {

SceneDescription MainMenuScene::description() {
    SceneDescription scene;
    scene.id = MAIN_MENU;
    scene.packages = {"data/packages/main_menu.package"};
    scene.music = [](const SceneCreationParams*) { return std::string(kHangarMusic); };
    scene.rebuild = [] { return std::make_shared<MainMenuCreationParams>(false); };
    // The menu's own windows answer the pause button.
    scene.pauseIsEscape = true;
    scene.make = [](const std::shared_ptr<SceneCreationParams>& params) {
        return std::make_unique<MainMenuScene>(params);
    };
    return scene;
}

MainMenuScene::MainMenuScene(const std::shared_ptr<SceneCreationParams>& params)
    : MetaGameScene(description(), {"data/worlds/sample.world", "data/gui/main_menu_scene.tb.txt"}) {
    const auto* menu = dynamic_cast<const MainMenuCreationParams*>(params.get());
    m_showSplash = menu != nullptr && menu->showSplash;
}

} // namespace zorva

#include "game/scenes/MainMenuScene.h"

#include "game/app/GlobalIds.h"
#include "game/scenes/SceneCreationParams.h"

namespace zorva {

MainMenuScene::MainMenuScene() : MetaGameScene(MAIN_MENU, {"data/packages/main_menu.package", "data/worlds/sample.world", "data/gui/main_menu_scene.tb.txt"}) {}

void MainMenuScene::onResourcesLoaded(const std::shared_ptr<SceneCreationParams>& params) {
    const auto* menu = dynamic_cast<const MainMenuCreationParams*>(params.get());
    m_showSplash = menu != nullptr && menu->showSplash;
    MetaGameScene::onResourcesLoaded(params);
}

} // namespace zorva

#include "game/scenes/AssetLoadingScene.h"

#include "game/app/GlobalIds.h"

namespace zorva {

SceneDescription AssetLoadingScene::description() {
    SceneDescription scene;
    scene.id = ASSET_LOADING_SCENE;
    scene.name = "asset_loading_scene";
    scene.packages = {"data/packages/asset_loading_scene.package"};
    scene.music = [](const SceneCreationParams*) { return std::string(kHangarMusic); };
    scene.rebuild = [] { return std::shared_ptr<SceneCreationParams>(); };
    scene.make = [](const std::shared_ptr<SceneCreationParams>&) { return std::make_unique<AssetLoadingScene>(); };
    return scene;
}

AssetLoadingScene::AssetLoadingScene() : MetaGameScene(description(), {"", "data/gui/asset_loading_scene.tb.txt"}) {}

} // namespace zorva

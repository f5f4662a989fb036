#include "game/scenes/AssetLoadingScene.h"

#include "game/app/GlobalIds.h"

namespace zorva {

AssetLoadingScene::AssetLoadingScene() : MetaGameScene(ASSET_LOADING_SCENE, {"data/packages/asset_loading_scene.package", "", "data/gui/asset_loading_scene.tb.txt"}) {}

} // namespace zorva

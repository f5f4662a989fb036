#pragma once

#include "game/scenes/MetaGameScene.h"

namespace zorva {

// Where the game fetches the assets it lacks before going on.
class AssetLoadingScene final : public MetaGameScene {
public:
    // "asset_loading_scene": the hangar music; built again after a
    // render-context loss.
    static SceneDescription description();

    AssetLoadingScene();
};

} // namespace zorva

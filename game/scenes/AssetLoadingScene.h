#pragma once

#include "game/scenes/MetaGameScene.h"

namespace zorva {

// Where the game fetches the assets it lacks before going on.
class AssetLoadingScene final : public MetaGameScene {
public:
    AssetLoadingScene();
};

} // namespace zorva

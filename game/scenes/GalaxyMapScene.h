#pragma once

#include "game/scenes/MetaGameScene.h"

namespace zorva {

// The map of the solar systems the player travels between.
class GalaxyMapScene final : public MetaGameScene {
public:
    // "galaxy_map": the hangar music; built again after a render-context
    // loss.
    static SceneDescription description();

    GalaxyMapScene();
};

} // namespace zorva

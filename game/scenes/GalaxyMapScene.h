#pragma once

#include "game/scenes/MetaGameScene.h"

namespace zorva {

// The map of the solar systems the player travels between.
class GalaxyMapScene final : public MetaGameScene {
public:
    GalaxyMapScene();
};

} // namespace zorva

#include "game/scenes/SceneFactory.h"

#include <stdexcept>

#include "game/app/GlobalIds.h"
#include "game/scenes/AssetLoadingScene.h"
#include "game/scenes/GalaxyMapScene.h"
#include "game/scenes/HangarScene.h"
#include "game/scenes/MainMenuScene.h"

namespace zorva {

// The level and the mission-complete scene join this table with the level
// folder; until then their ids are unknown here.
bool isKnownSceneId(grelt::Id id) {
    return id == HANGAR || id == GALAXY_MAP || id == ASSET_LOADING_SCENE || id == MAIN_MENU;
}

std::unique_ptr<GameScene> createScene(grelt::Id id) {
    if (id == HANGAR) return std::make_unique<HangarScene>();
    if (id == GALAXY_MAP) return std::make_unique<GalaxyMapScene>();
    if (id == ASSET_LOADING_SCENE) return std::make_unique<AssetLoadingScene>();
    if (id == MAIN_MENU) return std::make_unique<MainMenuScene>();
    throw std::runtime_error("Failed to create a scene. Unknown scene id.");
}

} // namespace zorva

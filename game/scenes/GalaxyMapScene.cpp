#include "game/scenes/GalaxyMapScene.h"

#include "game/app/GlobalIds.h"

namespace zorva {

GalaxyMapScene::GalaxyMapScene() : MetaGameScene(GALAXY_MAP, {"data/packages/galaxy_map.package", "", "data/gui/galaxy_map_scene.tb.txt"}) {}

} // namespace zorva

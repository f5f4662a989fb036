#include "game/scenes/GalaxyMapScene.h"

#include "game/app/GlobalIds.h"

namespace zorva {

SceneDescription GalaxyMapScene::description() {
    SceneDescription scene;
    scene.id = GALAXY_MAP;
    scene.name = "galaxy_map";
    scene.packages = {"data/packages/galaxy_map.package"};
    scene.music = [](const SceneCreationParams*) { return std::string(kHangarMusic); };
    scene.rebuild = [] { return std::shared_ptr<SceneCreationParams>(); };
    scene.make = [](const std::shared_ptr<SceneCreationParams>&) { return std::make_unique<GalaxyMapScene>(); };
    return scene;
}

GalaxyMapScene::GalaxyMapScene() : MetaGameScene(description(), {"", "data/gui/galaxy_map_scene.tb.txt"}) {}

} // namespace zorva

#include "game/scenes/HangarScene.h"

#include "game/app/GlobalIds.h"
#include "game/scenes/SceneCreationParams.h"

namespace zorva {

HangarScene::HangarScene() : MetaGameScene(HANGAR, {"data/packages/hangar.package", "data/worlds/training_grounds.world", "data/gui/hangar_scene.tb.txt"}) {}

void HangarScene::onResourcesLoaded(const std::shared_ptr<SceneCreationParams>& params) {
    if (const auto* after = dynamic_cast<const HangarSceneCreationParams*>(params.get())) {
        m_lastMission = after->missionId;
        m_lastMissionWon = after->missionWon;
    }
    MetaGameScene::onResourcesLoaded(params);
}

} // namespace zorva

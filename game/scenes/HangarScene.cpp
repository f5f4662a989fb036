#include "game/scenes/HangarScene.h"

#include "game/app/GlobalIds.h"
#include "game/scenes/SceneCreationParams.h"

namespace zorva {

namespace {
const grelt::Id kLastStoryMission("ss_daar_battle_14");
} // namespace

SceneDescription HangarScene::description() {
    SceneDescription scene;
    scene.id = HANGAR;
    scene.packages = {"data/packages/hangar.package"};
    scene.music = [](const SceneCreationParams* params) {
        const auto* after = dynamic_cast<const HangarSceneCreationParams*>(params);
        const bool finale = after != nullptr && after->missionWon && after->missionId == kLastStoryMission;
        return std::string(finale ? "event:/Music/electric_dream" : kHangarMusic);
    };
    scene.make = [](const std::shared_ptr<SceneCreationParams>& params) {
        return std::make_unique<HangarScene>(params);
    };
    return scene;
}

HangarScene::HangarScene(const std::shared_ptr<SceneCreationParams>& params)
    : MetaGameScene(description(), {"data/worlds/training_grounds.world", "data/gui/hangar_scene.tb.txt"}) {
    if (const auto* after = dynamic_cast<const HangarSceneCreationParams*>(params.get())) {
        m_lastMission = after->missionId;
        m_lastMissionWon = after->missionWon;
    }
}

} // namespace zorva

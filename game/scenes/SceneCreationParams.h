#pragma once

#include <memory>

#include "engine/core/Id.h"
#include "game/scenes/GameScene.h"

namespace zorva {

class MissionDescription;

// The main menu: with the splash flag it shows the splash screens first.
struct MainMenuCreationParams : SceneCreationParams {
    explicit MainMenuCreationParams(bool splash = false) : showSplash(splash) {}
    bool showSplash = false;
};

// The hangar after a mission: which one, and whether it was won.
struct HangarSceneCreationParams : SceneCreationParams {
    HangarSceneCreationParams() = default;
    HangarSceneCreationParams(grelt::Id mission, bool won) : missionId(mission), missionWon(won) {}
    grelt::Id missionId;
    bool missionWon = false;
};

// A level: the mission it plays. The level's own fields join it with the
// level scene.
struct LevelCreationParams : SceneCreationParams {
    std::shared_ptr<const MissionDescription> mission;
};

// The results screen: the mission just finished.
struct MissionCompleteSceneCreationParams : SceneCreationParams {
    std::shared_ptr<const MissionDescription> mission;
};

} // namespace zorva

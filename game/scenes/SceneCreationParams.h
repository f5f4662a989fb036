#pragma once

#include <memory>
#include <utility>

#include <json/value.h>

#include "engine/core/Id.h"
#include "game/scenes/GameScene.h"

namespace zorva {

class MissionDescription;
class MissionOutcome;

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

// A level (the flow's launchMission makes them): the mission it plays and the
// launch's extra parameters, an object or null ("freehunt_duration" for a
// free hunt, "replaying" for a mission played again; others are carried
// along unread).
struct LevelCreationParams : SceneCreationParams {
    Json::Value extraParameters;
    std::shared_ptr<const MissionDescription> mission;
};

// The results screen: the outcome of the mission just finished, as the
// level decided and applied it.
struct MissionCompleteSceneCreationParams : SceneCreationParams {
    MissionCompleteSceneCreationParams() = default;
    explicit MissionCompleteSceneCreationParams(std::shared_ptr<const MissionOutcome> decided)
        : outcome(std::move(decided)) {}
    std::shared_ptr<const MissionOutcome> outcome;
};

} // namespace zorva

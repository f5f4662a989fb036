#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include <json/value.h>

#include "engine/core/Id.h"
#include "game/scenes/GameScene.h"

namespace zorva {

class Inventory;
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

// The results screen: the mission just finished and what it yielded, as the
// level's MissionComplete event carried it.
struct MissionCompleteSceneCreationParams : SceneCreationParams {
    std::shared_ptr<const MissionDescription> mission;
    std::shared_ptr<Inventory> loot;
    std::int32_t xp = 0;
    std::int32_t soft = 0;
    bool won = false;
    std::vector<std::int32_t> explorationContainers;
    // The level run's outcome of these results, applied once for the run
    // (null: the scene makes its own from the fields above).
    std::shared_ptr<MissionOutcome> outcome;
};

} // namespace zorva

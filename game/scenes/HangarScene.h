#pragma once

#include "game/scenes/MetaGameScene.h"

namespace zorva {

// The player's base between missions; after a mission it is told which one
// and whether it was won (HangarSceneCreationParams).
class HangarScene final : public MetaGameScene {
public:
    HangarScene();

    void onResourcesLoaded(const std::shared_ptr<SceneCreationParams>& params) override;
    grelt::Id lastMission() const { return m_lastMission; }
    bool lastMissionWon() const { return m_lastMissionWon; }

private:
    grelt::Id m_lastMission;
    bool m_lastMissionWon = false;
};

} // namespace zorva

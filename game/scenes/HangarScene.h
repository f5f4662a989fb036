#pragma once

#include <memory>

#include "game/scenes/MetaGameScene.h"

namespace zorva {

// The player's base between missions; after a mission it is told which one
// and whether it was won (HangarSceneCreationParams).
class HangarScene final : public MetaGameScene {
public:
    // "hangar": the hangar music, or "event:/Music/electric_dream" after the
    // last story mission was won; not built again after a render-context
    // loss (the registry's fallback is taken).
    static SceneDescription description();

    explicit HangarScene(const std::shared_ptr<SceneCreationParams>& params);

    grelt::Id lastMission() const { return m_lastMission; }
    bool lastMissionWon() const { return m_lastMissionWon; }

private:
    grelt::Id m_lastMission;
    bool m_lastMissionWon = false;
};

} // namespace zorva

#pragma once

#include <memory>
#include <utility>
#include <vector>

#include "game/scenes/MetaGameScene.h"
#include "tb/TBID.h"
#include "tb/TBWidgetListener.h"

namespace zorva {

class MissionDescription;

// The player's base between missions; after a mission it is told which one
// and whether it was won (HangarSceneCreationParams). Until the hangar's
// screens come it says how that mission went and leads back to the main
// menu ("btn_back"); until the galaxy map offers them, it lists every mission
// the player may play, in the game data's order, and launches the one
// pressed (a free hunt for 120 s).
class HangarScene final : public MetaGameScene, private tb::TBWidgetListener {
public:
    // "hangar": the hangar music, or "event:/Music/electric_dream" after the
    // last story mission was won; not built again after a render-context
    // loss (the registry's fallback is taken).
    static SceneDescription description();

    explicit HangarScene(const std::shared_ptr<SceneCreationParams>& params);
    ~HangarScene() override;

    void onResourcesLoaded() override;
    void onDestroy() override;

    grelt::Id lastMission() const { return m_lastMission; }
    bool lastMissionWon() const { return m_lastMissionWon; }
    // The missions offered, in their buttons' order.
    std::vector<std::shared_ptr<const MissionDescription>> offeredMissions() const;

    static constexpr float kFreeHuntSeconds = 120.0f;

private:
    bool OnWidgetInvokeEvent(tb::TBWidget* widget, const tb::TBWidgetEvent& ev) override;
    void listMissions();
    bool launchPressed(const tb::TBWidget* button);

    std::vector<std::pair<tb::TBID, std::shared_ptr<const MissionDescription>>> m_missions;

    grelt::Id m_lastMission;
    bool m_lastMissionWon = false;
    bool m_cameFromMission = false;
    bool m_listening = false;
};

} // namespace zorva

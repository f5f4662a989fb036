#pragma once

#include <memory>

#include "game/scenes/MetaGameScene.h"
#include "tb/TBWidgetListener.h"

namespace zorva {

// The player's base between missions; after a mission it is told which one
// and whether it was won (HangarSceneCreationParams). Until the hangar's
// screens come it says how that mission went and leads back to the main
// menu ("btn_back").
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

private:
    bool OnWidgetInvokeEvent(tb::TBWidget* widget, const tb::TBWidgetEvent& ev) override;

    grelt::Id m_lastMission;
    bool m_lastMissionWon = false;
    bool m_cameFromMission = false;
    bool m_listening = false;
};

} // namespace zorva

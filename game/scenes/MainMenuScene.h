#pragma once

#include <memory>
#include <utility>
#include <vector>

#include "game/scenes/MetaGameScene.h"
#include "tb/TBID.h"
#include "tb/TBWidgetListener.h"

namespace zorva {

class MissionDescription;

// The first scene: the menu, after the splash screens when the parameters
// ask for them (MainMenuCreationParams). Escape (or the pad's back button)
// that no window takes asks whether to quit the game. Until the galaxy map
// offers them, the menu lists every mission the player may play, in the game
// data's order, and launches the one pressed (a free hunt for 120 s).
class MainMenuScene final : public MetaGameScene, private tb::TBWidgetListener {
public:
    // "main_menu": the hangar music; built again without the splash after a
    // render-context loss; the pause button is the Escape of its windows.
    static SceneDescription description();

    explicit MainMenuScene(const std::shared_ptr<SceneCreationParams>& params);
    ~MainMenuScene() override;

    void onResourcesLoaded() override;
    void onDestroy() override;
    bool showsSplash() const { return m_showSplash; }
    // The missions offered, in their buttons' order.
    std::vector<std::shared_ptr<const MissionDescription>> offeredMissions() const;

    static constexpr float kFreeHuntSeconds = 120.0f;

private:
    bool OnWidgetInvokeEvent(tb::TBWidget* widget, const tb::TBWidgetEvent& ev) override;
    void listMissions();
    bool launchPressed(const tb::TBWidget* button);

    std::vector<std::pair<tb::TBID, std::shared_ptr<const MissionDescription>>> m_missions;

    bool m_showSplash = false;
    bool m_listening = false;
};

} // namespace zorva

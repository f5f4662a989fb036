#pragma once

#include <memory>

#include "game/scenes/MetaGameScene.h"
#include "tb/TBWidgetListener.h"

namespace zorva {

// The first scene: the menu, after the splash screens when the parameters
// ask for them (MainMenuCreationParams). Escape (or the pad's back button)
// that no window takes asks whether to quit the game.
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

private:
    bool OnWidgetInvokeEvent(tb::TBWidget* widget, const tb::TBWidgetEvent& ev) override;

    bool m_showSplash = false;
    bool m_listening = false;
};

} // namespace zorva

#pragma once

#include <memory>

#include "game/scenes/MetaGameScene.h"

namespace zorva {

// The first scene: the menu, after the splash screens when the parameters
// ask for them (MainMenuCreationParams).
class MainMenuScene final : public MetaGameScene {
public:
    // "main_menu": the hangar music; built again without the splash after a
    // render-context loss; the pause button is the Escape of its windows.
    static SceneDescription description();

    explicit MainMenuScene(const std::shared_ptr<SceneCreationParams>& params);

    bool showsSplash() const { return m_showSplash; }

private:
    bool m_showSplash = false;
};

} // namespace zorva

#pragma once

#include "game/scenes/MetaGameScene.h"

namespace zorva {

// The first scene: the menu, after the splash screens when the parameters
// ask for them (MainMenuCreationParams).
class MainMenuScene final : public MetaGameScene {
public:
    MainMenuScene();

    void onResourcesLoaded(const std::shared_ptr<SceneCreationParams>& params) override;
    bool showsSplash() const { return m_showSplash; }

private:
    bool m_showSplash = false;
};

} // namespace zorva

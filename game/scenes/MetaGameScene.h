#pragma once

#include <string>
#include <vector>

#include "engine/core/ITimeListener.h"
#include "game/scenes/GameScene.h"

namespace zorva {

// What the scenes outside a level share: one package manifest loaded while
// the loading screen shows, an optional world description filling the fresh
// world, and a layout put into the GUI root. The package is released on
// destruction as well, so a scene dropped while still loading leaves no
// counts behind.
class MetaGameScene : public GameScene, public grelt::ITimeListener {
public:
    struct Content {
        std::string package;  // a ".package" manifest
        std::string world;    // a ".world" description; empty for none
        std::string layout;   // a ".tb.txt" layout for the GUI root
    };

    MetaGameScene(grelt::Id id, Content content);
    ~MetaGameScene() override;

    void loadResources(const std::shared_ptr<SceneCreationParams>& params) override;
    void onResourcesLoaded(const std::shared_ptr<SceneCreationParams>& params) override;
    void onDestroy() override;
    void onUpdate() override {}

    bool isBuilt() const { return m_built; }
    const std::vector<std::string>& loadedPaths() const { return m_paths; }

private:
    void releasePackage();

    Content m_content;
    std::vector<std::string> m_paths;
    bool m_loading = false;
    bool m_built = false;
};

} // namespace zorva

#pragma once

#include <string>
#include <vector>

#include "engine/core/ITimeListener.h"
#include "game/scenes/GameScene.h"
#include "game/scenes/SceneRegistry.h"

namespace zorva {

// What the scenes outside a level share: the package manifests of their
// description loaded while the loading screen shows, an optional world
// description filling the fresh world, and a layout put into the GUI root.
// The packages are released on destruction as well, so a scene dropped while
// still loading leaves no counts behind.
class MetaGameScene : public GameScene, public grelt::ITimeListener {
public:
    struct Content {
        std::string world;    // a ".world" description; empty for none
        std::string layout;   // a ".tb.txt" layout for the GUI root
    };

    // The music of the scenes outside a level.
    static constexpr const char* kHangarMusic = "event:/Music/Hangar";

    MetaGameScene(const SceneDescription& description, Content content);
    ~MetaGameScene() override;

    void loadResources() override;
    void onResourcesLoaded() override;
    void onDestroy() override;
    void onUpdate() override {}

    bool isBuilt() const { return m_built; }
    const std::vector<std::string>& loadedPaths() const { return m_paths; }

private:
    void releasePackage();

    std::vector<std::string> m_packages;
    Content m_content;
    std::vector<std::string> m_paths;
    bool m_loading = false;
    bool m_built = false;
};

} // namespace zorva

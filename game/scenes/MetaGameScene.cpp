/*
 * Takes a scene from an asynchronous package load through building to teardown. loadResources
 * collects the paths in m_paths and starts the load, onResourcesLoaded fills the world and the GUI
 * root, and onDestroy undoes the time listener and releases the package. m_paths has to stay as it
 * was loaded until then, because releasePackage hands the same list to unloadPackage.
 */
#include "game/scenes/MetaGameScene.h"

#include "engine/controller/EngineController.h"
#include "engine/gui/GuiManager.h"
#include "engine/resources/ResourceManager.h"
#include "engine/world/World.h"

namespace zorva {

MetaGameScene::MetaGameScene(const SceneDescription& description, Content content)
    : GameScene(description.id), m_packages(description.packages), m_content(std::move(content)) {}

MetaGameScene::~MetaGameScene() { releasePackage(); }

void MetaGameScene::loadResources() {
    m_paths.clear();
    for (const std::string& package : m_packages) {
        loadPackageManifest(package, m_paths);
    }
    m_loading = grelt::svc().resourceManager().loadPackageAsync(m_paths);
}

void MetaGameScene::onResourcesLoaded() {
    grelt::EngineController& engine = grelt::svc();
    if (!m_content.world.empty()) {
        // A missing description leaves the world empty; the scene still runs.
        engine.loadWorld(m_content.world);
    }
    if (!m_content.layout.empty()) {
        engine.guiManager().loadLayout(m_content.layout);
    }
    if (grelt::World* world = engine.world()) {
        world->timeManager().registerTimeListener(this);
    }
    m_built = true;
}

void MetaGameScene::onDestroy() {
    if (grelt::World* world = grelt::svc().world()) {
        world->timeManager().unregisterTimeListener(this);
    }
    m_built = false;
    releasePackage();
}

void MetaGameScene::releasePackage() {
    // m_loading holds what loadPackageAsync returned and stays set after the load has finished.
    // Clearing it on the first release makes the destructor's call do nothing when onDestroy has
    // already run.
    if (!m_loading) {
        return;
    }
    m_loading = false;
    grelt::EngineController& engine = grelt::svc();
    if (engine.isInitialized()) {
        // An unload while the package still loads would be refused.
        engine.resourceManager().flushLoading();
        engine.resourceManager().unloadPackage(m_paths);
    }
}

} // namespace zorva

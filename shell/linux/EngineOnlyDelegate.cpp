#include "shell/linux/EngineOnlyDelegate.h"

#include <cstdio>

#include "engine/controller/EngineController.h"
#include "engine/resources/ResourceManager.h"
#include "engine/world/World.h"

namespace shell {

EngineOnlyDelegate& EngineOnlyDelegate::instance() {
    static EngineOnlyDelegate delegate;
    return delegate;
}

grelt::EngineInitParams EngineOnlyDelegate::getInitParams() {
    grelt::EngineInitParams params;
    params.windowWidth = 1920;
    params.windowHeight = 1080;
    params.secondOption = true;
    params.physicsConfigPath = "data/configs/physics.json";
    return params;
}

bool EngineOnlyDelegate::onAppStarted() {
    m_failure.clear();
    grelt::EngineController& engine = grelt::svc();
    grelt::ResourceManager& resources = engine.resourceManager();
    // Loader complaints are gathered so that a failed start says one thing.
    std::string firstComplaint;
    resources.setLogSink([&firstComplaint](const std::string& line) {
        if (firstComplaint.empty()) firstComplaint = line;
    });
    const bool loaded = resources.loadPackageAsync({m_worldPath}) && resources.flushLoading();
    resources.setLogSink([](const std::string& line) { std::fprintf(stderr, "%s\n", line.c_str()); });
    m_loaded = loaded;
    engine.createWorld();
    if (!loaded || !engine.loadWorld(m_worldPath)) {
        m_failure = "cannot load the world " + m_worldPath;
        if (!firstComplaint.empty()) {
            m_failure += " (" + firstComplaint + ")";
        }
        return false;
    }
    if (!firstComplaint.empty()) {
        std::fprintf(stderr, "%s\n", firstComplaint.c_str());
    }
    return true;
}

void EngineOnlyDelegate::onAppEnded() {
    grelt::EngineController& engine = grelt::svc();
    if (!engine.isInitialized()) {
        return;
    }
    engine.destroyWorld();
    if (m_loaded) {
        engine.resourceManager().unloadPackage({m_worldPath});
        m_loaded = false;
    }
}

void EngineOnlyDelegate::onAppWillResignActive() {
    grelt::World* world = grelt::svc().world();
    if (world != nullptr && !world->isPaused()) {
        world->pauseSimulation(true);
        m_pausedByResign = true;
    }
}

void EngineOnlyDelegate::onAppDidEnterBackground() { grelt::svc().suspend(); }

void EngineOnlyDelegate::onAppWillEnterForeground() {}

void EngineOnlyDelegate::onAppDidBecomeActive() {
    grelt::svc().resume();
    grelt::World* world = grelt::svc().world();
    if (m_pausedByResign && world != nullptr) {
        world->pauseSimulation(false);
    }
    m_pausedByResign = false;
}

} // namespace shell

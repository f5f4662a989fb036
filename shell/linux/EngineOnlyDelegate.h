#pragma once

#include <string>

#include "engine/controller/AppDelegate.h"

namespace shell {

// Stands in for the game's delegate until the game exists: loads one world
// description (with its meshes) into a fresh world, pauses the world while
// inactive and suspends the engine in the background.
class EngineOnlyDelegate final : public grelt::AppDelegate {
public:
    static EngineOnlyDelegate& instance();

    void setWorldPath(std::string path) { m_worldPath = std::move(path); }
    // Why the last onAppStarted failed; empty after a success.
    const std::string& failure() const { return m_failure; }

    grelt::EngineInitParams getInitParams() override;
    bool onAppStarted() override;
    void onAppEnded() override;
    void onAppWillResignActive() override;
    void onAppDidEnterBackground() override;
    void onAppWillEnterForeground() override;
    void onAppDidBecomeActive() override;

private:
    std::string m_worldPath = "data/worlds/sample.world";
    std::string m_failure;
    bool m_loaded = false;
    bool m_pausedByResign = false;
};

} // namespace shell

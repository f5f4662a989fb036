#pragma once

#include <string>
#include <vector>

#include "engine/controller/AppDelegate.h"

namespace shell {

// Stands in for the game's delegate until the game exists. At start it
// loads the sample package and the world description into a fresh world,
// puts up the sample HUD text and runs the boot script, which populates the
// world through the script table "grelt". The world's camera flies freely
// (right mouse button turns it, arrows or W A S D move it, shift doubles the
// speed). It pauses the world while inactive and suspends the engine in the
// background.
class EngineOnlyDelegate final : public grelt::AppDelegate {
public:
    static EngineOnlyDelegate& instance();

    void setWorldPath(std::string path) { m_worldPath = std::move(path); }
    void setBootScript(std::string path) { m_bootScript = std::move(path); }
    // A recorded run: every frame lasts exactly this many seconds and the
    // particle kit's seeds repeat, so the same frame count draws the same
    // pictures. 0 (the default) runs on the real clock.
    void setFixedFrameTime(float seconds) { m_fixedFrameTime = seconds; }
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
    bool loadResources();
    void installFreeFlyCamera();
    bool showHud();
    bool runBootScript();

    std::string m_worldPath = "data/worlds/sample.world";
    std::string m_package = "data/packages/sample.package";
    std::string m_bootScript = "data/script/SampleBoot.nut";
    float m_fixedFrameTime = 0.0f;
    std::vector<std::string> m_loadedPaths;
    std::string m_failure;
    bool m_loaded = false;
    bool m_pausedByResign = false;
};

} // namespace shell

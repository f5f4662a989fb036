#pragma once

#include "engine/render/EngineInitParams.h"

namespace grelt {

// What the game gives the platform shell: its start parameters and its
// answers to every change of the application's activity. The shell reaches
// the one object through grelt::getAppDelegate (engine/platform/Platform.h).
// Suspending and resuming the engine is the game's business, from its
// background and active handlers.
class AppDelegate {
public:
    virtual ~AppDelegate() = default;

    // Once, before the engine starts; the shell replaces the size and view.
    virtual EngineInitParams getInitParams() = 0;
    // Once, after the engine started; false abandons start-up.
    virtual bool onAppStarted() = 0;
    // The application will terminate; the engine stops right after.
    virtual void onAppEnded() = 0;
    virtual void onAppWillResignActive() = 0;
    virtual void onAppDidEnterBackground() = 0;
    virtual void onAppWillEnterForeground() = 0;
    virtual void onAppDidBecomeActive() = 0;
    // Never sent by the desktop shell; kept for platforms that lose the device.
    virtual void onRenderDestroyed() {}
    virtual void onRenderRecreated() {}
    virtual void onBackButton(bool /*pressed*/) {}
    // Whether a desktop's arrows, Tab and Space drive the GUI now (move the
    // focus, press the focused button) instead of only the game's controls.
    virtual bool keysDriveGui() const { return true; }
};

} // namespace grelt

#pragma once

#include <memory>

#include "engine/core/Id.h"

namespace Json {
class Value;
}

namespace zorva {

class GamepadListener;
class MissionDescription;
struct SceneCreationParams;

// Told when the application leaves and comes back to the foreground.
class IAppLifecycleListener {
public:
    virtual ~IAppLifecycleListener() = default;
    virtual void onAppPaused() = 0;
    virtual void onAppResumed() = 0;
};

// What the layers below the game controller may ask of the game's flow:
// switch scenes, pause the game, hear of the application's activity, and
// receive the game pad's reports. The controller implements it and installs
// itself in the services table (services().flow); tests install their own.
// Main thread only.
class GameFlow {
public:
    virtual ~GameFlow() = default;

    // Behind the loading screen; dropped while a switch runs.
    virtual void gotoScene(grelt::Id id, std::shared_ptr<SceneCreationParams> params) = 0;
    // At once, without a loading screen.
    virtual void gotoSceneImmediately(grelt::Id id, std::shared_ptr<SceneCreationParams> params) = 0;
    // The one way a mission starts (the level's GameMode::launchMission),
    // for the screens below the level that offer missions.
    virtual void launchMission(std::shared_ptr<const MissionDescription> mission, const Json::Value& extraParameters) = 0;
    // The game-paused flag; it pauses and resumes the current world.
    virtual void setPaused(bool paused) = 0;
    virtual bool isPaused() const = 0;
    // Registered once; told before the world is paused on resign.
    virtual void addLifecycleListener(IAppLifecycleListener* listener) = 0;
    virtual void removeLifecycleListener(IAppLifecycleListener* listener) = 0;
    // The one receiver of the pad's reports: set by the receiver itself,
    // cleared in its destructor.
    virtual void setGamepadListener(GamepadListener* listener) = 0;
    virtual GamepadListener* getGamepadListener() const = 0;
};

} // namespace zorva

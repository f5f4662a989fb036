#pragma once

// The game's flow for tests that run screens or levels without the game
// controller: it records the scene changes and launches asked for, keeps
// the pause flag (pausing the engine's current world as the controller
// does), the lifecycle listeners and the pad receiver, and can play the
// application's resign and return to its listeners.
//
//   zorva::test::RecordingGameFlow flow;
//   installed.flow = &flow;               // the test's services table
//   ... flow.scenes.back().id == zorva::MAIN_MENU ...

#include <algorithm>
#include <memory>
#include <vector>

#include <json/value.h>

#include "engine/controller/EngineController.h"
#include "engine/world/World.h"
#include "game/app/GameFlow.h"

namespace zorva::test {

class RecordingGameFlow final : public GameFlow {
public:
    struct SceneChange {
        grelt::Id id;
        std::shared_ptr<SceneCreationParams> params;
        bool immediately = false;
    };
    struct Launch {
        std::shared_ptr<const MissionDescription> mission;
        Json::Value extraParameters;
    };

    void gotoScene(grelt::Id id, std::shared_ptr<SceneCreationParams> params) override {
        scenes.push_back({id, std::move(params), false});
    }
    void gotoSceneImmediately(grelt::Id id, std::shared_ptr<SceneCreationParams> params) override {
        scenes.push_back({id, std::move(params), true});
    }
    void launchMission(std::shared_ptr<const MissionDescription> mission, const Json::Value& extra) override {
        launches.push_back({std::move(mission), extra});
    }
    void setPaused(bool value) override {
        paused = value;
        if (grelt::svc().isInitialized() && grelt::svc().world() != nullptr) {
            grelt::svc().world()->pauseSimulation(value);
        }
    }
    bool isPaused() const override { return paused; }
    void addLifecycleListener(IAppLifecycleListener* listener) override {
        if (std::find(listeners.begin(), listeners.end(), listener) == listeners.end()) listeners.push_back(listener);
    }
    void removeLifecycleListener(IAppLifecycleListener* listener) override { std::erase(listeners, listener); }
    void setGamepadListener(GamepadListener* listener) override { receiver = listener; }
    GamepadListener* getGamepadListener() const override { return receiver; }

    // The application leaves the foreground: the listeners hear first, then
    // the game pauses unless it was paused already.
    void resign() {
        for (IAppLifecycleListener* listener : std::vector(listeners)) listener->onAppPaused();
        if (!paused) setPaused(true);
    }

    std::vector<SceneChange> scenes;
    std::vector<Launch> launches;
    std::vector<IAppLifecycleListener*> listeners;
    GamepadListener* receiver = nullptr;
    bool paused = false;
};

} // namespace zorva::test

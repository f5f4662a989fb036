#pragma once

// The game's flow for tests that run screens or levels without the game
// controller: it records the scene changes and launches asked for, keeps
// the pause flag and the holds on the game (pausing the engine's current
// world as the controller does), the lifecycle listeners and the pad receiver, counts the saves
// (running onSave at each), makes a new game state on a reset (into the
// services table it is given) and decodes loaded records as the controller
// does, and can play the application's resign and return to its listeners.
//
//   zorva::test::RecordingGameFlow flow;
//   installed.flow = &flow;               // the test's services table
//   ... flow.scenes.back().id == zorva::MAIN_MENU ...

#include <algorithm>
#include <functional>
#include <memory>
#include <vector>

#include <json/value.h>

#include "engine/controller/EngineController.h"
#include "engine/world/World.h"
#include "game/app/GameFlow.h"
#include "game/app/GameServices.h"
#include "game/state/GameState.h"
#include "game/state/SaveGameCodec.h"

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
    void removeScreenFade() override { ++fadesRemoved; }
    void setPaused(bool value) override {
        pausedOutright = value;
        applyPause();
    }
    bool isPaused() const override { return paused; }
    GameHold holdGame() override { return holds.take(); }
    void addLifecycleListener(IAppLifecycleListener* listener) override {
        if (std::find(listeners.begin(), listeners.end(), listener) == listeners.end()) listeners.push_back(listener);
    }
    void removeLifecycleListener(IAppLifecycleListener* listener) override { std::erase(listeners, listener); }
    void setGamepadListener(GamepadListener* listener) override { receiver = listener; }
    GamepadListener* getGamepadListener() const override { return receiver; }

    // A reset or a load replaces the state the table points to; without a
    // table they only count.
    void resetGame() override {
        ++resets;
        if (table == nullptr) return;
        state = std::make_unique<GameState>();
        state->initNewGame();
        table->gameState = state.get();
    }
    bool loadGameFromBytes(const std::vector<std::uint8_t>& bytes) override {
        loads.push_back(bytes);
        std::unique_ptr<GameState> loaded = decodeGameState(bytes);
        if (!loaded) return false;
        if (table != nullptr) {
            state = std::move(loaded);
            table->gameState = state.get();
        }
        return true;
    }
    bool saveGame(FailureNotice notice = FailureNotice::Told) override {
        ++saves;
        if (notice == FailureNotice::Told) ++toldSaves;
        if (onSave) onSave();
        return writes;
    }
    bool bootScriptFailed() const override { return bootFailed; }

    // Paused outright or held, as the controller pauses the world.
    void applyPause() {
        paused = pausedOutright || holds.any();
        if (grelt::svc().isInitialized() && grelt::svc().world() != nullptr) {
            grelt::svc().world()->pauseSimulation(paused);
        }
    }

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
    // Paused outright or held; paused outright.
    bool paused = false;
    bool pausedOutright = false;
    GameHold::Set holds{[this] { applyPause(); }};
    // The services table whose game state resets and loads replace.
    GameServices* table = nullptr;
    std::unique_ptr<GameState> state;
    int resets = 0;
    int fadesRemoved = 0;
    int saves = 0;
    // Of them, those whose failure the flow would tell (not a transaction's).
    int toldSaves = 0;
    // Whether a save writes the record: false stands for a disk that is
    // full or read-only.
    bool writes = true;
    // Runs at each save: a test that reads the record on disk writes it here.
    std::function<void()> onSave;
    bool bootFailed = false;
    std::vector<std::vector<std::uint8_t>> loads;
};

} // namespace zorva::test

#pragma once

#include <functional>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "engine/platform/Platform.h"
#include "engine/resources/ResourceManager.h"
#include "game/app/EventLog.h"
#include "game/app/GlobalIds.h"
#include "game/database/GameDatabase.h"
#include "game/database/MissionDescription.h"
#include "game/level/BattleCinematics.h"
#include "game/level/LevelScene.h"
#include "game/mission/GameMode.h"
#include "game/scenes/SceneCreationParams.h"
#include "game/state/GameState.h"
#include "game/state/MissionOutcome.h"
#include "game/state/PlayerProgressState.h"
#include "game/state/Tutorial.h"
#include "tb/TBWidget.h"
#include "tests/game/flow/GameFlowFixture.h"

namespace zorva::test {

// The game as it runs, headless at 320 x 180: the root and the controller on
// the sample tree with a new game, an event log in memory, and in the scene
// registry a level made with the test's mode factory and cinematics and a
// mission-complete scene that only records that it was reached. Every frame
// lasts 50 ms.
class LevelTest : public GameFlowTest {
protected:
    void SetUp() override {
        screenWidth = 320;
        screenHeight = 180;
        GameFlowTest::SetUp();
        grelt::platform::setTouchScreenUsed(false);
    }

    void TearDown() override {
        // Missions hold script objects: gone before the script machine.
        completed.reset();
        if (root != nullptr) root->setEventLog(nullptr);
        GameFlowTest::TearDown();
        grelt::platform::setDeviceModel(std::nullopt);
    }

    void startLevelGame() {
        startGame();
        log = std::make_unique<EventLog>(logText);
        root->setEventLog(log.get());
        SceneDescription level = LevelScene::description();
        level.make = [this](const std::shared_ptr<SceneCreationParams>& params) {
            return std::make_unique<LevelScene>(params, modes, cinematics);
        };
        root->scenes().add(level);
        SceneDescription complete;
        complete.id = grelt::Id("mission_complete_scene");
        complete.name = "mission_complete_scene";
        complete.make = [this](const std::shared_ptr<SceneCreationParams>& params) {
            completed = std::dynamic_pointer_cast<MissionCompleteSceneCreationParams>(params);
            return std::make_unique<RecordedScene>();
        };
        root->scenes().add(complete);
        // The story's introduction has been seen: a battle starts at once
        // instead of pausing for it.
        game->getGameState()->m_playerProgressState->introShown = true;
        // And the lesson on aiming, which would hold a battle at its first
        // target; the tests of the lesson take it back.
        game->getGameState()->m_tutorial->markStageCompleted(grelt::Id("TUTORIAL_STAGE_AIM"));
        settle(200);
        // The menu's first frames: the game has started, and tells what goes
        // wrong from now on as soon as it is back on its feet (a few frames
        // without a failure).
        frames(20);
    }

    // Launches the mission as the game does and waits until it plays.
    LevelScene* play(const char* id, const Json::Value& extra = Json::Value()) {
        game->launchMission(game->getDatabase()->findMission(grelt::Id(id)), extra);
        settle(400);
        return level();
    }

    LevelScene* level() const { return dynamic_cast<LevelScene*>(game->getScene()); }
    void frames(int count) {
        for (int i = 0; i < count; ++i) frame();
    }
    static std::string textOf(tb::TBWidget* widget) { return widget != nullptr ? widget->GetText().CStr() : "(none)"; }
    GameState& state() const { return *game->getGameState(); }
    bool logged(const std::string& text) const { return logText.str().find(text) != std::string::npos; }
    int countLogged(const std::string& text) const {
        int count = 0;
        const std::string all = logText.str();
        for (std::size_t at = all.find(text); at != std::string::npos; at = all.find(text, at + 1)) ++count;
        return count;
    }

    struct RecordedScene final : GameScene {
        RecordedScene() : GameScene(grelt::Id("mission_complete_scene")) {}
        void loadResources() override {}
        void onResourcesLoaded() override {}
        void onDestroy() override {}
    };

    // The level's own parts: a battle runs without its mode here (the
    // battle mode's tests install it), the other types with theirs.
    GameMode::Factory modes = [](std::shared_ptr<const MissionDescription> mission, MissionHost* host,
                                 grelt::Entity player) -> std::unique_ptr<GameMode> {
        if (mission != nullptr && mission->m_type == MissionType::BATTLE) return nullptr;
        return GameMode::create(std::move(mission), host, player);
    };
    // The game's own; a test may change them before the level is made.
    BattleCinematics cinematics = BattleCinematics::standard();
    std::shared_ptr<MissionCompleteSceneCreationParams> completed;
    std::ostringstream logText;
    std::unique_ptr<EventLog> log;
};

} // namespace zorva::test

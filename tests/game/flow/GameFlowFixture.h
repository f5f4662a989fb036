#pragma once

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <unistd.h>

#include "engine/controller/EngineController.h"
#include "engine/resources/ResourceManager.h"
#include "fmod/System.h"
#include "game/flow/GameController.h"
#include "game/flow/GameRoot.h"
#include "game/state/GameState.h"
#include "os/Profile.h"
#include "tests/game/app/EngineFixture.h"

namespace zorva::test {

// The real engine, headless, with the game's root and a game controller
// started on the sample tree as the game starts them: a fresh profile
// folder, the null audio output and every complaint collected in `said`.
class GameFlowTest : public EngineTest {
protected:
    void SetUp() override {
        // The process id keeps runs from several checkouts at once apart: a
        // run starting the same test would otherwise empty this one's profile
        // (its saved game, its achievements) under it.
        profile = std::filesystem::path(::testing::TempDir()) /
                  ("flow_" + std::string(::testing::UnitTest::GetInstance()->current_test_info()->name()) + "_" +
                   std::to_string(::getpid()));
        std::filesystem::remove_all(profile);
        os::setProfileFolder(profile);
        FMOD::System::setDefaultOutput(FMOD_OUTPUTTYPE_NOSOUND_NRT);
        startEngine(screenWidth, screenHeight);
    }

    void TearDown() override {
        game.reset();
        root.reset();
        EngineTest::TearDown();
        std::filesystem::remove_all(profile);
    }

    void startGame() {
        root = std::make_unique<GameRoot>();
        game = std::make_unique<GameController>(root->services(), root->scenes());
        game->setLogSink([this](const std::string& line) { said.push_back(line); });
        game->initialize();
    }

    // Frames until the running switch has ended; how many it took. The
    // loader threads are waited for rather than raced.
    int settle(int limit = 50) {
        int frames = 0;
        while (game->isSwitchingScenes() && frames < limit) {
            grelt::svc().resourceManager().flushLoading();
            frame();
            ++frames;
        }
        EXPECT_FALSE(game->isSwitchingScenes());
        return frames;
    }

    // Fixtures may change the screen's size before SetUp.
    int screenWidth = 64;
    int screenHeight = 48;
    std::filesystem::path profile;
    std::unique_ptr<GameRoot> root;
    std::unique_ptr<GameController> game;
    std::vector<std::string> said;
};

} // namespace zorva::test

// The game launched headless into a mission through the same view
// controller and game delegate as the program started with --mission; for
// the benchmarks of the level and its interface.
//
// The benchmarks of one frame report its wall time and, as CPU, the time of
// every thread of the process: the rasteriser's workers draw most of a
// frame, and their sum says what a frame costs on a machine busy with
// other work, where its wall time does not.
#pragma once

#include <filesystem>
#include <memory>

#include <benchmark/benchmark.h>
#include <json/value.h>

#include "engine/controller/EngineController.h"
#include "engine/core/Allocator.h"
#include "engine/platform/Platform.h"
#include "fmod/System.h"
#include "game/app/GlobalIds.h"
#include "game/flow/GameController.h"
#include "game/flow/Zorva3dAppDelegate.h"
#include "game/scenes/GameScene.h"
#include "game/state/GameState.h"
#include "game/state/PlayerProgressState.h"
#include "os/Profile.h"
#include "shell/linux/GameViewController.h"

namespace zorva_bench {

class LevelRun {
public:
    LevelRun(benchmark::State& state, const char* mission) : m_state(state) {
        grelt::platform::setBundleRoot(GRELT_SOURCE_DIR);
        m_profile = std::filesystem::temp_directory_path() / "zorva_level_bench";
        std::filesystem::remove_all(m_profile);
        os::setProfileFolder(m_profile);
        FMOD::System::setDefaultOutput(FMOD_OUTPUTTYPE_NOSOUND);
        game().setFixedFrameTime(1.0f / 60.0f);
        game().setStartMission(mission, Json::Value(Json::objectValue));
        grelt::setAppDelegate(&game());
    }
    ~LevelRun() { std::filesystem::remove_all(m_profile); }

    static zorva::Zorva3dAppDelegate& game() { return zorva::Zorva3dAppDelegate::instance(); }

    // Whether the new game has seen the story's introduction, which a
    // battle otherwise shows first, paused.
    enum class StoryIntro { Unseen, Seen };

    // Launches the game and draws until the level's first frame is drawn;
    // false (with the reason given to the benchmark) when it never shows.
    bool launch(StoryIntro intro = StoryIntro::Unseen) {
        grelt::createAllocator();
        m_controller = std::make_unique<shell::GameViewController>();
        if (!m_controller->viewDidLoad(static_cast<int>(m_state.range(0)), static_cast<int>(m_state.range(1)), 1.0)) {
            m_state.SkipWithError("the game did not start");
            return false;
        }
        // The level is built frames later, after the game has loaded.
        if (intro == StoryIntro::Seen) game().controller()->getGameState()->m_playerProgressState->introShown = true;
        while (!inLevel()) {
            if (game().controller() == nullptr || ++m_frames > 100000) {
                m_state.SkipWithError("the level was not reached");
                return false;
            }
            m_controller->view()->draw();
        }
        m_controller->view()->draw();  // the level's first frame
        return true;
    }
    void frame() { m_controller->view()->draw(); }
    void stop() {
        game().onAppEnded();
        grelt::stopEngine();
        m_controller.reset();
        grelt::destroyAllocator();
    }
    std::int64_t frames() const { return m_frames; }

private:
    static bool inLevel() {
        const zorva::GameController* controller = game().controller();
        return controller != nullptr && controller->isSceneActive() && controller->getScene() != nullptr &&
               controller->getScene()->getId() == zorva::LEVEL;
    }

    benchmark::State& m_state;
    std::filesystem::path m_profile;
    std::unique_ptr<shell::GameViewController> m_controller;
    std::int64_t m_frames = 0;
};

} // namespace zorva_bench

#include "game/flow/GameController.h"

#include <algorithm>
#include <functional>
#include <filesystem>
#include <fstream>
#include <limits>
#include <new>
#include <sstream>
#include <string_view>

#include <gtest/gtest.h>

#include "engine/core/ITimeListener.h"
#include "engine/world/World.h"
#include "game/app/CustomScriptComponentProcessor.h"
#include "game/app/DataComponentProcessor.h"
#include "game/app/EntityControllerComponentProcessor.h"
#include "game/app/EventLog.h"
#include "game/app/GameSounds.h"
#include "game/app/GlobalIds.h"
#include "game/app/ScreenFade.h"
#include "game/flow/LoadingController.h"
#include "game/scenes/HangarScene.h"
#include "game/scenes/MainMenuScene.h"
#include "game/scenes/SceneCreationParams.h"
#include "game/scenes/SceneRegistry.h"
#include "game/state/GameState.h"
#include "game/state/SavedGame.h"
#include "game/online/LoginToken.h"
#include "game/online/ServerAccessor.h"
#include "game/online/ServerTime.h"
#include "os/GameServer.h"
#include "tests/game/online/OnlineTestSupport.h"
#include "engine/platform/Platform.h"
#include "os/UserDefaults.h"
#include <cstdint>
#include <vector>
#include "tb/TBCore.h"
#include "tb/TBLanguage.h"
#include "tb/TBWidget.h"
#include "tests/game/flow/GameFlowFixture.h"
#include "engine/core/InputManager.h"
#include "engine/gui/GuiManager.h"
#include "game/state/SaveGameCodec.h"
#include "game/state/CloudSaveWrapper.h"
#include "game/ui/common/InformationPopup.h"
#include "game/ui/common/QuitGameWindow.h"
#include "game/online/IAPHelpers.h"
#include "game/online/PlatformServices.h"
#include "engine/script/ScriptManager.h"
#include "os/Log.h"
#include "tests/support/AllocationWatch.h"
#include "sqrat/Table.h"

namespace zorva::test {
namespace {

using GameControllerTest = GameFlowTest;

TEST_F(GameControllerTest, StartUpReachesTheMainMenuWithItsSplashAndNoLoadingScreen) {
    startGame();
    EXPECT_TRUE(said.empty()) << said.front();
    ASSERT_NE(services().gameState, nullptr);
    EXPECT_EQ(&services(), &root->services());
    ASSERT_TRUE(game->isSwitchingScenes());
    ASSERT_NE(game->getLoadingController(), nullptr);
    EXPECT_NE(dynamic_cast<LoadingVisualNull*>(game->getLoadingController()->visual()), nullptr);
    EXPECT_EQ(game->getSounds()->getMusicPath(), "event:/Music/Hangar");

    // At least two engine updates pass before the scene exists: they show
    // the empty world and the loading screen.
    int updates = 0;
    while (game->getScene() == nullptr && updates < 10) {
        frame();
        ++updates;
    }
    ASSERT_NE(game->getScene(), nullptr);
    EXPECT_GE(updates, 2);
    settle();
    ASSERT_TRUE(game->isSceneActive());
    auto* menu = dynamic_cast<MainMenuScene*>(game->getScene());
    ASSERT_NE(menu, nullptr);
    EXPECT_TRUE(menu->showsSplash());
    EXPECT_NE(menu->getSplash(), nullptr);
    EXPECT_FALSE(world().isPaused());
    ASSERT_NE(game->getScreenFade(), nullptr);
    EXPECT_EQ(game->getLoadingController(), nullptr);
}

TEST_F(GameControllerTest, TheFadeRunsFromBlackToClearOverOneAndAHalfSeconds) {
    startGame();
    settle();
    ASSERT_NE(game->getScreenFade(), nullptr);
    EXPECT_FLOAT_EQ(game->getScreenFade()->getOpacity(), 1.0f);
    // 50 ms frames: 29 leave a little black, the 30th ends it.
    for (int i = 0; i < 29; ++i) frame();
    ASSERT_NE(game->getScreenFade(), nullptr);
    EXPECT_GT(game->getScreenFade()->getOpacity(), 0.0f);
    frame();
    frame();
    EXPECT_EQ(game->getScreenFade(), nullptr);
}

TEST_F(GameControllerTest, ASecondRequestDuringASwitchIsDropped) {
    startGame();
    settle();
    game->gotoScene(GALAXY_MAP, nullptr);
    frame();
    game->gotoScene(HANGAR, nullptr);
    settle();
    ASSERT_NE(game->getScene(), nullptr);
    EXPECT_EQ(game->getScene()->getId(), GALAXY_MAP);
    // Once the switch is over the next one is taken.
    game->gotoScene(HANGAR, nullptr);
    settle();
    EXPECT_EQ(game->getScene()->getId(), HANGAR);
}

TEST_F(GameControllerTest, MusicAndBanksFollowTheScene) {
    startGame();
    settle();
    struct Case {
        grelt::Id scene;
        std::shared_ptr<SceneCreationParams> params;
        const char* music;
    };
    const Case cases[] = {
        {HANGAR, std::make_shared<HangarSceneCreationParams>(grelt::Id("ss_daar_battle_14"), true),
         "event:/Music/electric_dream"},
        {MAIN_MENU, nullptr, "event:/Music/Hangar"},
        {HANGAR, std::make_shared<HangarSceneCreationParams>(grelt::Id("ss_daar_battle_14"), false),
         "event:/Music/Hangar"},
        {GALAXY_MAP, nullptr, "event:/Music/Hangar"},
        {HANGAR, std::make_shared<HangarSceneCreationParams>(grelt::Id("ss_flamy_battle_1"), true),
         "event:/Music/Hangar"},
        {ASSET_LOADING_SCENE, nullptr, "event:/Music/Hangar"},
    };
    for (const Case& c : cases) {
        game->gotoScene(c.scene, c.params);
        settle();
        EXPECT_EQ(game->getSounds()->getMusicPath(), c.music) << c.music;
        EXPECT_EQ(game->getSounds()->isBankLoaded("Hangar.bank"), c.scene == HANGAR || c.scene == GALAXY_MAP);
        EXPECT_EQ(game->getSounds()->isBankLoaded("GalaxyMap.bank"), c.scene == GALAXY_MAP);
    }
}

TEST_F(GameControllerTest, TheLoadingScreenShowsATipExceptOnTheWayToTheGalaxyMap) {
    startGame();
    settle();
    game->gotoScene(HANGAR, nullptr);
    auto* simple = dynamic_cast<LoadingVisualSimple*>(game->getLoadingController()->visual());
    ASSERT_NE(simple, nullptr);
    tb::TBWidget* tip = simple->container()->GetWidgetByID(tb::TBID("txt_loading_tip"));
    ASSERT_NE(tip, nullptr);
    EXPECT_STREQ(tip->GetText().CStr(), "Upgrade your weapons in the hangar between missions.");
    settle();
    game->gotoScene(GALAXY_MAP, nullptr);
    simple = dynamic_cast<LoadingVisualSimple*>(game->getLoadingController()->visual());
    ASSERT_NE(simple, nullptr);
    EXPECT_STREQ(simple->container()->GetWidgetByID(tb::TBID("txt_loading_tip"))->GetText().CStr(), "");
    settle();
}

// A listener of the world's time manager: runs inside the world update, as a
// scene, a component or the script's GlobalUpdate does.
struct SwitchFromWorldUpdate : grelt::ITimeListener {
    GameController* game = nullptr;
    bool immediately = false;
    int calls = 0;
    void onUpdate() override {
        if (++calls > 1) return;
        if (immediately) {
            game->gotoSceneImmediately(HANGAR, nullptr);
        } else {
            game->gotoScene(GALAXY_MAP, nullptr);
        }
    }
};

// Tells when the world it was added to goes: a freed world's address may
// come back for the next one, so only this says the world was replaced.
struct WorldGoneProbe final : grelt::EntityComponentProcessor {
    explicit WorldGoneProbe(bool& gone) : gone(gone) {}
    ~WorldGoneProbe() override { gone = true; }
    void update(float) override {}
    void draw(grelt::RenderQueue&) override {}
    bool has(grelt::Entity) const override { return false; }
    void remove(grelt::Entity) override {}
    bool& gone;
};

TEST_F(GameControllerTest, ASwitchAskedFromInsideTheWorldUpdateHappensAfterIt) {
    startGame();
    settle();
    for (bool immediately : {false, true}) {
        SwitchFromWorldUpdate asker;
        asker.game = game.get();
        asker.immediately = immediately;
        grelt::World* before = grelt::svc().world();
        bool beforeGone = false;
        before->addProcessor(std::make_unique<WorldGoneProbe>(beforeGone));
        GameScene* scene = game->getScene();
        before->timeManager().registerTimeListener(&asker);
        frame();
        // The world and the scene that asked are still the ones running.
        EXPECT_EQ(asker.calls, 1);
        EXPECT_FALSE(beforeGone);
        EXPECT_EQ(grelt::svc().world(), before);
        EXPECT_EQ(game->getScene(), scene);
        // The put-off request runs from the engine's task queue, outside
        // any world update.
        frame();
        frame();
        EXPECT_TRUE(beforeGone);
        settle();
        EXPECT_EQ(game->getScene()->getId(), immediately ? HANGAR : GALAXY_MAP);
        EXPECT_TRUE(game->isSceneActive());
    }
}

// Every world a scene outside a level runs in has the game's generic
// processors ("script", "data", "native_code"), whichever way the scene was
// reached: while its resources load, once it is built, and after a switch
// without loading screen.
TEST_F(GameControllerTest, EveryWorldOfTheMenuTheHangarAndTheMapHasTheGameProcessors) {
    const auto hasGameProcessors = [] {
        const grelt::World* world = grelt::svc().world();
        return world != nullptr && world->findProcessor<CustomScriptComponentProcessor>() != nullptr &&
               world->findProcessor<DataComponentProcessor>() != nullptr &&
               world->findProcessor<EntityControllerComponentProcessor>() != nullptr;
    };
    startGame();
    EXPECT_TRUE(hasGameProcessors()) << "the first world";
    settle();
    EXPECT_TRUE(hasGameProcessors()) << "the main menu";
    for (const grelt::Id scene : {HANGAR, GALAXY_MAP, MAIN_MENU}) {
        game->gotoScene(scene, nullptr);
        EXPECT_TRUE(hasGameProcessors()) << scene.toString() << " while loading";
        settle();
        ASSERT_EQ(game->getScene()->getId(), scene);
        EXPECT_TRUE(hasGameProcessors()) << scene.toString() << " by gotoScene";
        game->gotoSceneImmediately(scene, nullptr);
        ASSERT_EQ(game->getScene()->getId(), scene);
        EXPECT_TRUE(hasGameProcessors()) << scene.toString() << " by gotoSceneImmediately";
    }
}

// A scene of its own, as the level's scenes will be: it only says what it
// was given and what it was asked.
class DescribedScene final : public GameScene {
public:
    using Calls = std::shared_ptr<std::vector<std::string>>;
    DescribedScene(grelt::Id id, std::shared_ptr<SceneCreationParams> params, Calls calls)
        : GameScene(id), params(std::move(params)), calls(std::move(calls)) {
        this->calls->push_back("made");
    }
    void loadResources() override {
        calls->push_back("load");
        if (outOfMemoryAt != nullptr && std::string(outOfMemoryAt) == "load") throw std::bad_alloc();
    }
    void onResourcesLoaded() override {
        calls->push_back("built");
        if (outOfMemoryAt != nullptr && std::string(outOfMemoryAt) == "built") throw std::bad_alloc();
    }
    void onDestroy() override { calls->push_back("destroyed"); }
    std::shared_ptr<SceneCreationParams> params;
    Calls calls;
    // The step that runs out of memory ("load", "built"); none when null.
    const char* outOfMemoryAt = nullptr;
};

// A scene joins the game through its description alone: the controller
// makes it with its parameters once, plays the music it names for either
// way in, and rebuilds whatever it says after a render-context loss.
TEST_F(GameControllerTest, AScenePlugsInThroughItsDescription) {
    const grelt::Id kMission("described_mission");
    const auto calls = std::make_shared<std::vector<std::string>>();
    startGame();
    SceneDescription described;
    described.id = kMission;
    described.music = [](const SceneCreationParams*) { return std::string("event:/Music/electric_dream"); };
    described.musicImmediately = [](const SceneCreationParams*) { return std::string("event:/Music/MissionComplete"); };
    described.rebuild = [] { return std::make_shared<HangarSceneCreationParams>(grelt::Id("again"), false); };
    described.make = [calls, kMission](const std::shared_ptr<SceneCreationParams>& params) {
        return std::make_unique<DescribedScene>(kMission, params, calls);
    };
    root->scenes().add(described);
    settle();

    const auto params = std::make_shared<HangarSceneCreationParams>(grelt::Id("m"), true);
    game->gotoSceneImmediately(kMission, params);
    EXPECT_EQ(*calls, (std::vector<std::string>{"made", "load", "built"}));
    auto* scene = dynamic_cast<DescribedScene*>(game->getScene());
    ASSERT_NE(scene, nullptr);
    EXPECT_EQ(scene->params, params);
    EXPECT_EQ(game->getSounds()->getMusicPath(), "event:/Music/MissionComplete");

    game->gotoScene(MAIN_MENU, nullptr);
    settle();
    game->gotoScene(kMission, nullptr);
    settle();
    EXPECT_EQ(game->getSounds()->getMusicPath(), "event:/Music/electric_dream");

    calls->clear();
    game->onRenderRecreated();
    settle();
    EXPECT_EQ(*calls, (std::vector<std::string>{"destroyed", "made", "load", "built"}));
    scene = dynamic_cast<DescribedScene*>(game->getScene());
    ASSERT_NE(scene, nullptr);
    const auto* again = dynamic_cast<const HangarSceneCreationParams*>(scene->params.get());
    ASSERT_NE(again, nullptr);
    EXPECT_EQ(again->missionId, grelt::Id("again"));
}

// Registered on the engine's time manager after the controller's own
// listener (which hears of the frame before), it runs the engine's frames out
// of memory while `failing` says so.
struct FailingFrames final : grelt::ITimeListener {
    bool failing = false;
    void onUpdate() override {
        if (failing) throw std::bad_alloc();
    }
};

// A scene change that runs out of memory at any of its steps (the first and
// the second step it posts, the loading, its start, the first frames of the
// scene it shows) never shows its scene whole: the next frame opens the main
// menu afresh, with one line, and the next change goes through. Each frame
// of a change is run out of memory in turn, then the scene's own loading and
// start.
TEST_F(GameControllerTest, ASceneChangeThatRunsOutOfMemoryAtAnyStepGivesWayToTheMainMenu) {
    if (!::test::kAllocationsWatched) GTEST_SKIP() << "allocations are not watched under this sanitizer";
    const grelt::Id kScene("scene_without_memory");
    const std::string givenUp = "the game ran out of memory; the scene it was opening is given up for the main menu";
    startGame();
    settle();
    for (int i = 0; i < 20; ++i) frame();  // the menu's first frames: the game has started
    const auto calls = std::make_shared<std::vector<std::string>>();
    const auto failingAt = std::make_shared<std::string>();
    SceneDescription described;
    described.id = kScene;
    described.make = [calls, failingAt, kScene](const std::shared_ptr<SceneCreationParams>& params) {
        auto scene = std::make_unique<DescribedScene>(kScene, params, calls);
        scene->outOfMemoryAt = failingAt->empty() ? nullptr : failingAt->c_str();
        return scene;
    };
    root->scenes().add(described);
    // The change asked for from inside a frame, as the game asks; the frame
    // counted from there that runs out of memory whatever it does (-1: none).
    // Where the change has ended up after its frames and the first ones of
    // the scene it shows.
    const auto change = [&](int failingFrame) {
        said.clear();
        calls->clear();
        grelt::svc().timeManager().enqueueForNextUpdate([this, kScene] { game->gotoScene(kScene, nullptr); });
        int shownAt = -1;
        for (int i = 0; i < 60; ++i) {
            grelt::svc().resourceManager().flushLoading();
            ::test::AllocationWatch::failing = i == failingFrame;
            frame();
            ::test::AllocationWatch::failing = false;
            if (shownAt < 0 && game->getShownScene() == kScene) shownAt = i;
        }
        return shownAt;
    };

    const int shownAt = change(-1);
    ASSERT_GT(shownAt, 2) << "two posted steps, then the loading and the start";
    EXPECT_EQ(game->getScene()->getId(), kScene);
    EXPECT_TRUE(said.empty());
    EXPECT_EQ(*calls, (std::vector<std::string>{"made", "load", "built"}));
    // Up to the first frame after the scene showed.
    for (int failing = 0; failing <= shownAt + 1; ++failing) {
        SCOPED_TRACE("frame " + std::to_string(failing) + " of the change");
        game->gotoScene(MAIN_MENU, nullptr);
        settle();
        change(failing);
        ASSERT_NE(game->getScene(), nullptr);
        EXPECT_EQ(game->getScene()->getId(), MAIN_MENU);
        EXPECT_TRUE(game->isSceneActive());
        EXPECT_FALSE(game->isSwitchingScenes());
        EXPECT_EQ(said, std::vector<std::string>{givenUp});
        EXPECT_FALSE(game->endedOutOfMemory());
    }
    for (const char* step : {"load", "built"}) {
        SCOPED_TRACE(step);
        *failingAt = step;
        change(-1);
        EXPECT_EQ(game->getScene()->getId(), MAIN_MENU);
        EXPECT_EQ(said, std::vector<std::string>{givenUp});
    }
    failingAt->clear();
    EXPECT_EQ(change(-1), shownAt) << "a later change goes through";
    EXPECT_EQ(game->getScene()->getId(), kScene);
    EXPECT_TRUE(said.empty());
}

// Start-up that never gets its first scene up for want of memory ends with
// one line, said as the game goes: the saved game left as it was, or, when
// start-up wrote it on the way (a gift taken, a scene's save, before the
// first scene settled), kept as written; what went wrong on the way is not
// told line by line, a save that failed among it. A start that gets there
// after a failure tells it once the game is back on its feet.
TEST_F(GameControllerTest, AStartWithoutMemoryForItsFirstSceneSaysSoInOneLine) {
    FailingFrames frames;
    bool quit = false;
    grelt::platform::setQuitHandler([&quit] { quit = true; });
    struct Case {
        const char* name;
        // What start-up does besides, in its first frame.
        std::function<void(GameController&)> alsoDoes;
        const char* line;
    };
    const Case cases[] = {
        {"saving nothing", [](GameController&) {},
         "there is not enough memory for the game to start; the saved game is left as it was"},
        {"its save failing",
         [](GameController& controller) {
             ::test::AllocationWatch::failing = true;
             controller.saveGame();
             ::test::AllocationWatch::failing = false;
         },
         "there is not enough memory for the game to start; the saved game is left as it was"},
        {"saving", [](GameController& controller) { ASSERT_TRUE(controller.saveGame()); },
         "there is not enough memory for the game to start; what it saved while starting is kept"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        if (!::test::kAllocationsWatched && std::string(c.name) == "its save failing") continue;
        quit = false;
        said.clear();
        startGame();
        frames.failing = true;
        // After the controller's own listener, which hears of the frame before.
        grelt::svc().timeManager().registerTimeListener(&frames);
        c.alsoDoes(*game);
        for (int i = 0; i < 300 && !quit; ++i) {
            grelt::svc().resourceManager().flushLoading();
            frame();
        }
        EXPECT_TRUE(quit);
        EXPECT_TRUE(game->endedOutOfMemory());
        EXPECT_TRUE(game->endedAtStart());
        EXPECT_TRUE(said.empty()) << "said as the game goes";
        grelt::svc().timeManager().unregisterTimeListener(&frames);
        game->shutdown();
        EXPECT_EQ(said, std::vector<std::string>{c.line});
        game.reset();
        root.reset();
    }

    // Once more, the frames failing only until the menu has been tried once.
    quit = false;
    said.clear();
    startGame();
    grelt::svc().timeManager().registerTimeListener(&frames);
    for (int i = 0; i < 300 && !quit && said.empty(); ++i) {
        grelt::svc().resourceManager().flushLoading();
        frame();
        if (game->isSwitchingScenes() && game->getScene() == nullptr) frames.failing = false;
    }
    grelt::svc().timeManager().unregisterTimeListener(&frames);
    grelt::platform::setQuitHandler({});
    EXPECT_FALSE(quit);
    EXPECT_FALSE(game->endedAtStart());
    ASSERT_NE(game->getScene(), nullptr);
    EXPECT_EQ(game->getScene()->getId(), MAIN_MENU);
    ASSERT_FALSE(said.empty()) << "told once started";
    EXPECT_EQ(said.front().rfind("the game ran out of memory; ", 0), 0u) << said.front();
}

// Input that runs out of memory between frames (a click whose window could
// not open) is dropped and told once, the scene kept, as soon as the game
// has gone a few frames without another failure; a frame that then runs out
// is the same story.
TEST_F(GameControllerTest, InputThatRunsOutOfMemoryIsDroppedAndToldOnce) {
    startGame();
    settle();
    for (int i = 0; i < 20; ++i) frame();
    GameScene* scene = game->getScene();
    said.clear();
    grelt::svc().deliverInput([] { throw std::bad_alloc(); });
    frame();
    grelt::svc().deliverInput([] { throw std::bad_alloc(); });
    frame();
    EXPECT_TRUE(said.empty()) << "while failures keep coming";
    for (int i = 0; i < 10; ++i) frame();
    EXPECT_EQ(game->getScene(), scene);
    EXPECT_TRUE(game->isSceneActive());
    EXPECT_EQ(said, std::vector<std::string>{"the game ran out of memory; the input was dropped"});
}

// Frames that keep running out of memory show nothing: after thirty with
// none drawn between them the main menu is opened afresh; a frame that fails
// now and then is only dropped, told once for failures that keep coming
// every few frames (as soon as a few frames go by without one) and again
// once the scene has gone a good while without one. Where not even the menu
// can be shown, three times over, the game asks to end, its scene and what
// the scripts hold given back for the last save, and says so in one line as
// it goes, after that save: what went wrong on the way is not told besides.
TEST_F(GameControllerTest, FramesThatKeepRunningOutOfMemoryEndInTheMenuOrTheGame) {
    FailingFrames frames;
    bool quit = false;
    grelt::platform::setQuitHandler([&quit] { quit = true; });
    startGame();
    settle();
    for (int i = 0; i < 20; ++i) frame();  // the menu's first frames: the game has started
    grelt::svc().timeManager().registerTimeListener(&frames);
    const std::string dropped = "the game ran out of memory; the frame was dropped";

    // Now and then: dropped, told once while they keep coming.
    for (int run = 0; run < 3; ++run) {
        frames.failing = true;
        for (int i = 0; i < 5; ++i) frame();
        frames.failing = false;
        frame();
        frame();
    }
    EXPECT_TRUE(said.empty()) << "not yet: they keep coming";
    for (int i = 0; i < 10; ++i) frame();
    EXPECT_EQ(said, std::vector<std::string>{dropped});
    // After a short stretch without one the next is still the same story;
    // after a long one it is told again.
    for (const int quiet : {20, 1000}) {
        for (int i = 0; i < quiet; ++i) frame();
        frames.failing = true;
        frame();
        frames.failing = false;
        frame();
    }
    for (int i = 0; i < 10; ++i) frame();
    EXPECT_EQ(said, (std::vector<std::string>{dropped, dropped}));
    EXPECT_EQ(game->getScene()->getId(), MAIN_MENU);

    // For good: the menu afresh, tried three times, then the end.
    said.clear();
    frames.failing = true;
    for (int i = 0; i < 200 && !quit; ++i) {
        grelt::svc().resourceManager().flushLoading();
        frame();
    }
    frames.failing = false;
    grelt::svc().timeManager().unregisterTimeListener(&frames);
    grelt::platform::setQuitHandler({});
    EXPECT_TRUE(quit);
    EXPECT_TRUE(game->endedOutOfMemory());
    EXPECT_FALSE(game->endedAtStart());
    EXPECT_EQ(game->getScene(), nullptr) << "given back for the last save";
    EXPECT_EQ(grelt::svc().world(), nullptr);
    EXPECT_TRUE(said.empty()) << "the menu afresh and its changes given up are not told";
    // What the run's end does.
    EXPECT_TRUE(game->saveGame());
    game->shutdown();
    EXPECT_EQ(said, std::vector<std::string>{"the game ran out of memory; there is not enough for the main menu, "
                                             "and the game ends"});
}

// A game that ends for want of memory whose last save finds none either
// says so in its one line; the save's own line is not told besides.
TEST_F(GameControllerTest, AnEndForWantOfMemoryWhoseLastSaveFailsSaysSoInItsOneLine) {
    if (!::test::kAllocationsWatched) GTEST_SKIP() << "allocations are not watched under this sanitizer";
    FailingFrames frames;
    bool quit = false;
    grelt::platform::setQuitHandler([&quit] { quit = true; });
    startGame();
    settle();
    for (int i = 0; i < 20; ++i) frame();
    grelt::svc().timeManager().registerTimeListener(&frames);
    frames.failing = true;
    for (int i = 0; i < 200 && !quit; ++i) {
        grelt::svc().resourceManager().flushLoading();
        frame();
    }
    grelt::svc().timeManager().unregisterTimeListener(&frames);
    grelt::platform::setQuitHandler({});
    ASSERT_TRUE(game->endedOutOfMemory());
    ::test::AllocationWatch::failing = true;
    EXPECT_FALSE(game->saveGame());
    ::test::AllocationWatch::failing = false;
    game->shutdown();
    EXPECT_EQ(said, std::vector<std::string>{"the game ran out of memory; there is not enough for the main menu, and "
                                             "the game ends unsaved (the save before it is kept)"});
}

TEST_F(GameControllerTest, AnUnknownSceneIdIsToldAndDroppedAndTheSceneStays) {
    startGame();
    settle();
    GameScene* scene = game->getScene();
    game->gotoScene(grelt::Id("no_such_scene"), nullptr);
    game->gotoSceneImmediately(LEVEL_EDITOR_SCENE, nullptr);
    frame();
    EXPECT_EQ(game->getScene(), scene);
    EXPECT_FALSE(game->isSwitchingScenes());
    ASSERT_EQ(said.size(), 2u);
    EXPECT_NE(said[0].find("Unknown scene id"), std::string::npos);
}

TEST_F(GameControllerTest, ImmediateSwitchBuildsTheSceneAtOnce) {
    startGame();
    settle();
    game->gotoSceneImmediately(GALAXY_MAP, nullptr);
    ASSERT_NE(game->getScene(), nullptr);
    EXPECT_EQ(game->getScene()->getId(), GALAXY_MAP);
    EXPECT_TRUE(game->isSceneActive());
    EXPECT_EQ(game->getLoadingController(), nullptr);
    EXPECT_EQ(game->getScreenFade(), nullptr);
}

// Taking the game down lets no exception out wherever memory runs out, for
// good: what a step could not give back goes with the process, and every
// step after it still runs, so the scene, its interface and its world go
// before the services they use, and the engine then stops cleanly. Taken
// down from the menu, and from the hangar (its world, its HUD with its
// fades, its sound banks) from where its teardown's save has written the
// record: what a save does without memory is the save's own story.
TEST_F(GameControllerTest, ShutdownRunsThroughWhereverMemoryRunsOut) {
    if (!::test::kAllocationsWatched) GTEST_SKIP() << "allocations are not watched under this sanitizer";
    std::ostringstream written;
    EventLog log(written);
    int savedAt = -1;  // allocations of the shutdown when its save wrote its line
    log.setListener([&savedAt](std::string_view line) {
        if (line.starts_with("save ")) savedAt = ::test::AllocationWatch::count;
    });
    for (const grelt::Id scene : {MAIN_MENU, HANGAR}) {
        SCOPED_TRACE(scene == HANGAR ? "hangar" : "main menu");
        const auto start = [&] {
            startGame();
            root->setEventLog(&log);
            settle();
            game->gotoScene(scene, nullptr);
            settle();
            for (int i = 0; i < 10; ++i) frame();
            ASSERT_EQ(game->getShownScene(), scene);
        };
        const auto restart = [&] {
            root->setEventLog(nullptr);
            game.reset();
            root.reset();
            grelt::stopEngine();
            startEngine(screenWidth, screenHeight);
        };
        start();
        savedAt = -1;
        ::test::AllocationWatch::count = 0;
        ::test::AllocationWatch::counting = true;
        game->shutdown();
        ::test::AllocationWatch::counting = false;
        const int allocations = ::test::AllocationWatch::count;
        ASSERT_EQ(savedAt >= 0, scene == HANGAR) << "the hangar's teardown saves, the menu's does not";
        for (int granted = std::max(savedAt, 0); granted < allocations; ++granted) {
            SCOPED_TRACE("memory runs out after " + std::to_string(granted) + " of the shutdown's allocations");
            restart();
            start();
            EXPECT_FALSE(::test::escapesWhenMemoryRunsOut(granted, [this] { game->shutdown(); }));
            EXPECT_FALSE(game->isInitialized());
            EXPECT_EQ(game->getScene(), nullptr);
            EXPECT_EQ(grelt::svc().world(), nullptr);
            EXPECT_EQ(grelt::svc().guiManager().getRoot()->GetFirstChild(), nullptr) << "the scene's interface is gone";
        }
        restart();
    }
}

struct CountingLifecycle : IAppLifecycleListener {
    int paused = 0;
    int resumed = 0;
    void onAppPaused() override { ++paused; }
    void onAppResumed() override { ++resumed; }
};

TEST_F(GameControllerTest, ResignSavesAndPausesAndActivationUndoesOnlyItsOwnPause) {
    startGame();
    settle();
    CountingLifecycle listener;
    game->addLifecycleListener(&listener);
    game->addLifecycleListener(&listener);
    const auto saved = [] {
        std::vector<std::uint8_t> bytes;
        grelt::platform::loadBytes(kSaveGameKey, bytes);
        return !bytes.empty();
    };

    game->onAppDidBecomeActive();  // no resign before it: nothing
    EXPECT_EQ(listener.resumed, 0);

    game->onAppWillResignActive();
    EXPECT_TRUE(saved());
    EXPECT_TRUE(world().isPaused());
    EXPECT_EQ(listener.paused, 1);
    os::UserDefaults::standard().removeObjectForKey(kSaveGameKey);
    game->onAppWillResignActive();  // a second resign: nothing
    EXPECT_FALSE(saved());
    EXPECT_EQ(listener.paused, 1);
    game->onAppDidBecomeActive();
    EXPECT_FALSE(world().isPaused());
    EXPECT_EQ(listener.resumed, 1);

    // Paused by the player before leaving: still paused on return.
    game->setPaused(true);
    game->onAppWillResignActive();
    game->onAppDidBecomeActive();
    EXPECT_TRUE(world().isPaused());
    EXPECT_TRUE(game->isPaused());
    game->removeLifecycleListener(&listener);
}

// The window going and coming back does all it must wherever memory runs
// out, for good (a listener's own work, the save, the notice of a failed
// save): the game going out of sight is saved (whenever the save had its
// memory: what a save does without it is the save's own story), paused
// and away, every listener that
// did not run out is told, and it resumes when the window comes back, so
// the next minimise saves and pauses again. The same for a return that
// runs out. Memory runs out for good, and once. No step asks for memory to
// reach the listeners.
TEST_F(GameControllerTest, MinimiseAndRestoreRunThroughWhereverMemoryRunsOut) {
    if (!::test::kAllocationsWatched) GTEST_SKIP() << "allocations are not watched under this sanitizer";
    startGame();
    settle();
    // A listener whose work asks for memory (a window opening), then one
    // that asks for none.
    struct Allocating : IAppLifecycleListener {
        std::vector<std::string> heard;
        void onAppPaused() override { heard.emplace_back("the game was paused by going out of sight"); }
        void onAppResumed() override { heard.emplace_back("the game was resumed as the window came back"); }
    } allocating;
    CountingLifecycle counting;
    game->addLifecycleListener(&allocating);
    game->addLifecycleListener(&counting);
    std::ostringstream written;
    EventLog log(written);
    int savedAt = -1;  // allocations of the minimise when its save wrote the record
    log.setListener([&savedAt](std::string_view line) {
        if (line == "save orwe_a") savedAt = ::test::AllocationWatch::count;
    });
    root->setEventLog(&log);
    const auto recorded = [] {
        const std::unique_ptr<GameState> state = loadGameState(kSaveGameKey);
        return state != nullptr ? state->m_freeHuntCounter : -1;
    };
    // Runs one of the two with memory running out after `granted` of its
    // allocations (-1: none), for good or `refusals` times; whether anything
    // got out.
    const auto under = [](int granted, auto&& step, int refusals = -1) {
        return ::test::escapesWhenMemoryRunsOut(granted, step, refusals);
    };
    const auto minimise = [this] { game->onAppWillResignActive(); };
    const auto restore = [this] { game->onAppDidBecomeActive(); };
    const auto awayAndPaused = [this] { return game->isInBackground() && game->isPaused() && world().isPaused(); };
    const auto backAndRunning = [this] { return !game->isInBackground() && !game->isPaused() && !world().isPaused(); };

    ::test::AllocationWatch::count = 0;
    ::test::AllocationWatch::counting = true;
    minimise();
    ::test::AllocationWatch::counting = false;
    const int minimiseAllocations = ::test::AllocationWatch::count;
    ASSERT_GE(savedAt, 0);
    ::test::AllocationWatch::count = 0;
    ::test::AllocationWatch::counting = true;
    restore();
    ::test::AllocationWatch::counting = false;
    const int restoreAllocations = ::test::AllocationWatch::count;
    ASSERT_TRUE(backAndRunning());
    const int savedBy = savedAt;
    for (int at = 0; at <= 2 * minimiseAllocations + 1; ++at) {
        const int granted = at % (minimiseAllocations + 1);
        const int refusals = at <= minimiseAllocations ? -1 : 1;
        SCOPED_TRACE("the minimise runs out after " + std::to_string(granted) + " allocations, " +
                     (refusals < 0 ? "for good" : "once"));
        const int pausedBefore = counting.paused;
        const int resumedBefore = counting.resumed;
        game->getGameState()->m_freeHuntCounter = 1000 + granted;
        EXPECT_FALSE(under(granted, minimise, refusals));
        EXPECT_TRUE(awayAndPaused());
        EXPECT_EQ(counting.paused, pausedBefore + 1);
        if (granted >= savedBy) {
            EXPECT_EQ(recorded(), 1000 + granted) << "saved";
        }
        EXPECT_FALSE(under(-1, restore));
        EXPECT_TRUE(backAndRunning());
        EXPECT_EQ(counting.resumed, resumedBefore + 1);
    }
    for (int at = 0; at <= 2 * restoreAllocations + 1; ++at) {
        const int granted = at % (restoreAllocations + 1);
        const int refusals = at <= restoreAllocations ? -1 : 1;
        SCOPED_TRACE("the restore runs out after " + std::to_string(granted) + " allocations, " +
                     (refusals < 0 ? "for good" : "once"));
        EXPECT_FALSE(under(-1, minimise));
        const int resumedBefore = counting.resumed;
        EXPECT_FALSE(under(granted, restore, refusals));
        EXPECT_TRUE(backAndRunning());
        EXPECT_EQ(counting.resumed, resumedBefore + 1);
        // The next minimise is whole.
        game->getGameState()->m_freeHuntCounter = 2000 + granted;
        EXPECT_FALSE(under(-1, minimise));
        EXPECT_TRUE(awayAndPaused());
        EXPECT_EQ(recorded(), 2000 + granted);
        EXPECT_FALSE(under(-1, restore));
    }
    root->setEventLog(nullptr);
    game->removeLifecycleListener(&allocating);
    game->removeLifecycleListener(&counting);
}

// The world runs only while nothing holds the game and it is not paused
// outright: unpausing leaves the holds, each hold lets go of its own only,
// the application's return does not free a held game, and a scene's holds
// end with it.
TEST_F(GameControllerTest, TheWorldRunsOnlyWhileNothingHoldsTheGame) {
    startGame();
    settle();
    GameHold menu = game->holdGame();
    GameHold lesson = game->holdGame();
    EXPECT_TRUE(world().isPaused());
    game->setPaused(false);
    lesson.release();
    EXPECT_TRUE(world().isPaused()) << "the menu still holds it";
    EXPECT_TRUE(game->isPaused());
    game->onAppWillResignActive();
    game->onAppDidBecomeActive();
    EXPECT_TRUE(world().isPaused()) << "the return undoes no hold";
    menu.release();
    EXPECT_FALSE(world().isPaused());
    EXPECT_FALSE(game->isPaused());

    GameHold old = game->holdGame();
    game->gotoSceneImmediately(GALAXY_MAP, nullptr);
    EXPECT_FALSE(world().isPaused()) << "the next scene starts free";
    GameHold next = game->holdGame();
    old.release();
    EXPECT_TRUE(world().isPaused()) << "an ended scene's hold lets go of nothing now";
    next.release();
    EXPECT_FALSE(game->isPaused());
}

// Leaving the foreground drops the server login and the held server time;
// coming back logs in again and asks for the time again.
TEST_F(GameControllerTest, BackgroundDropsTheServerLoginAndForegroundRenewsIt) {
    LoopbackGameServer server(ServerAccessor::defaultSettings().signingKey, kLoginTokenIssuer);
    os::setGameServerUrl(server.url());
    startGame();
    os::setGameServerUrl("");
    ServerAccessor* client = services().server;
    ServerTime* time = game->getServerTime();
    ASSERT_NE(client, nullptr);
    ASSERT_NE(time, nullptr);
    ASSERT_TRUE(client->isOnline());
    const auto loggedInWithTime = [&] { return client->isLoggedIn() && time->now().has_value(); };
    EXPECT_TRUE(test::pumpUntil(*client, loggedInWithTime));

    game->onAppWillResignActive();
    EXPECT_FALSE(client->isLoggedIn());
    EXPECT_FALSE(time->now().has_value());
    const auto logins = [&] {
        const auto arrivals = server.arrivals();
        return std::count_if(arrivals.begin(), arrivals.end(),
                             [](const LoopbackGameServer::Arrival& a) { return a.path == "login_qv1/ios"; });
    };
    const auto loginsBefore = logins();
    game->onAppDidBecomeActive();
    EXPECT_TRUE(test::pumpUntil(*client, loggedInWithTime));
    EXPECT_EQ(logins(), loginsBefore + 1);
    game.reset();
}

TEST_F(GameControllerTest, AStoredGameIsLoadedAndABadOneKeptAsideForANewGame) {
    startGame();
    services().gameState->m_languageId = LANG_RU;
    game->saveGame();
    game.reset();
    startGame();
    EXPECT_EQ(services().gameState->m_languageId, LANG_RU);
    EXPECT_EQ(game->getLoadedLanguage(), LANG_RU);
    EXPECT_FALSE(game->getSavedGame().setAside());
    game.reset();

    const std::vector<std::uint8_t> broken = {'n', 'o', 't', ' ', 'a', ' ', 's', 'a', 'v', 'e'};
    grelt::platform::saveBytes(kSaveGameKey, broken);
    startGame();
    ASSERT_NE(services().gameState, nullptr);
    EXPECT_FALSE(services().gameState->getPlayerShip() == grelt::Id());
    std::vector<std::uint8_t> keptAside;
    grelt::platform::loadBytes(unreadableKeyFor(kSaveGameKey), keptAside);
    EXPECT_EQ(keptAside, broken);
    // What the game tells the player once the main menu is up.
    ASSERT_TRUE(game->getSavedGame().setAside());
    EXPECT_EQ(game->getSavedGame().setAside()->keptAt, grelt::platform::recordFile(unreadableKeyFor(kSaveGameKey)));
}

// The information popups on screen, not yet dying.
std::vector<InformationPopup*> popupsOnScreen() {
    std::vector<InformationPopup*> popups;
    for (tb::TBWidget* w = grelt::svc().guiManager().getRoot()->GetFirstChild(); w != nullptr; w = w->GetNext()) {
        if (auto* popup = tb::TBSafeCast<InformationPopup>(w); popup != nullptr && !w->GetIsDying()) popups.push_back(popup);
    }
    return popups;
}

TEST_F(GameControllerTest, SavedGamesAsBytesReplaceTheGameOnlyWhenTheyDecode) {
    startGame();
    settle();
    services().gameState->m_currency[0] = MakeCurrency(777, CurrencyKind::SOFT);
    const std::vector<std::uint8_t> bytes = game->serializeGame();
    ASSERT_NE(game->readSaveMeta(bytes), nullptr);
    EXPECT_EQ(game->readSaveMeta({'n', 'o'}), nullptr);

    GameState* playing = services().gameState;
    playing->m_currency[0] = MakeCurrency(1, CurrencyKind::SOFT);
    EXPECT_FALSE(game->loadGameFromBytes({'n', 'o', 't', ' ', 'a', ' ', 's', 'a', 'v', 'e'}));
    EXPECT_FALSE(game->loadGameFromBytes({}));
    EXPECT_EQ(services().gameState, playing) << "refused bytes change nothing";
    EXPECT_EQ(game->getGameState()->getCurrency(CurrencyKind::SOFT).amount, 1);

    EXPECT_TRUE(game->loadGameFromBytes(bytes));
    EXPECT_EQ(services().gameState, game->getGameState()) << "the services see the new game at once";
    EXPECT_EQ(game->getGameState()->getCurrency(CurrencyKind::SOFT).amount, 777);

    game->saveGameAs("orwe_2");
    std::vector<std::uint8_t> slot;
    grelt::platform::loadBytes("orwe_2", slot);
    const std::unique_ptr<GameState> stored = decodeGameState(slot);
    ASSERT_NE(stored, nullptr);
    EXPECT_EQ(stored->getCurrency(CurrencyKind::SOFT).amount, 777);
    ASSERT_NE(game->getCloudSave(), nullptr);
    EXPECT_EQ(game->getCloudSave(), services().cloudSaves);
}

TEST_F(GameControllerTest, AnUnreadableSaveIsAnnouncedOnceWhenTheMenuAppears) {
    grelt::platform::saveBytes(kSaveGameKey, {'n', 'o', 't', ' ', 'a', ' ', 's', 'a', 'v', 'e'});
    startGame();
    EXPECT_TRUE(popupsOnScreen().empty()) << "not over the loading screen";
    settle();
    const std::vector<InformationPopup*> popups = popupsOnScreen();
    ASSERT_EQ(popups.size(), 1u);
    const std::string text = popups[0]->GetWidgetByID(tb::TBID("txt_info"))->GetText().CStr();
    const std::string where = grelt::platform::recordFile(unreadableKeyFor(kSaveGameKey)).string();
    EXPECT_NE(text.find("a new game was started"), std::string::npos) << text;
    EXPECT_NE(text.find(where), std::string::npos) << text;
    EXPECT_TRUE(std::filesystem::exists(where));

    game->gotoScene(HANGAR, nullptr);
    settle();
    EXPECT_TRUE(popupsOnScreen().empty()) << "said once";
    game->saveGame();  // as the end of the run does
    game.reset();
    startGame();
    settle();
    EXPECT_TRUE(popupsOnScreen().empty());
}

// A save that fails is told to the player by a notice over the scene with
// its cause: not over a scene still being switched to (the switch would take
// it away unread) but over the next one, once while the same failure
// repeats, and again once a save has worked and another fails; not at all
// when a save works before the notice could show.
TEST_F(GameControllerTest, AFailedSaveIsToldOverTheSceneOnceUntilASaveWorksAgain) {
    startGame();
    settle();
    const auto notice = [] {
        const std::vector<InformationPopup*> popups = popupsOnScreen();
        return popups.size() == 1 ? std::string(popups[0]->GetWidgetByID(tb::TBID("txt_info"))->GetText().CStr())
                                  : std::to_string(popups.size()) + " popups";
    };
    GameState& state = *services().gameState;
    ::testing::internal::CaptureStderr();
    state.m_currentEnergy = std::numeric_limits<float>::quiet_NaN();
    game->saveGame();
    frame();
    const std::string told = notice();
    EXPECT_NE(told.find("could not be saved: m_currentEnergy is not a finite number."), std::string::npos) << told;
    popupsOnScreen()[0]->Die();
    frame();
    game->saveGame();
    frame();
    EXPECT_TRUE(popupsOnScreen().empty()) << "the same failure again is not told again";

    state.m_currentEnergy = 50.0f;
    game->saveGame();
    state.m_currentEnergy = std::numeric_limits<float>::infinity();
    game->saveGame();
    state.m_currentEnergy = 50.0f;
    game->saveGame();
    frame();
    EXPECT_TRUE(popupsOnScreen().empty()) << "saved after all before the notice could show";

    state.m_currentEnergy = std::numeric_limits<float>::infinity();
    game->gotoScene(HANGAR, nullptr);
    game->saveGame();
    frame();
    EXPECT_TRUE(popupsOnScreen().empty()) << "not over the scene being switched to";
    settle();
    frame();
    EXPECT_EQ(notice(), told) << "over the hangar, the failure told again after a save that worked";
    ::testing::internal::GetCapturedStderr();
}

TEST_F(GameControllerTest, EscapeOnTheMenuAsksToQuitAndEnterOnItsOkQuits) {
    startGame();
    settle();
    int quits = 0;
    grelt::platform::setQuitHandler([&] { ++quits; });
    auto quitWindows = [] {
        int count = 0;
        for (tb::TBWidget* w = grelt::svc().guiManager().getRoot()->GetFirstChild(); w != nullptr; w = w->GetNext()) {
            count += w->IsOfType<QuitGameWindow>() && !w->GetIsDying();
        }
        return count;
    };
    game->onBackButton(true);
    game->onBackButton(false);
    EXPECT_EQ(quitWindows(), 1);
    for (int i = 0; i < 8; ++i) frame();
    game->onBackButton(true);
    game->onBackButton(false);
    EXPECT_EQ(quitWindows(), 0) << "Escape closes it rather than opening another";
    EXPECT_EQ(quits, 0);

    game->onBackButton(true);
    game->onBackButton(false);
    for (int i = 0; i < 8; ++i) frame();
    grelt::InputManager& input = grelt::svc().inputManager();
    input.onGuiKey(tb::TB_KEY_ENTER, true);
    input.onGuiKey(tb::TB_KEY_ENTER, false);
    EXPECT_EQ(quits, 1);
    grelt::platform::setQuitHandler({});
}

TEST_F(GameControllerTest, ALanguageChangeIsAppliedAtTheNextSceneEndAndUnknownOnesReadEnglish) {
    startGame();
    settle();
    const tb::TBID tip("loading_tip_1");
    services().gameState->m_languageId = LANG_RU;
    EXPECT_EQ(std::string(tb::g_tb_lng->GetString(tip)), "Upgrade your weapons in the hangar between missions.");
    game->gotoScene(HANGAR, nullptr);
    EXPECT_EQ(game->getLoadedLanguage(), LANG_RU);
    EXPECT_EQ(std::string(tb::g_tb_lng->GetString(tip)), "Улучшайте оружие в ангаре между миссиями.");
    // The GUI kit wraps the texts by the rules of the language they are in.
    EXPECT_STREQ(tb::g_tb_lng->GetLocale(), "ru");
    settle();
    services().gameState->m_languageId = LANG_KR;
    game->gotoScene(MAIN_MENU, nullptr);
    EXPECT_STREQ(tb::g_tb_lng->GetLocale(), "ko");
    settle();
    services().gameState->m_languageId = grelt::Id("de");
    game->gotoScene(MAIN_MENU, nullptr);
    EXPECT_EQ(std::string(tb::g_tb_lng->GetString(tip)), "Upgrade your weapons in the hangar between missions.");
    EXPECT_STREQ(tb::g_tb_lng->GetLocale(), "en");
    settle();
}

// The operations the windows and screens ask the controller, with the
// platform's answers.
TEST_F(GameControllerTest, ThePlatformFactsAreTheDesktopsAndTheVersionIsTheApplications) {
    startGame();
    EXPECT_EQ(game->getAppVersion(), platform::getAppVersion());
    EXPECT_FALSE(game->getAppVersion().empty());
    EXPECT_FALSE(game->isSocialGamingDisabled());
    EXPECT_FALSE(game->isAndroid());
    EXPECT_FALSE(game->isTvDevice());
    EXPECT_FALSE(game->isF2P());
}

// Start-up takes the default language from the device before the database
// loads, signs in to Game Center, and makes the store's front, which the
// desktop's store answers "not available" at once.
TEST_F(GameControllerTest, StartUpSpeaksTheDevicesLanguageSignsInAndOpensTheStoreFront) {
    const char* previous = std::getenv("LANGUAGE");
    const std::string saved = previous != nullptr ? previous : "";
    setenv("LANGUAGE", "ru_RU", 1);
    std::vector<std::string> platformLines;
    os::setLogSink([&](std::string_view line) { platformLines.emplace_back(line); });
    startGame();
    os::setLogSink({});
    if (previous != nullptr) {
        setenv("LANGUAGE", saved.c_str(), 1);
    } else {
        unsetenv("LANGUAGE");
    }
    EXPECT_EQ(services().gameState->m_languageId, LANG_RU) << "a new game on a Russian system";
    EXPECT_EQ(game->getLoadedLanguage(), LANG_RU);
    EXPECT_NE(std::find(platformLines.begin(), platformLines.end(), "GameCenter: player authenticated"),
              platformLines.end());

    ASSERT_NE(game->getStoreHelper(), nullptr);
    EXPECT_EQ(services().store, game->getStoreHelper());
    std::vector<bool> answers;
    services().store->requestProducts([&](bool ok) { answers.push_back(ok); });
    frame();
    frame();
    EXPECT_EQ(answers, std::vector<bool>{false});
    game->shutdown();
    EXPECT_EQ(services().store, nullptr);
}

// A store answer already posted when a scene change clears the engine's
// queue still arrives: the store front would otherwise wait for it, busy,
// for the rest of the run.
TEST_F(GameControllerTest, AStoreAnswerPostedBeforeASceneChangeStillArrives) {
    startGame();
    settle();
    std::vector<bool> answers;
    services().store->requestProducts([&](bool ok) { answers.push_back(ok); });
    game->gotoScene(HANGAR, nullptr);
    settle();
    EXPECT_EQ(answers, std::vector<bool>{false});
    EXPECT_FALSE(services().store->isBusy());
}

// After a render-context loss the scene the game comes back to has a world,
// fades in and runs the script's "GlobalUpdate", as after any switch.
TEST_F(GameControllerTest, TheSceneEnteredAfterARenderContextLossHasAWorld) {
    startGame();
    settle();
    game->gotoScene(GALAXY_MAP, nullptr);
    settle();
    game->onRenderRecreated();
    settle();
    ASSERT_NE(grelt::svc().world(), nullptr);
    ASSERT_NE(game->getScene(), nullptr);
    EXPECT_EQ(game->getScene()->getId(), GALAXY_MAP);
    EXPECT_TRUE(game->isSceneActive());
    EXPECT_NE(game->getScreenFade(), nullptr);
    EXPECT_NE(world().findProcessor<DataComponentProcessor>(), nullptr);
    grelt::ScriptManager& scripts = grelt::svc().scriptManager();
    ASSERT_TRUE(scripts.doString("g_updates <- 0; function GlobalUpdate(dt) { ::g_updates++; }"));
    frame();
    frame();
    EXPECT_EQ(Sqrat::RootTable(scripts.getVM()).GetSlot("g_updates").Cast<SQInteger>(), 2);
}

// The boot script's functions the game calls each frame or at each event
// follow one rule: one that fails (an error, or a loop stopped at its time
// budget) is told once and not called again, and the game plays on.
TEST_F(GameControllerTest, AFailingBootScriptCallbackIsToldOnceAndNotCalledAgain) {
    startGame();
    settle();
    grelt::ScriptManager& scripts = grelt::svc().scriptManager();
    std::vector<std::string> lines;
    scripts.setLogSink([&lines](const std::string& line) { lines.push_back(line); });
    // Room for what the test's scripts fill, not for hundreds of megabytes.
    scripts.setMemoryCeiling(scripts.getMemoryUsed() + (std::size_t(8) << 20));
    struct Case {
        const char* name;
        const char* body;
        std::function<void()> occasion;
    };
    const auto stringEvent = [this] { game->getEventBus()->publish(std::string("hello")); };
    const auto sceneChange = [this] {
        game->gotoScene(game->getScene()->getId() == GALAXY_MAP ? HANGAR : GALAXY_MAP, nullptr);
        settle();
    };
    const Case cases[] = {
        {"GlobalUpdate", "throw \"broken\";", [this] { frame(); }},
        {"GlobalUpdate", "while (true) {}", [this] { frame(); }},
        {"OnStringEvent", "throw \"broken\";", stringEvent},
        {"OnStringEvent", "local s = \"x\"; for (;;) s += s;", stringEvent},
        {"Cleanup", "throw \"broken\";", sceneChange},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.name) + ": " + c.body);
        lines.clear();
        ASSERT_TRUE(scripts.doString(std::string("calls <- 0; function ") + c.name + "(...) { ::calls++; " + c.body +
                                     " }"));
        for (int i = 0; i < 3; ++i) c.occasion();
        EXPECT_EQ(Sqrat::RootTable(scripts.getVM()).GetSlot("calls").Cast<SQInteger>(), 1);
        EXPECT_EQ(std::count(lines.begin(), lines.end(),
                             std::string("\"") + c.name + "\" failed; it is not called again"),
                  1);
        // The game plays on.
        frame();
        EXPECT_TRUE(game->isSceneActive());
        ASSERT_TRUE(scripts.doString(std::string("function ") + c.name + "(...) {}"));
    }
}

// Every scene end runs the boot script's Cleanup, whichever way the next
// scene comes: the battle that listened to the level's string events stops
// hearing them with its scene.
TEST_F(GameControllerTest, EachSceneEndRunsTheBootScriptsCleanup) {
    startGame();
    settle();
    grelt::ScriptManager& scripts = grelt::svc().scriptManager();
    const auto root = [&scripts] { return Sqrat::RootTable(scripts.getVM()); };
    ASSERT_TRUE(scripts.doString("::g_battle <- { function onStringEvent(text) {} };"));
    game->gotoScene(HANGAR, nullptr);
    settle();
    ASSERT_EQ(game->getScene()->getId(), HANGAR);
    EXPECT_EQ(root().GetSlot("g_battle").GetType(), OT_NULL);

    ASSERT_TRUE(scripts.doString("::g_cleanups <- 0; function Cleanup() { ::g_cleanups++; }"));
    game->gotoSceneImmediately(GALAXY_MAP, nullptr);
    EXPECT_EQ(root().GetSlot("g_cleanups").Cast<SQInteger>(), 1);
    game->gotoScene(MAIN_MENU, nullptr);
    EXPECT_EQ(root().GetSlot("g_cleanups").Cast<SQInteger>(), 2) << "at once, before the loading";
    settle();
    EXPECT_EQ(root().GetSlot("g_cleanups").Cast<SQInteger>(), 2);
}

// A panel whose button switches scenes and then lets the event go on to
// its parents, as windows that hand unhandled events to their base do.
class SwitchingPanel : public tb::TBWidget {
public:
    SwitchingPanel(GameController& game, bool immediately) : m_game(game), m_immediately(immediately) {}
    bool OnEvent(const tb::TBWidgetEvent& ev) override {
        if (ev.type == tb::EVENT_TYPE_CLICK) {
            ++clicks;
            if (m_immediately) {
                m_game.gotoSceneImmediately(HANGAR, nullptr);
            } else {
                m_game.gotoScene(GALAXY_MAP, nullptr);
            }
        }
        return false;
    }
    int clicks = 0;

private:
    GameController& m_game;
    bool m_immediately;
};

// The switch waits until the toolkit's dispatch has returned: the old root
// and every widget on the way up from the clicked one are read after the
// handler.
TEST_F(GameControllerTest, ASwitchAskedFromAWidgetHandlerHappensAfterTheDispatch) {
    startGame();
    settle();
    for (bool immediately : {false, true}) {
        tb::TBWidget* root = grelt::svc().guiManager().getRoot();
        auto* panel = new SwitchingPanel(*game, immediately);
        panel->SetRect(tb::TBRect(0, 0, 20, 20));
        root->AddChild(panel);
        tb::TBWidgetSafePointer alive(panel);
        GameScene* scene = game->getScene();
        root->InvokePointerDown(5, 5, 1, tb::TB_MODIFIER_NONE, true);
        root->InvokePointerUp(5, 5, tb::TB_MODIFIER_NONE, true);
        ASSERT_NE(alive.Get(), nullptr) << "nothing was deleted inside the dispatch";
        EXPECT_EQ(panel->clicks, 1);
        EXPECT_EQ(game->getScene(), scene);
        frame();
        frame();
        settle();
        EXPECT_EQ(alive.Get(), nullptr) << "the old root went with the switch";
        EXPECT_EQ(game->getScene()->getId(), immediately ? HANGAR : GALAXY_MAP);
        EXPECT_TRUE(game->isSceneActive());
    }
}

TEST_F(GameControllerTest, TheRightStickIsKeptForTheArcballCamera) {
    startGame();
    settle();
    ASSERT_NE(services().rightStick, nullptr);
    game->onRightThumbstick(0.5f, -0.25f);
    EXPECT_EQ(*services().rightStick, glm::vec2(0.5f, -0.25f));
    EXPECT_EQ(game->getRightStick(), glm::vec2(0.5f, -0.25f));
}

} // namespace
} // namespace zorva::test

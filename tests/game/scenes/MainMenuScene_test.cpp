/*
 * Runs the main menu scene from creation to destruction with the script, world, GUI and input it
 * works with, and records what it asks of the game flow. A click sets a pending action and locks
 * input; after a fade the action becomes a mission launch or a scene change, which the tests read
 * from the flow's lists. The backdrop comes from script callbacks, so the script has to be in
 * place before the scene is made. A frame is 0.05 s, so 20 frames make a second, and waits are
 * written in frames.
 */
#include "game/scenes/MainMenuScene.h"

#include <cmath>
#include <set>

#include <BulletDynamics/Dynamics/btRigidBody.h>
#include <glm/geometric.hpp>
#include <gtest/gtest.h>

#include "engine/physics/PhysicsComponentProcessor.h"
#include "engine/resources/ResourceManager.h"
#include "engine/world/TagComponentProcessor.h"
#include "engine/world/World.h"
#include "game/app/GlobalIds.h"
#include "game/database/MissionDescription.h"
#include "game/scenes/MainMenuUI.h"
#include "game/scenes/SceneCreationParams.h"
#include "game/scenes/SplashAnimation.h"
#include "game/state/SaveGameCodec.h"
#include "game/ui/common/InformationPopup.h"
#include "game/ui/common/QuitGameWindow.h"
#include "game/ui/common/SaveLoadWindow.h"
#include "game/ui/hangar/OptionsWindow.h"
#include "game/visuals/LensFlare.h"
#include "game/visuals/QuadBuilders.h"
#include "game/visuals/SunFlare.h"
#include "engine/render/Material.h"
#include "engine/render/RenderPass.h"
#include "engine/scene/StaticMeshComponentProcessor.h"
#include "tests/game/ui/hangar/MenuFixture.h"

namespace zorva::test {
namespace {

// Serves both ways: put among the completed missions it makes a played game, and it is the mission
// a new game has to launch.
const grelt::Id kFirstMission("ss_flamy_battle_1");

class MainMenuSceneTest : public MenuTest {
protected:
    // The scene is ended while the services it uses still stand, so before the base fixture's
    // part. Tests that end it themselves also reset the pointer, which makes this step skip it.
    void TearDown() override {
        if (scene != nullptr) {
            scene->onDestroy();
            scene.reset();
        }
        MenuTest::TearDown();
    }

    // The scene as the game controller starts it: made, its resources
    // loaded and waited for, then built.
    void start(bool splash) {
        scene = std::make_unique<MainMenuScene>(std::make_shared<MainMenuCreationParams>(splash));
        scene->loadResources();
        // A failed assert only leaves this helper, not the test that called it. The scene would
        // then stay unbuilt, which is why startMenu checks isInitialised afterwards.
        ASSERT_TRUE(grelt::svc().resourceManager().flushLoading());
        scene->onResourcesLoaded();
    }
    // The script goes first because the scene's constructor already calls into it. Without a
    // splash the scene is built by the time start returns, so the menu can be used at once.
    void startMenu() {
        runMenuScript();
        start(false);
        ASSERT_TRUE(scene->isInitialised());
    }
    MainMenuUI* menu() const { return scene->getMenu(); }
    tb::TBWidget* byId(const char* id) const { return menu()->GetWidgetByID(tb::TBID(id)); }
    // Past the menu's first second of deafness.
    void pastInputDelay() { frames(21); }
    static int popupsSaying(const char* text) {
        int count = 0;
        for (InformationPopup* popup : all<InformationPopup>()) {
            // Adds 1 for an exact match and 0 otherwise, so a popup with other words is left out
            // of the count.
            count += textOf(popup->GetWidgetByID(tb::TBID("txt_info"))) == text;
        }
        return count;
    }

    std::unique_ptr<MainMenuScene> scene;
};

TEST_F(MainMenuSceneTest, AFreshGameStartsTheFirstMissionOnceASecondAfterTheClickWithoutAsking) {
    startMenu();
    ASSERT_NE(menu(), nullptr);
    // Nothing to continue: the first mission is not among the completed ones.
    EXPECT_TRUE(byId("btn_resume")->GetDisabled());
    EXPECT_TRUE(menu()->GetIgnoreInput());
    pastInputDelay();
    EXPECT_FALSE(menu()->GetIgnoreInput());

    touchOn(byId("btn_new_game"));
    EXPECT_EQ(popupsSaying("Start a new game? Your current progress will be lost."), 0);
    EXPECT_EQ(scene->getPendingAction(), MainMenuScene::PendingAction::NEW_GAME);
    // The leave shuts both ways in, the input manager and the GUI root, from the click on and
    // before the fade is over.
    EXPECT_FALSE(input().isEnabled());
    EXPECT_TRUE(root()->GetDisabled());
    const int waited = framesUntil([this] { return !flow.launches.empty(); }, 40);
    // The fade's second (20 frames) from the click's second frame, then the
    // posted task's engine update.
    EXPECT_GE(waited, 18);
    EXPECT_LE(waited, 21);
    ASSERT_EQ(flow.launches.size(), 1u);
    // Checked before the next line reads through it.
    ASSERT_NE(flow.launches[0].mission, nullptr);
    EXPECT_EQ(flow.launches[0].mission->m_id, kFirstMission);
    EXPECT_TRUE(flow.launches[0].extraParameters.isNull());
    EXPECT_EQ(flow.resets, 1);
    // The fixture still holds the old state, so a different address means that a new object was
    // installed.
    EXPECT_NE(installed.gameState, state.get()) << "a fresh game state";
    // Another whole second, in which an action left pending would launch a second time.
    frames(20);
    EXPECT_EQ(flow.launches.size(), 1u) << "the action is taken once";
    EXPECT_TRUE(flow.scenes.empty());
}

TEST_F(MainMenuSceneTest, ClicksOfTheFirstSecondDoNothing) {
    startMenu();
    frames(12);  // the fade-in chain has shown the first buttons
    touchOn(byId("btn_new_game"));
    // 12 and 4 frames come to about 0.8 s, still inside the first second.
    frames(4);
    EXPECT_EQ(scene->getPendingAction(), MainMenuScene::PendingAction::NONE);
    EXPECT_FALSE(scene->isLeaving());
    EXPECT_TRUE(input().isEnabled());
    // Two more seconds take the menu well past its delay, so a click that had been kept for later
    // would show up here.
    frames(40);
    EXPECT_TRUE(flow.launches.empty());
}

TEST_F(MainMenuSceneTest, WithTheFirstMissionDoneANewGameAsksFirstAndContinueGoesToTheHangar) {
    // Has to come before the menu is built for btn_resume to come up enabled.
    state->m_completeMissions.insert(kFirstMission);
    startMenu();
    EXPECT_FALSE(byId("btn_resume")->GetDisabled());
    pastInputDelay();
    touchOn(byId("btn_new_game"));
    frames(6);  // its opening
    ASSERT_EQ(popupsSaying("Start a new game? Your current progress will be lost."), 1);
    EXPECT_EQ(scene->getPendingAction(), MainMenuScene::PendingAction::NONE);
    InformationPopup* confirm = all<InformationPopup>().front();
    EXPECT_EQ(confirm->GetWidgetByID(tb::TBID("btn_ok"))->GetSkinBg(), tb::TBID("TBButton"));
    // Cancel only closes it.
    touchOn(confirm->GetWidgetByID(tb::TBID("btn_cancel")));
    // Half a second for the popup to finish closing before it is counted again.
    frames(10);
    EXPECT_EQ(popupsSaying("Start a new game? Your current progress will be lost."), 0);
    EXPECT_EQ(scene->getPendingAction(), MainMenuScene::PendingAction::NONE);

    touchOn(byId("btn_resume"));
    EXPECT_EQ(scene->getPendingAction(), MainMenuScene::PendingAction::CONTINUE);
    // The action is set at the click, but the scene change only follows the fade. The wait has to
    // succeed within 40 frames, and the assert keeps the next lines from indexing an empty list.
    ASSERT_GE(framesUntil([this] { return !flow.scenes.empty(); }, 40), 0);
    EXPECT_EQ(flow.scenes[0].id, HANGAR);
    EXPECT_EQ(flow.scenes[0].params, nullptr);
    EXPECT_TRUE(flow.launches.empty());
    // Continuing keeps the current game, unlike a new game, which resets it once.
    EXPECT_EQ(flow.resets, 0);
}

TEST_F(MainMenuSceneTest, TheConfirmedNewGameLeavesAndLaterInputDoesNothing) {
    state->m_completeMissions.insert(kFirstMission);
    startMenu();
    pastInputDelay();
    touchOn(byId("btn_new_game"));
    frames(6);  // its opening
    InformationPopup* confirm = all<InformationPopup>().front();
    touchOn(confirm->GetWidgetByID(tb::TBID("btn_ok")));
    EXPECT_EQ(scene->getPendingAction(), MainMenuScene::PendingAction::NEW_GAME);
    // Taps and the pad after the leave reach nothing.
    for (const char* id : {"btn_resume", "btn_load_game", "btn_options"}) touchOn(byId(id));
    // The two calls, down and up, make one whole Enter press, given directly to the root.
    root()->InvokeKey(0, tb::TB_KEY_ENTER, tb::TB_MODIFIER_NONE, true);
    root()->InvokeKey(0, tb::TB_KEY_ENTER, tb::TB_MODIFIER_NONE, false);
    // Twice the length of the fade, so the confirmed launch has happened and anything the later
    // taps had started would have shown.
    frames(40);
    EXPECT_TRUE(all<SaveLoadWindow>().empty());
    EXPECT_TRUE(all<OptionsWindow>().empty());
    EXPECT_EQ(flow.launches.size(), 1u);
    EXPECT_TRUE(flow.scenes.empty());
    // Ended by hand so that the return of input can be checked; the reset below keeps TearDown
    // from ending it again.
    scene->onDestroy();
    EXPECT_TRUE(input().isEnabled()) << "the scene's end gives input back";
    scene.reset();
}

TEST_F(MainMenuSceneTest, ALoadedSaveGoesToTheHangarWithItsGame) {
    startMenu();
    pastInputDelay();
    touchOn(byId("btn_load_game"));
    ASSERT_EQ(all<SaveLoadWindow>().size(), 1u);
    EXPECT_TRUE(byId("main_widget")->GetIgnoreInput()) << "the menu steps back while it is open";
    // A game of its own, apart from the installed one, serves as the save. The 777 is added on top
    // of a new game, so finding exactly 777 at the end also relies on a new game starting with
    // none of this currency.
    GameState saved;
    saved.initNewGame();
    saved.addCurrency(MakeCurrency(777, CurrencyKind::SOFT));
    const std::vector<std::uint8_t> bytes = encodeGameState(saved);
    // Hands the bytes over as if a save had been picked, so no file is needed.
    all<SaveLoadWindow>().front()->choose(bytes);
    EXPECT_EQ(scene->getPendingAction(), MainMenuScene::PendingAction::LOAD_GAME);
    ASSERT_GE(framesUntil([this] { return !flow.scenes.empty(); }, 40), 0);
    EXPECT_EQ(flow.scenes[0].id, HANGAR);
    ASSERT_EQ(flow.loads.size(), 1u);
    // The flow gets the bytes as they were chosen, and the decoded game shows in the installed
    // state below.
    EXPECT_EQ(flow.loads[0], bytes);
    EXPECT_EQ(installed.gameState->getCurrency(CurrencyKind::SOFT).amount, 777);
}

TEST_F(MainMenuSceneTest, ASaveThatDoesNotDecodeIsRefusedAndTheMenuStays) {
    startMenu();
    pastInputDelay();
    touchOn(byId("btn_load_game"));
    // Four bytes that are no saved game. The refusal must come before anything is changed, so the
    // checks below cover the flow, the installed state, input and both levels of the menu.
    all<SaveLoadWindow>().front()->choose({1, 2, 3, 4});
    frames(30);
    EXPECT_EQ(popupsSaying("This saved game cannot be loaded."), 1);
    EXPECT_EQ(scene->getPendingAction(), MainMenuScene::PendingAction::NONE);
    EXPECT_FALSE(scene->isLeaving());
    EXPECT_TRUE(flow.loads.empty());
    EXPECT_TRUE(flow.scenes.empty());
    // The same address as before: the state was not swapped for a half-read one.
    EXPECT_EQ(installed.gameState, state.get()) << "nothing changed";
    EXPECT_TRUE(input().isEnabled());
    EXPECT_FALSE(menu()->GetIgnoreInput());
    EXPECT_FALSE(byId("main_widget")->GetIgnoreInput());
    // The menu still works.
    all<InformationPopup>().front()->Close();
    frames(10);
    touchOn(byId("btn_new_game"));
    EXPECT_EQ(scene->getPendingAction(), MainMenuScene::PendingAction::NEW_GAME);
}

TEST_F(MainMenuSceneTest, ClosingTheLoadWindowWithoutAChoiceBringsTheMenuBack) {
    startMenu();
    pastInputDelay();
    touchOn(byId("btn_load_game"));
    all<SaveLoadWindow>().front()->Close();
    // Time for the menu to fade back in; both its input and its opacity have to return.
    frames(12);
    EXPECT_FALSE(byId("main_widget")->GetIgnoreInput());
    EXPECT_NEAR(byId("main_widget")->GetOpacity(), 1.0f, 0.01f);
    EXPECT_EQ(scene->getPendingAction(), MainMenuScene::PendingAction::NONE);
}

TEST_F(MainMenuSceneTest, ANewLanguageFromTheOptionsReloadsTheMenuWithoutSplashAndTheSameOneDoesNot) {
    startMenu();
    pastInputDelay();
    // The first pass picks the language already in use, so closing saves and nothing more. The
    // second picks another one, so it saves and asks for the menu again: two saves but one scene
    // change.
    for (const grelt::Id language : {LANG_EN, LANG_JA}) {
        touchOn(byId("btn_options"));
        ASSERT_EQ(all<OptionsWindow>().size(), 1u);
        OptionsWindow* options = all<OptionsWindow>().front();
        EXPECT_EQ(options->getOpenedFrom(), OptionsWindow::kFromMainMenu);
        // Only pending at this point; it takes effect when the window closes.
        options->setPendingLanguage(language);
        options->Close();
        frames(10);
    }
    EXPECT_EQ(flow.saves, 2) << "each closing saves";
    EXPECT_EQ(installed.gameState->m_languageId, LANG_JA);
    ASSERT_EQ(flow.scenes.size(), 1u);
    EXPECT_EQ(flow.scenes[0].id, MAIN_MENU);
    // The cast gives null for parameters of another kind, which the assert catches before
    // showSplash is read.
    const auto* params = dynamic_cast<const MainMenuCreationParams*>(flow.scenes[0].params.get());
    ASSERT_NE(params, nullptr);
    EXPECT_FALSE(params->showSplash);
}

TEST_F(MainMenuSceneTest, EveryTaggedRockSpinsOnItsOwnAxisAndOneWithoutTorqueIsOnlyKeptAwake) {
    startMenu();
    const auto& tagged = world().tags().getEntitiesWithTag(grelt::Id("ASTEROID_TAG"));
    const std::vector<MainMenuScene::AsteroidSpin>& spins = scene->getAsteroidSpins();
    // One entry for each tagged rock, the one without torque included.
    ASSERT_EQ(spins.size(), tagged.size());
    ASSERT_EQ(spins.size(), 5u) << "the flaming system's backdrop for a new game";
    int still = 0;
    // Equal axes fall together in a set, so four entries for the four turning rocks mean that no
    // two share an axis.
    std::set<std::tuple<float, float, float>> axes;
    for (const MainMenuScene::AsteroidSpin& spin : spins) {
        ASSERT_NE(spin.body, nullptr);
        const float magnitude = glm::length(spin.torque);
        // Sorted out before the division below, which has no answer for a zero length.
        if (magnitude == 0.0f) {
            ++still;
            continue;
        }
        // The torque's strength lies between 5 and 9; the extra 0.01 at either end allows for
        // rounding when the length is computed.
        EXPECT_GE(magnitude, 4.99f);
        EXPECT_LE(magnitude, 9.01f);
        const glm::vec3 axis = spin.torque / magnitude;
        axes.insert({axis.x, axis.y, axis.z});
    }
    EXPECT_EQ(still, 1);
    EXPECT_EQ(axes.size(), 4u) << "independent axes";
    // Bullet puts bodies at rest to sleep after a while. Over these two seconds the rock without
    // torque has to stay active although it never turns.
    frames(40);
    for (const MainMenuScene::AsteroidSpin& spin : spins) {
        EXPECT_TRUE(spin.body->isActive());
        const float spinSpeed = spin.body->getAngularVelocity().length();
        if (glm::length(spin.torque) == 0.0f) {
            EXPECT_EQ(spinSpeed, 0.0f);
        } else {
            EXPECT_GT(spinSpeed, 0.0f);
        }
        EXPECT_EQ(spin.body->getLinearVelocity().length(), 0.0f) << "space: nothing falls";
    }
    // The message is evaluated only when the check fails, so front() is never called on an empty
    // list.
    EXPECT_TRUE(reports.empty()) << reports.front();
}

TEST_F(MainMenuSceneTest, TheScriptIsCalledAsItsContractSaysAndItsBackdropIsBuilt) {
    runScriptText(R"(
        g_calls <- [];
        class StubTriggers {
            function getWorld() { g_calls.append("getWorld"); return "data/worlds/main_menu/deep_space.world"; }
            function listResources() { g_calls.append("listResources"); return ["data/meshes/menu_skybox.mesh", 5]; }
            function createScene() { g_calls.append("createScene"); }
            function getSkybox() { g_calls.append("getSkybox"); return "data/meshes/menu_skybox.mesh"; }
            function getSunFlareSettings() { g_calls.append("getSunFlareSettings"); return null; }
            function onUpdate(dt) { g_calls.append("onUpdate " + dt); }
            function onDestroy() { g_calls.append("onDestroy"); }
        }
        function CreateMainMenuTriggers(system) { g_calls.append("create " + system.id); return StubTriggers(); }
        function CallsText() { local text = ""; foreach (c in g_calls) text += c + ";"; return text; }
    )");
    // Set before the scene is made, because the constructor passes this system to the script.
    state->m_lastVisitedSolarSystem = grelt::Id("ss_cold");
    const auto calls = [] {
        const Sqrat::Function function(Sqrat::RootTable(grelt::svc().scriptManager().getVM()), "CallsText");
        const auto text = function.Evaluate<std::string>();
        // A call that gives no result becomes a readable text, so the comparison fails with a
        // message and not on a null pointer.
        return text != nullptr ? *text : std::string("(none)");
    };
    scene = std::make_unique<MainMenuScene>(std::make_shared<MainMenuCreationParams>(true));
    // Making the scene asks for the triggers and the world's path and nothing more; a call made
    // too early would break the exact match.
    EXPECT_EQ(calls(), "create " + std::to_string(grelt::Id("ss_cold").getId()) + ";getWorld;");
    EXPECT_EQ(scene->getWorldPath(), "data/worlds/main_menu/deep_space.world");
    scene->loadResources();
    EXPECT_EQ(scene->getResources(), std::vector<std::string>{"data/vfx/splash_burn.vfx"}) << "the backdrop waits";
    // With a splash, loading has two steps. The effect alone comes first, and once it is there
    // this call starts the splash and adds the backdrop's resources behind it.
    scene->onResourcesLoaded();
    ASSERT_NE(scene->getSplash(), nullptr);
    EXPECT_EQ(calls(), "create " + std::to_string(grelt::Id("ss_cold").getId()) + ";getWorld;listResources;");
    const std::vector<std::string>& resources = scene->getResources();
    EXPECT_EQ(resources.front(), "data/vfx/splash_burn.vfx");
    EXPECT_EQ(resources[1], "data/meshes/menu_skybox.mesh") << "the number is no path";
    EXPECT_EQ(resources.back(), "data/worlds/main_menu/deep_space.world");
    // The sum is 1 effect, 1 mesh, 3 pictures, 2 for the flare materials and the quad, and 1
    // world, which makes 8. Had the number 5 been taken for a path, there would be 9.
    EXPECT_EQ(resources.size(), 8u)
        << "the effect, the script's mesh, the three lens pictures, the flare materials and quad, the world";
    ASSERT_TRUE(grelt::svc().resourceManager().flushLoading());

    // The splash ends on a pad press once its prompt shows; the backdrop is
    // built in the frame it finishes.
    flow.receiver->onButtonA(true);
    // The scene is not initialised while the splash plays, so this waits for its end, for at most
    // 100 frames or five seconds.
    ASSERT_GE(framesUntil([this] { return scene->isInitialised(); }, 100), 0);
    EXPECT_EQ(scene->getSplash(), nullptr);
    ASSERT_NE(menu(), nullptr);
    EXPECT_TRUE(scene->getSkybox().isValid());
    EXPECT_EQ(scene->getAsteroidSpins().size(), 4u);
    const std::string built = calls();
    // Searched for rather than compared whole, since updates may already follow. As createScene
    // has to come directly after listResources, no onUpdate may reach the script while the splash
    // is playing.
    EXPECT_NE(built.find("listResources;createScene;getSkybox;getSunFlareSettings;"), std::string::npos) << built;
    frames(2);
    // Two frames give two updates of 0.05 s each, next to each other in the log.
    EXPECT_NE(calls().find("onUpdate 0.05;onUpdate 0.05;"), std::string::npos) << calls();
    // The skybox stays on the camera.
    world().getCamera()->setPosition(glm::vec3(3.0f, 4.0f, 5.0f));
    // The skybox is moved during the update, so it catches up with the camera only after a frame.
    frame();
    EXPECT_EQ(world().sceneGraph().getWorldPosition(scene->getSkybox()), glm::vec3(3.0f, 4.0f, 5.0f));
    scene->onDestroy();
    // The text "onDestroy;" has ten characters, so this compares the end of the log and shows that
    // no call follows it.
    EXPECT_EQ(calls().substr(calls().size() - 10), "onDestroy;");
    scene.reset();
    EXPECT_TRUE(reports.empty()) << reports.front();
}

// The sample menu script's sun: both flares built from its table, the quads
// wearing the two materials of the flare library, coloured and sized by the
// table, and placed toward the world's sun every frame. Each backdrop's.
TEST_F(MainMenuSceneTest, TheSampleBackdropsSunHasItsFlaresFromTheScriptsTable) {
    for (const char* system : {"ss_flamy", "ss_cold"}) {
        SCOPED_TRACE(system);
        // Chosen before each start, since the script picks the backdrop by this system.
        state->m_lastVisitedSolarSystem = grelt::Id(system);
        startMenu();
        const SunFlare* sun = scene->getSunFlare();
        ASSERT_NE(sun, nullptr);
        ASSERT_NE(scene->getLensFlare(), nullptr);
        EXPECT_EQ(scene->getLensFlare()->getElements().size(), 8u);
        auto& meshes = world().staticMesh();
        const char* materials[] = {"sun_glow", "sun_rays"};
        // The handles are copied, so the world can still be asked about the quads after the scene
        // has gone, when sun no longer points to anything.
        const grelt::Entity quads[] = {sun->getQuad1(), sun->getQuad2()};
        for (int i = 0; i < 2; ++i) {
            ASSERT_TRUE(meshes.has(quads[i]));
            ASSERT_NE(meshes.getMaterial(quads[i], 0), nullptr);
            EXPECT_EQ(meshes.getMaterial(quads[i], 0)->getName(), materials[i]) << "a material the library has";
        }
        for (const glm::vec4& colour : {sun->getColour1(), sun->getColour2()}) {
            EXPECT_GT(colour.r + colour.g + colour.b, 0.5f) << "a colour, not the zero of a wrong kind of value";
        }
        frames(2);
        const std::optional<glm::vec3> toSun = sunDirectionOf(world());
        ASSERT_TRUE(toSun.has_value()) << "the backdrop's world has its sun";
        // The place expected of both quads: 30 units from the camera toward the sun, so they
        // follow the camera and keep their distance.
        const glm::vec3 at = world().getCamera()->getPosition() + 30.0f * *toSun;
        for (const grelt::Entity quad : quads) {
            EXPECT_LT(glm::distance(world().sceneGraph().getWorldPosition(quad), at), 1e-3f);
            const glm::vec3 scale = world().sceneGraph().getLocalScale(quad);
            EXPECT_GT(scale.x, 1.0f) << "pairs of scale numerators";
            EXPECT_GT(scale.y, 1.0f);
        }
        EXPECT_GT(sun->getColour1().a, 0.0f);
        EXPECT_TRUE(reports.empty()) << reports.front();
        scene->onDestroy();
        scene.reset();
        EXPECT_FALSE(world().alive(quads[0])) << "the quads go with the scene";
        // As the game controller does between scenes.
        createGenericWorld();
    }
}

TEST_F(MainMenuSceneTest, WithoutTheScriptTheMenuOpensWithOneReport) {
    // Puts null where the function would be. The test then calls start and not startMenu, which
    // would run the menu script first.
    runScriptText("CreateMainMenuTriggers <- null;");
    start(false);
    ASSERT_TRUE(scene->isInitialised());
    ASSERT_NE(menu(), nullptr);
    EXPECT_EQ(scene->getWorldPath(), "");
    EXPECT_FALSE(scene->getSkybox().isValid());
    // Exactly one report, although the scene does without everything the script would have given
    // it.
    ASSERT_EQ(reports.size(), 1u);
    EXPECT_NE(reports[0].find("CreateMainMenuTriggers"), std::string::npos) << reports[0];
    pastInputDelay();
    touchOn(byId("btn_new_game"));
    EXPECT_EQ(scene->getPendingAction(), MainMenuScene::PendingAction::NEW_GAME);
}

TEST_F(MainMenuSceneTest, AfterAFailedBootTheMissingScriptIsNotSaidAgain) {
    runScriptText("CreateMainMenuTriggers <- null;");
    // Set before the scene is made. With the same missing script as in the test above, this flag
    // alone turns one report into none.
    flow.bootFailed = true;
    start(false);
    ASSERT_TRUE(scene->isInitialised());
    EXPECT_NE(menu(), nullptr);
    EXPECT_TRUE(reports.empty()) << reports.front();
}

TEST_F(MainMenuSceneTest, AMissingWorldOrARockWithoutABodyIsReportedOnceAndTheMenuOpens) {
    // named is a piece of text the single report has to contain, and spins the number of entries
    // expected in the scene's list.
    struct Case {
        const char* world;
        const char* named;
        std::size_t spins;
    };
    for (const Case& c : {Case{"data/worlds/nowhere.world", "nowhere.world", 0},
                          Case{"tests/game/scenes/fixtures/bodiless_rock.world", "no physics body", 1}}) {
        // The list belongs to the fixture and would otherwise carry the first case's report into
        // the second.
        reports.clear();
        // This script's class has getWorld and no other function. As one report is expected and it
        // is about the world, the absent functions must pass without a word.
        runScriptText(std::string("class T { function getWorld() { return \"") + c.world +
                      "\"; } }\nfunction CreateMainMenuTriggers(s) { return T(); }");
        start(false);
        ASSERT_NE(menu(), nullptr) << c.world;
        EXPECT_EQ(scene->getAsteroidSpins().size(), c.spins) << c.world;
        ASSERT_EQ(reports.size(), 1u) << c.world;
        EXPECT_NE(reports[0].find(c.named), std::string::npos) << reports[0];
        frames(3);  // spins every frame without a second report
        EXPECT_EQ(reports.size(), 1u);
        scene->onDestroy();
        // The scene goes first, then its windows, then its world, so the next case starts on a
        // clean GUI and an empty world.
        scene.reset();
        grelt::svc().guiManager().replaceRoot();
        createGenericWorld();
    }
}

TEST_F(MainMenuSceneTest, EscapeOnTheMenuAsksToQuitOnceAndNotOverAnotherWindow) {
    startMenu();
    pastInputDelay();
    // Counts afresh at every call, so the same name serves before and after each key.
    const auto quitWindows = [] { return all<QuitGameWindow>().size(); };
    // The window is there as soon as the key is released, with no frame in between; closing it
    // takes some frames, hence the waits below.
    keyUp(tb::TB_KEY_ESC);
    EXPECT_EQ(quitWindows(), 1u);
    keyUp(tb::TB_KEY_ESC);
    frames(10);
    EXPECT_EQ(quitWindows(), 0u) << "Escape closes it rather than opening another";
    touchOn(byId("btn_options"));
    // With the options open the key belongs to them: they close, and the menu below must not take
    // the same key as a wish to quit.
    keyUp(tb::TB_KEY_ESC);
    frames(10);
    EXPECT_EQ(quitWindows(), 0u);
    EXPECT_TRUE(all<OptionsWindow>().empty()) << "Escape closed the options";
}

} // namespace
} // namespace zorva::test

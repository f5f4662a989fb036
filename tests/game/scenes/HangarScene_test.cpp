/*
 * Runs the hangar scene over the sample data and checks what it leaves in the world, the resource
 * list, the camera, the event log and the recorded calls to the game flow. A test first prepares
 * the game state or the script, then calls start(), which makes the scene, waits for its loads and
 * builds it. Time passes only through frame() and frames(), at 0.05 s a frame, so a camera move of
 * 0.4 s needs eight. Problems the scene reports gather in `reports`, which stays empty for sound
 * data.
 */
#include "game/scenes/HangarScene.h"

#include <algorithm>
#include <cmath>
#include <new>

#include "engine/resources/ResourceManager.h"
#include "engine/scene/Camera.h"
#include "engine/scene/SceneGraphComponentProcessor.h"
#include "engine/scene/StaticMeshComponentProcessor.h"
#include "engine/world/World.h"
#include "game/app/ArcballCamera.h"
#include "game/scenes/LootBoxAnimation.h"
#include "game/database/PlayerShipDescription.h"
#include "game/state/GameState.h"
#include "game/state/PlayerInventory.h"
#include "game/ui/hangar/FullScreenWindow.h"
#include "game/ui/hangar/HangarHud.h"
#include "game/ui/hangar/HangarUi.h"
#include "game/ui/hangar/UpgradeShipWindow.h"
#include "tests/game/scenes/HangarFixture.h"
#include "tests/support/AllocationWatch.h"

namespace zorva::test {
namespace {


const grelt::Id kEndurance("endurance"), kAvalon("avalon"), kTornado("tornado_x");
// Compared with EXPECT_EQ, so a finished move has to put the camera exactly on its target, with no
// remainder left from the steps on the way.
const glm::vec3 kShipsViewPosition(0.0f, 11.0f, -16.0f);

using HangarSceneTest = HangarTest;

grelt::Entity named(const char* name) { return grelt::svc().world()->sceneGraph().getByName(grelt::Id(name)); }
// A missing node, a node without a static mesh and a hidden mesh all give false. The order
// matters: visibility is asked only of an entity known to have a mesh.
bool shown(const char* name) {
    const grelt::Entity entity = named(name);
    return entity && grelt::svc().world()->staticMesh().has(entity) && grelt::svc().world()->staticMesh().isVisible(entity);
}
glm::vec3 cameraPosition() { return grelt::svc().world()->getCamera()->getPosition(); }

TEST_F(HangarSceneTest, LoadsItsListInOrderAndListsTheCurrentShipThenOwnedThenTheRest) {
    // The current ship's sorting id is the largest; it still comes first,
    // and the owned endurance comes before the cheaper-sorted avalon.
    state->addShip(kTornado);
    // Ship and skin are chosen before start(), because the resource list and the order of ships
    // are checked as start() leaves them.
    state->setPlayerShip(kTornado);
    state->setShipSkin(kTornado, 1);
    start();
    const std::vector<std::string>& paths = scene->getResourcePaths();
    const std::vector<std::string> lootBox = LootBoxAnimation::listResources();
    // At least three more than the loot box's own: the world, the ship's model and the dust. This
    // also keeps the indexes used below inside the list.
    ASSERT_GE(paths.size(), lootBox.size() + 3);
    EXPECT_TRUE(std::equal(lootBox.begin(), lootBox.end(), paths.begin()));
    EXPECT_EQ(paths[lootBox.size()], "data/scene_nodes/game_scenes/hangar.world");
    EXPECT_EQ(paths.back(), "data/vfx/hangar/dust.vfx");
    EXPECT_EQ(paths[paths.size() - 2], data.database().getPlayerShip(kTornado)->getHangarModel(1))
        << "the pirate skin loads the pirate model";
    EXPECT_EQ(scene->getShips(), (std::vector<grelt::Id>{kTornado, kEndurance, kAvalon}));
    EXPECT_EQ(scene->getCurrentShipIndex(), 0);
    EXPECT_EQ(scene->getDisplayedShip(), kTornado);
    EXPECT_EQ(flow.saves, 1);
    EXPECT_EQ(flow.receiver, scene.get());
    // The Tornado X in its pirate uniform stands on the pad.
    EXPECT_TRUE(grelt::svc().world()->staticMesh().has(scene->getShipEntity()));
    // The message is evaluated only when the expectation fails, so front() is never called on an
    // empty vector.
    EXPECT_TRUE(reports.empty()) << reports.front();
}

// Every ship of the sample data stands on the pad in each of its uniforms,
// as the ships view and the uniforms' close-up show it.
TEST_F(HangarSceneTest, EveryShipStandsOnThePadInEachOfItsUniforms) {
    for (const grelt::Id ship : data.database().getPlayerShipIds()) {
        state->addShip(ship);
    }
    start();
    grelt::World& world = *grelt::svc().world();
    // Each of the ships is put on the pad in skin 0 and then skin 1 by calling spawnShipModel
    // directly, in one running scene. The mesh is checked after every swap, while the reports are
    // checked once at the end for the whole run.
    for (const grelt::Id ship : data.database().getPlayerShipIds()) {
        const PlayerShipDescription* description = data.database().getPlayerShip(ship);
        ASSERT_NE(description, nullptr);
        for (const std::int32_t skin : {0, 1}) {
            SCOPED_TRACE(ship.toString() + " skin " + std::to_string(skin));
            state->setPlayerShip(ship);
            state->setShipSkin(ship, skin);
            scene->spawnShipModel(ship, skin);
            EXPECT_TRUE(world.staticMesh().has(scene->getShipEntity())) << description->getHangarModel(skin);
        }
    }
    EXPECT_TRUE(reports.empty()) << reports.front();
}

// A hangar model that brings no mesh leaves the pad empty and says so once.
TEST_F(HangarSceneTest, AHangarModelWithoutAMeshLeavesThePadEmptyAndSaysSo) {
    // The script table is changed first and the database loaded again after it, so that the
    // description start() works from names the relay station as the pirate model.
    ASSERT_TRUE(data.scripts().doString(
        "g_playerShips.tornado_x.pirate_model = \"data/entities/relay_station.entity\";"));
    data.loadDatabase();
    state->addShip(kTornado);
    state->setPlayerShip(kTornado);
    state->setShipSkin(kTornado, 1);
    start();
    EXPECT_FALSE(grelt::svc().world()->staticMesh().has(scene->getShipEntity()));
    // Fatal on a wrong count, since the next line reads reports[0].
    ASSERT_EQ(reports.size(), 1u);
    EXPECT_NE(reports[0].find("relay_station"), std::string::npos) << reports[0];
}

TEST_F(HangarSceneTest, TheCurrentShipStandsOnThePadScaled) {
    start();
    EXPECT_TRUE(grelt::svc().world()->staticMesh().has(scene->getShipEntity()));
    EXPECT_EQ(grelt::svc().world()->sceneGraph().getWorldPosition(scene->getShipEntity()), glm::vec3(0, 4, 0));
    EXPECT_TRUE(reports.empty()) << reports.front();
}

TEST_F(HangarSceneTest, TheShipsViewOpensAfterItsMoveWithInputOffMeanwhile) {
    start();
    frames(2);
    scene->openShipsView();
    EXPECT_FALSE(guiInputOn());
    EXPECT_TRUE(scene->isCameraMoving());
    // Seven of the move's eight frames: input must still be off here and come back with the
    // eighth, when the camera arrives.
    frames(7);  // 0.35 s
    EXPECT_FALSE(guiInputOn());
    frames(1);
    EXPECT_TRUE(guiInputOn());
    EXPECT_FALSE(scene->isCameraMoving());
    EXPECT_EQ(cameraPosition(), kShipsViewPosition);
}

TEST_F(HangarSceneTest, BrowsingStopsAtTheEndsAndStillClicks) {
    start();
    struct Step {
        int step;
        int index;
        grelt::Id shown;
    };
    // Starting at index 0, the step of -1 stays at 0, two steps of +1 reach 1 and 2, a further +1
    // stays at 2, and -1 goes back to 1. The list has three ships, so 2 is its end.
    const Step steps[] = {{-1, 0, kEndurance}, {1, 1, kAvalon}, {1, 2, kTornado}, {1, 2, kTornado}, {-1, 1, kAvalon}};
    // The sample "tornado_x" stands on the pad as a model of its own,
    // loaded in the very step that browses to it.
    const std::string tornado = data.database().getPlayerShip(kTornado)->getHangarModel(0);
    const auto loaded = [](const std::string& path) {
        return grelt::svc().resourceManager().isLoaded(grelt::Id(path.c_str()));
    };
    // The model must not be there from the start, or the loop could not show that browsing is what
    // loads it.
    ASSERT_FALSE(loaded(tornado));
    int clicks = 0;
    for (const Step& step : steps) {
        scene->browseShips(step.step);
        ++clicks;
        EXPECT_EQ(scene->getCurrentShipIndex(), step.index);
        EXPECT_EQ(scene->getDisplayedShip(), step.shown);
        // Counted for each call, so the two steps that stop at an end of the list click as well.
        EXPECT_EQ(logged("sound event:/CommonSounds/click_2"), clicks);
        // False for clicks 1 and 2. Clicks 3 and 4 stand at index 2, and click 5 is back at index
        // 1 with the model still loaded, which the second half of the condition covers.
        EXPECT_EQ(loaded(tornado), step.index == 2 || clicks > 3) << clicks;
    }
    // A browsed model loads once, then stays listed until the scene ends.
    const std::vector<std::string>& paths = scene->getResourcePaths();
    const std::string avalon = data.database().getPlayerShip(kAvalon)->getHangarModel(0);
    EXPECT_NE(tornado, avalon);
    // Avalon was browsed to twice, at clicks 2 and 5, yet its path is listed once.
    EXPECT_EQ(std::count(paths.begin(), paths.end(), avalon), 1);
    EXPECT_EQ(std::count(paths.begin(), paths.end(), tornado), 1);
}

TEST_F(HangarSceneTest, ThePreviewTakesATenthAndBackingOutOfItFirstLeavesThePreviewOnly) {
    start();
    scene->openShipsView();
    frames(8);
    scene->showShipPreview();
    EXPECT_FALSE(guiInputOn());
    // Two frames are the tenth of a second the preview's move takes, against eight for the ships
    // view.
    frames(2);
    EXPECT_TRUE(scene->isPreviewMode());
    EXPECT_TRUE(guiInputOn());
    EXPECT_NE(dynamic_cast<ArcballCamera*>(grelt::svc().world()->getCamera().get()), nullptr);

    // The first close only ends the preview. The mode drops at once, while the camera needs its
    // eight frames to return to the ships view; it takes the second close below to reach the
    // orbit.
    scene->closeShipsView();
    EXPECT_FALSE(scene->isPreviewMode());
    frames(8);
    EXPECT_TRUE(guiInputOn());
    EXPECT_EQ(cameraPosition(), kShipsViewPosition) << "still in the ships view";
    EXPECT_EQ(dynamic_cast<ArcballCamera*>(grelt::svc().world()->getCamera().get()), nullptr);

    scene->closeShipsView();
    frames(8);
    // Compares the camera object itself, as the preview also uses an ArcballCamera and a check of
    // the type could not tell the two apart.
    EXPECT_EQ(grelt::svc().world()->getCamera().get(), scene->getArcballCamera()) << "back on the orbit";
    EXPECT_FALSE(scene->getArcballCamera()->isFrozen());
}

TEST_F(HangarSceneTest, ClosingAfterBrowsingAnotherShipAnimatesTheReturnOfTheCurrentOne) {
    // This class takes the place of the one the fixture loaded from Hangar.nut, so it has to run
    // before start(). It notes each call in a root table array, which hangarCalls() joins into one
    // string, with a space after every entry.
    runScriptText(R"(
        g_hangarCalls <- [];
        class HangarScript {
            constructor(e) {}
            function onHangarLoaded(ship) { g_hangarCalls.append("loaded"); }
            function animateSelectShip() { g_hangarCalls.append("animate"); }
        }
        function hangarCalls() { local t = ""; foreach (c in g_hangarCalls) t += c + " "; return t; }
    )");
    start();
    // Falls back to an empty string when the script call yields no value, so a failed call shows
    // up as a mismatch instead of a null dereference.
    auto calls = [] {
        Sqrat::Function f(Sqrat::RootTable(grelt::svc().scriptManager().getVM()), "hangarCalls");
        auto text = f.Evaluate<std::string>();
        return text ? *text : std::string();
    };
    EXPECT_EQ(calls(), "loaded ");
    struct Case {
        bool browse;
        int sounds;
        const char* calls;
    };
    int expectedSounds = 0;
    std::string expectedCalls = "loaded ";
    // Both cases run in the same scene and the log and the call list are never cleared, so the
    // expected values add up: "loaded " and no sound after the first, "loaded animate " and one
    // sound after the second.
    for (const Case c : {Case{false, 0, ""}, Case{true, 1, "animate "}}) {
        scene->openShipsView();
        frames(8);
        if (c.browse) scene->browseShips(1);
        scene->closeShipsView();
        expectedSounds += c.sounds;
        expectedCalls += c.calls;
        // Looked at before any frame has passed: the sound and the script call come with
        // closeShipsView itself, not with the end of the camera's move.
        EXPECT_EQ(logged("sound event:/Hangar/hangar_open_1"), expectedSounds) << c.browse;
        EXPECT_EQ(calls(), expectedCalls) << c.browse;
        frames(8);
        EXPECT_EQ(scene->getDisplayedShip(), kEndurance) << "the current ship is back on the pad";
        EXPECT_EQ(scene->getCurrentShipIndex(), 0);
    }
}

TEST_F(HangarSceneTest, AMoveDuringAMoveCompletesTheFirstOnceBeforeTheNext) {
    start();
    scene->openShipsView();
    frames(3);
    scene->closeShips();  // ends the opening at its target: input on, then off again
    EXPECT_FALSE(guiInputOn());
    EXPECT_TRUE(scene->isCameraMoving());
    // The second move gets its full eight frames, whatever was left of the first when it was cut
    // off after three.
    frames(8);
    EXPECT_TRUE(guiInputOn());
    EXPECT_FALSE(scene->isCameraMoving());
    EXPECT_EQ(grelt::svc().world()->getCamera().get(), scene->getArcballCamera());
}

// Every camera move turns input off until it completes. One that runs out
// of memory as it starts (refused one allocation later each time) or as it
// completes still leaves input on, and the next move goes through.
TEST_F(HangarSceneTest, AMoveCutShortByMemoryRunningOutLeavesInputOn) {
    if (!::test::kAllocationsWatched) GTEST_SKIP() << "allocations are not watched under this sanitizer";
    start();
    frames(2);
    int failures = 0;
    // The loop ends with the first attempt that gets all the allocations it asks for. A refused
    // attempt has to leave the scene as it was, since the next one starts from there.
    for (int grants = 0;; ++grants) {
        ASSERT_LT(grants, 10000) << "the move never started";
        SCOPED_TRACE(grants);
        bool refused = false;
        ::test::AllocationWatch::grants = grants;
        try {
            scene->openShipsView();
        } catch (const std::bad_alloc&) {
            refused = true;
        }
        ::test::AllocationWatch::grants = -1;
        if (!refused) break;
        ++failures;
        EXPECT_TRUE(guiInputOn());
        EXPECT_FALSE(scene->isCameraMoving());
    }
    // Without at least one refusal the checks inside the loop would never have run.
    EXPECT_GT(failures, 0);
    EXPECT_FALSE(guiInputOn()) << "the move that started runs with input off";

    // Its last frame, refused one allocation later each time: the first that
    // reaches the move ends it, and runs out in its completion (the ships
    // view opening).
    frames(7);
    bool ranOut = false;
    // ranOut is overwritten on every pass, so after the loop it tells about the frame that ended
    // the move. Frames refused before they reached the move leave it running and the loop goes on.
    for (int grants = 0; scene->isCameraMoving(); ++grants) {
        ASSERT_LT(grants, 100000) << "the move never ended";
        ::test::AllocationWatch::grants = grants;
        frame();
        ::test::AllocationWatch::grants = -1;
        // Nothing is caught here: a frame that runs out of memory does not throw to its caller,
        // and the fact is fetched from the engine afterwards.
        ranOut = grelt::svc().takeOutOfMemory();
    }
    EXPECT_TRUE(ranOut) << "the move's last frame ran out of memory";
    EXPECT_TRUE(guiInputOn());

    scene->openShipsView();
    frames(8);
    EXPECT_TRUE(guiInputOn());
    EXPECT_EQ(cameraPosition(), kShipsViewPosition);
}

TEST_F(HangarSceneTest, TheOrbitTurnsByItselfAfterFourIdleSeconds) {
    start();
    ArcballCamera& orbit = *scene->getArcballCamera();
    const float yaw = orbit.getYaw();
    // 80 frames of 0.05 s make 4.0 s, at which the yaw has not changed yet. The 20 frames after
    // that are one second of turning, about 3 units of yaw.
    frames(80);  // 4.0 s idle
    EXPECT_FLOAT_EQ(orbit.getYaw(), yaw);
    frames(20);  // one more second
    EXPECT_NEAR(orbit.getYaw() - yaw, 3.0f, 0.2f);
}

TEST_F(HangarSceneTest, ThePropsFollowTheInventoryAfterEveryPoppedScreen) {
    Inventory& items = state->m_playerInventory->m_otherItems;
    // Emptied before start(), so the props are first set from an inventory with nothing in it.
    items.clear();
    start();
    EXPECT_FALSE(shown("stuff_cargo")) << "no ore, no cargo";
    EXPECT_FALSE(shown("stuff_crates"));
    items.addItem(grelt::Id("goods_ore_iron"), 3);
    items.addItem(grelt::Id("ship_part_avalon"), 1);
    EXPECT_FALSE(shown("stuff_cargo")) << "nothing popped yet";
    // The event alone makes the scene look at the inventory again; the null window it carries is
    // enough for that.
    bus.publish(events::UiFullScreenWindowPopped{nullptr});
    EXPECT_TRUE(shown("stuff_cargo"));
    EXPECT_TRUE(shown("stuff_crates"));
    items.removeAllItems(grelt::Id("goods_ore_iron"));
    bus.publish(events::UiFullScreenWindowPopped{nullptr});
    EXPECT_FALSE(shown("stuff_cargo")) << "the ore sold, the cargo goes at once";
    // The ship part is still in the inventory, so the crates stay while the cargo goes.
    EXPECT_TRUE(shown("stuff_crates"));
}

TEST_F(HangarSceneTest, PlayLeavesForTheGalaxyMapInALaterFrame) {
    start();
    scene->leaveForGalaxyMap();
    // The call only files the request. The change of scene reaches the flow within the next three
    // frames, not inside the call.
    EXPECT_TRUE(flow.scenes.empty());
    frames(3);
    ASSERT_EQ(flow.scenes.size(), 1u);
    EXPECT_EQ(flow.scenes[0].id, GALAXY_MAP);
    EXPECT_EQ(flow.scenes[0].params, nullptr);
}

TEST_F(HangarSceneTest, LeavingForTheMenuGoesInALaterFrameWithoutTheSplash) {
    start();
    scene->leaveForMainMenu();
    EXPECT_TRUE(flow.scenes.empty()) << "outside the handler that asked";
    frames(3);
    ASSERT_EQ(flow.scenes.size(), 1u);
    EXPECT_EQ(flow.scenes[0].id, MAIN_MENU);
    // The parameters are held through a base pointer, so the cast also proves that the menu gets
    // its own kind, where the galaxy map gets none.
    const auto* menu = dynamic_cast<const MainMenuCreationParams*>(flow.scenes[0].params.get());
    ASSERT_NE(menu, nullptr);
    EXPECT_FALSE(menu->showSplash);
}

// The upgrade screen turns the camera to the close-up, and its pop turns it
// back to the ships view.
TEST_F(HangarSceneTest, TheUpgradeScreenTurnsTheCameraToTheCloseUpAndBack) {
    start();
    frames(2);
    scene->openShipsView();
    frames(10);
    ASSERT_EQ(cameraPosition(), kShipsViewPosition);
    // The HUD is reached through the scene's UI, so a missing UI ends in the failed assertion
    // below and not in a crash.
    HangarHud* hud = scene->getUi() != nullptr ? scene->getUi()->getHud() : nullptr;
    ASSERT_NE(hud, nullptr);
    hud->openShipUpgrade();
    EXPECT_TRUE(scene->isCameraMoving());
    frames(10);
    EXPECT_NE(cameraPosition(), kShipsViewPosition);
    ASSERT_NE(tb::TBSafeCast<UpgradeShipWindow>(hud->getTopWindow()), nullptr);
    hud->popFullScreenWindow();
    // Popping the screen is enough to start the way back; the test makes no call to the scene for
    // it.
    EXPECT_TRUE(scene->isCameraMoving());
    frames(10);
    EXPECT_EQ(cameraPosition(), kShipsViewPosition);
}

TEST_F(HangarSceneTest, EndingTheSceneSavesLetsThePadGoAndReleasesItsLoads) {
    start();
    scene->browseShips(1);
    scene->onDestroy();
    // One save came from start() and the second from onDestroy().
    EXPECT_EQ(flow.saves, 2);
    grelt::ResourceManager& resources = grelt::svc().resourceManager();
    EXPECT_FALSE(resources.isLoaded(grelt::Id("data/vfx/hangar/dust.vfx")));
    // Resetting the pointer here also keeps TearDown from calling onDestroy() a second time. The
    // pad's receiver and the listeners are checked after it, once the scene object is gone.
    scene.reset();
    EXPECT_EQ(flow.receiver, nullptr);
    EXPECT_TRUE(flow.listeners.empty());
}

// The hangar is made but never started, and is held in a local pointer, so TearDown finds no scene
// to end. Another receiver takes the pad while the hangar exists, and the hangar's destructor must
// leave it there, since it may only clear itself.
TEST_F(HangarSceneTest, ALeftOverPadReceiverIsNotClearedByTheHangar) {
    auto hangar = std::make_unique<HangarScene>();
    // The handlers are empty because only the object's address matters.
    struct Other : GamepadListener {
        void onButtonA(bool) override {}
        void onButtonX(bool) override {}
        void onButtonB(bool) override {}
        void onLeftShoulder(bool, float) override {}
        void onRightShoulder(bool, float) override {}
        void onLeftTrigger(bool, float) override {}
        void onRightTrigger(bool, float) override {}
        void onLeftStick(float, float) override {}
        void onRightStick(float, float) override {}
    } other;
    flow.setGamepadListener(&other);
    hangar.reset();
    EXPECT_EQ(flow.receiver, &other);
}

} // namespace
} // namespace zorva::test

namespace zorva::test {
namespace {

// Damaged data: each problem is said once and the hangar runs on.
TEST_F(HangarTest, AHangarWithoutItsCargoOrItsScriptFunctionsRunsAndSaysEachOnce) {
    // Has the constructor but no onHangarLoaded, which start() is the first to miss.
    runScriptText("class HangarScript { constructor(e) {} }");
    start();
    grelt::World& world = *grelt::svc().world();
    // Removed after start(), so the built scene fails to find the cargo when the first popped
    // screen makes it update the props.
    world.destroyWithChildren(world.sceneGraph().getByName(grelt::Id("stuff_cargo")));
    for (int i = 0; i < 3; ++i) {
        bus.publish(events::UiFullScreenWindowPopped{nullptr});
        scene->openShipsView();
        frames(8);
        scene->browseShips(1);
        scene->closeShipsView();
        frames(8);
    }
    // Three rounds give two reports, in the order the problems are met: the script function during
    // start(), then the cargo at the first pop.
    ASSERT_EQ(reports.size(), 2u);
    EXPECT_NE(reports[0].find("onHangarLoaded"), std::string::npos) << reports[0];
    EXPECT_NE(reports[1].find("stuff_cargo"), std::string::npos) << reports[1];
    EXPECT_EQ(scene->getDisplayedShip(), kEndurance);
}

} // namespace
} // namespace zorva::test

#include "game/scripting/ScriptApi.h"

#include <gtest/gtest.h>

#include <chrono>

#include <algorithm>
#include <string>
#include <vector>

#include <json/value.h>

#include "engine/controller/EngineController.h"
#include "engine/core/InputManager.h"
#include "engine/scene/SceneGraphComponentProcessor.h"
#include "engine/script/ScriptManager.h"
#include "engine/world/TagComponentProcessor.h"
#include "engine/world/World.h"
#include "game/app/CustomScriptComponentProcessor.h"
#include "game/app/DataComponentProcessor.h"
#include "game/app/GameServices.h"
#include "game/level/LevelScene.h"
#include "game/level/ScriptedCinematic.h"
#include "game/state/PlayerInventory.h"
#include "game/state/Tutorial.h"
#include "sqrat.h"
#include "engine/gui/GuiManager.h"
#include "engine/world/WorldFileLoader.h"
#include "tests/game/level/LevelFixture.h"

namespace zorva::test {
namespace {

class ScriptApiTest : public LevelTest {
protected:
    void SetUp() override {
        LevelTest::SetUp();
        freeLevel = modes;
        modes = &GameMode::create;
        startLevelGame();
        vm = grelt::svc().scriptManager().getVM();
        Sqrat::RootTable(vm).Func("check", [this](bool condition, const std::string& what) {
            if (!condition) failures.push_back(what);
        });
    }

    // The script's error text; empty when it ran.
    std::string run(const std::string& text) {
        grelt::ScriptManager& scripts = grelt::svc().scriptManager();
        return scripts.doString(text, "api test") ? std::string() : scripts.getLastError();
    }

    GameMode::Factory freeLevel;
    HSQUIRRELVM vm = nullptr;
    std::vector<std::string> failures;
};

TEST_F(ScriptApiTest, AMissionScriptSeesTheGamesApi) {
    state().m_playerInventory->m_otherItems.addItem(grelt::Id("scanning_probe"), 2);
    LevelScene* scene = play("ss_flamy_battle_1");
    ASSERT_NE(scene, nullptr);
    grelt::World& world = *grelt::svc().world();
    const grelt::Entity flagged = world.spawn();
    world.getProcessor<DataComponentProcessor>().setBool(flagged, grelt::Id("k"), true);
    Sqrat::RootTable root(vm);
    root.SetInstance("g_scene", scene);
    root.SetValue("g_flagged", flagged);

    ASSERT_TRUE(grelt::svc().scriptManager().doFile("tests/script/api_test.nut"))
        << grelt::svc().scriptManager().getLastError();
    for (const std::string& failure : failures) ADD_FAILURE() << failure;
    for (const Tutorial::QueueEntry& entry : state().m_tutorial->getQueue()) {
        EXPECT_NE(entry.stageId, grelt::Id("TUTORIAL_STAGE_GAMEPAD_RADAR")) << "no pad, no radar hint";
    }
}

// A mission script spawning fighters without end fills the level up to the
// entity ceiling and no further: past it the factory gives the null entity,
// and one line says so. The level's own entities (the fighters' shots) may
// still come, so the script's admitted spawns are what is counted.
TEST_F(ScriptApiTest, AScriptSpawningFightersEveryFrameStopsAtTheEntityCeiling) {
    LevelScene* scene = play("ss_flamy_battle_1");
    ASSERT_NE(scene, nullptr);
    grelt::ScriptManager& scripts = grelt::svc().scriptManager();
    std::vector<std::string> lines;
    scripts.setLogSink([&lines](const std::string& line) { lines.push_back(line); });
    // The ceiling is what is tried here, not the time budget: 200 fighters a
    // call may take longer than the game's 250 ms of CPU on a slow machine,
    // so the calls get a budget no machine reaches.
    scripts.setTimeBudget(std::chrono::minutes(10));
    ASSERT_EQ(run("refused <- 0;\n"
                  "spawned <- 0;\n"
                  "function GlobalUpdate(dt) {\n"
                  "    for (local i = 0; i < 200; i++) {\n"
                  "        local ship = zorva.LevelEntitiesFactory.newNpcShip(\"data/entities/enemy_fighter.entity\",\n"
                  "                                                           grelt.vec3(i * 30, 500, 900), grelt.vec3(0, 0, 0));\n"
                  "        if (ship.id == 0) ::refused++; else ::spawned++;\n"
                  "    }\n"
                  "}\n"),
              "");
    const grelt::World& world = *grelt::svc().world();
    const auto slot = [this](const char* name) { return Sqrat::RootTable(vm).GetSlot(name).Cast<SQInteger>(); };
    int frame = 0;
    for (; frame < 60 && slot("refused") == 0; ++frame) frames(1);
    ASSERT_LT(frame, 60) << "never refused";
    // The last admitted spawn may carry the world past the ceiling by the
    // entities of one fighter, never by a frame's worth of them.
    EXPECT_GE(world.getEntitiesCount(), grelt::kMaxScriptedEntities);
    EXPECT_LT(world.getEntitiesCount(), grelt::kMaxScriptedEntities + 200);
    const SQInteger admitted = slot("spawned");
    const SQInteger refused = slot("refused");
    for (int more = 0; more < 3; ++more) {
        ASSERT_GE(world.getEntitiesCount(), grelt::kMaxScriptedEntities);
        frames(1);
    }
    EXPECT_EQ(slot("spawned"), admitted) << "a spawn past the ceiling";
    EXPECT_EQ(slot("refused"), refused + 600);
    EXPECT_EQ(std::count_if(lines.begin(), lines.end(),
                            [](const std::string& line) {
                                return line.ends_with("scripts' spawns are refused until it holds fewer");
                            }),
              1);
    ASSERT_TRUE(run("GlobalUpdate <- function(dt) {};").empty());
}

// The radar lesson is queued for a player with a pad (whether or not it
// offers the extended profile) who carries scanning probes, and for no one
// else.
TEST_F(ScriptApiTest, ThePadsRadarLessonIsQueuedForAPadPlayerWithProbes) {
    struct Case {
        const char* what;
        int profile;  // -1: no pad
        int probes;
        bool queued;
    };
    const Case cases[] = {{"a pad with its profile", 1, 2, true},
                          {"a plain pad", 0, 2, true},
                          {"no pad", -1, 2, false},
                          {"no probes", 1, 0, false}};
    const grelt::Id radar("TUTORIAL_STAGE_GAMEPAD_RADAR");
    grelt::InputManager& input = grelt::svc().inputManager();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        state().m_tutorial->fromJson(Json::Value(Json::objectValue));
        Inventory& items = state().m_playerInventory->m_otherItems;
        items.removeItem(grelt::Id("scanning_probe"), items.getItemCount(grelt::Id("scanning_probe")));
        if (c.probes > 0) items.addItem(grelt::Id("scanning_probe"), c.probes);
        if (c.profile >= 0) input.addController(7, c.profile);
        ASSERT_EQ(run("zorva.TryEnqueueGamepadRadarTutorial();"), "");
        input.removeController(7);
        bool queued = false;
        for (const Tutorial::QueueEntry& entry : state().m_tutorial->getQueue()) queued = queued || entry.stageId == radar;
        EXPECT_EQ(queued, c.queued);
    }
}

TEST_F(ScriptApiTest, AScriptPlaysItsCinematicAndShowsTheQueuedLevelHint) {
    modes = freeLevel; // no battle intro holds the script's cinematic back
    LevelScene* scene = play("ss_flamy_battle_1");
    ASSERT_NE(scene, nullptr);
    ASSERT_EQ(scene->getCinematic(), nullptr);
    Sqrat::RootTable(vm).SetInstance("g_scene", scene);
    ASSERT_EQ(run("g_updates <- 0;"
                  "g_scene.playScriptCinematic({ function onUpdate(dt) { ::g_updates += 1; },"
                  "                              function isCompleted() { return ::g_updates >= 3; } });"),
              "");
    EXPECT_NE(dynamic_cast<ScriptedCinematic*>(scene->getCinematic()), nullptr);
    for (int i = 0; i < 20 && scene->getCinematic() != nullptr; ++i) frame();
    EXPECT_EQ(scene->getCinematic(), nullptr);
    EXPECT_EQ(Sqrat::RootTable(vm).GetSlot("g_updates").Cast<int>(), 3);

    // The hint waits in the queue until the script polls for it; polling
    // shows it once and marks it done.
    const grelt::Id action("TUTORIAL_STAGE_FIRST_ACTION");
    Tutorial& tutorial = *state().m_tutorial;
    ASSERT_EQ(run("zorva.TryEnqueueActionTutorial();"), "");
    ASSERT_FALSE(tutorial.isStageCompleted(action));
    ASSERT_EQ(run("zorva.PollActionTutorial(); zorva.PollActionTutorial();"), "");
    EXPECT_TRUE(tutorial.isStageCompleted(action));
    for (const Tutorial::QueueEntry& entry : tutorial.getQueue()) EXPECT_NE(entry.stageId, action);
}

TEST_F(ScriptApiTest, AStoryDialogueHoldsTheGameStillUntilItCloses) {
    modes = freeLevel;
    ASSERT_NE(play("ss_flamy_battle_1"), nullptr);
    ASSERT_FALSE(game->isPaused());
    // A dialogue the narrative files do not hold shows nothing and pauses
    // nothing.
    ASSERT_EQ(run("zorva.ShowNarrativeFullscreen(\"no_such_dialogue\");"), "");
    EXPECT_FALSE(game->isPaused());
    ASSERT_EQ(run("zorva.ShowNarrativeFullscreen(\"dlg_flamy_outpost\");"), "");
    EXPECT_TRUE(game->isPaused());
    tb::TBWidget* window = grelt::svc().guiManager().getRoot()->GetWidgetByID(tb::TBID("_narrative_fullscreen"));
    ASSERT_NE(window, nullptr);
    frame();
    EXPECT_TRUE(game->isPaused());
    window->Die();
    frame();
    EXPECT_FALSE(game->isPaused());
}

TEST_F(ScriptApiTest, AHandleKeptPastItsLevelIsAScriptErrorWhenUsed) {
    LevelScene* scene = play("ss_flamy_battle_1");
    ASSERT_NE(scene, nullptr);
    Sqrat::RootTable(vm).SetInstance("g_kept", scene);
    ASSERT_EQ(run("g_keptUi <- g_kept.getUi(); g_keptHealth <- zorva.getHealthComponentProcessor();"), "");
    game->gotoScene(grelt::Id("main_menu"), nullptr);
    settle(400);
    ASSERT_EQ(level(), nullptr);
    for (const char* use : {"g_kept.getMissionId();", "g_keptUi.getInfoQueueSize();",
                            "g_keptHealth.has(zorva.getEntityByName(\"x\"));"}) {
        const std::string error = run(use);
        EXPECT_NE(error.find("has been released"), std::string::npos) << use << ": " << error;
    }
    // Outside a level the level's services answer null.
    EXPECT_EQ(run("if (zorva.ExplMgr() != null) throw \"a manager outside a level\";"), "");
}

// Game code that delivers an event from inside the world's update, as the
// damage chain does when a ship dies.
struct DeliveringProcessor final : grelt::EntityComponentProcessor {
    void update(float) override {
        if (armed) {
            armed = false;
            publish(std::string("test_cull_drones"));
        }
    }
    void draw(grelt::RenderQueue&) override {}
    bool has(grelt::Entity) const override { return false; }
    void remove(grelt::Entity) override {}
    bool armed = false;
};

// Mission scripts destroy what they find by name until nothing answers to it:
// from a script component's update and from a listener hearing an event
// delivered during the update. Each destroyed entity is gone for the script
// at once, even though the world removes it only at its safe point, and
// nothing is called on it afterwards.
TEST_F(ScriptApiTest, AScriptDestroyingByNameDuringAnUpdateOrADeliveryFindsEachOnce) {
    ASSERT_NE(play("ss_flamy_battle_1"), nullptr);
    grelt::World& world = *grelt::svc().world();
    ASSERT_EQ(run(R"(
drone_calls <- 0;
culled <- 0;
cull_now <- false;
function cull_drones() {
    local w = grelt.world();
    for (local e = zorva.getEntityByName("test_drone"); e.valid; e = zorva.getEntityByName("test_drone")) {
        w.destroyWithChildren(e);
        check(!w.alive(e), "a destroyed drone still alive for the script");
        check(!zorva.HasTag(e, "test_drone_tag"), "a destroyed drone still tagged for the script");
        ::culled += 1;
        if (::culled > 100) throw "the same drone found again";
    }
    check(zorva.CountWithTag("test_drone_tag") == 0, "destroyed drones still counted");
}
class TestDrone {
    constructor(e) {}
    function onUpdate(dt) { ::drone_calls += 1; }
}
class TestCuller {
    constructor(e) {}
    function onUpdate(dt) { if (::cull_now) { ::cull_now = false; ::cull_drones(); } }
}
)"), "");
    auto& scripts = world.getProcessor<CustomScriptComponentProcessor>();
    auto& graph = world.sceneGraph<grelt::SceneGraphComponentProcessor>();
    const grelt::Entity culler = world.spawn();
    scripts.add(culler, "TestCuller");
    // Each drone carries a child, which goes with it.
    const auto spawnDrones = [&] {
        std::vector<grelt::Entity> drones;
        for (int i = 0; i < 3; ++i) {
            const grelt::Entity drone = world.spawn();
            graph.setName(drone, grelt::Id("test_drone"));
            world.tags().add(drone, grelt::Id("test_drone_tag"));
            scripts.add(drone, "TestDrone");
            const grelt::Entity part = world.spawn();
            world.hierarchy()->attachChild(drone, part);
            scripts.add(part, "TestDrone");
            drones.push_back(drone);
            drones.push_back(part);
        }
        return drones;
    };
    const auto global = [this](const char* name) { return Sqrat::RootTable(vm).GetSlot(name).Cast<SQInteger>(); };

    // From a script component's update: the culler's record comes first, so
    // the drones, doomed by then, get no call in that walk.
    std::vector<grelt::Entity> drones = spawnDrones();
    ASSERT_EQ(run("cull_now = true; culled = 0; drone_calls = 0;"), "");
    frames(2);
    EXPECT_EQ(global("culled"), 3);
    EXPECT_EQ(global("drone_calls"), 0);
    for (const grelt::Entity drone : drones) EXPECT_FALSE(world.alive(drone));

    // From a listener, during a delivery after the script components' walk:
    // the drones had that frame's call and none after it.
    auto& delivering = world.addProcessor(std::make_unique<DeliveringProcessor>());
    const EventBus::Subscription heard = subscribe<std::string>([this](const std::string& text) {
        if (text == "test_cull_drones") {
            EXPECT_EQ(run("culled = 0; cull_drones();"), "");
        }
    });
    drones = spawnDrones();
    ASSERT_EQ(run("drone_calls = 0;"), "");
    delivering.armed = true;
    frames(3);
    EXPECT_EQ(global("culled"), 3);
    EXPECT_EQ(global("drone_calls"), 6);
    for (const grelt::Entity drone : drones) EXPECT_FALSE(world.alive(drone));
    EXPECT_TRUE(world.alive(culler));

    // Outside an update a destroy is immediate, as it always was.
    drones = spawnDrones();
    ASSERT_EQ(run("culled = 0; cull_drones();"), "");
    for (const grelt::Entity drone : drones) EXPECT_FALSE(world.alive(drone));
    for (const std::string& failure : failures) ADD_FAILURE() << failure;
}

TEST_F(ScriptApiTest, TheRegistrationMakesAFreshTableOnEveryMachine) {
    // Registered again, the table is new and whole: nothing of an older
    // table is kept.
    ASSERT_EQ(run("zorva.g_leftover <- 1;"), "");
    scripting::registerScriptApi(vm, [] { return grelt::svc().world(); });
    EXPECT_EQ(run("if (\"g_leftover\" in zorva) throw \"kept\"; if (!(\"HasTag\" in zorva)) throw \"lost\";"), "");
}

} // namespace
} // namespace zorva::test

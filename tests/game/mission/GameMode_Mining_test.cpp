/*
 * Plays a mining mission from intro to end and checks what the mode asks, announces and pays out.
 * The fixture starts the level and records two kinds of event; a test then usually runs through
 * the intro, places the ship or fills its hold, steps the level with frame() and reads the mode,
 * the GUI or the recorded events. Once the level has ended, the scene and mode pointers are stale,
 * and the outcome is read from the fixture's completed scene. A second fixture plants wrong kinds
 * of script value in the mission before its level loads.
 */
#include "game/mission/GameMode_Mining.h"

#include <algorithm>
#include <string>
#include <vector>

#include <glm/geometric.hpp>
#include <glm/gtc/quaternion.hpp>

#include "engine/gui/GuiManager.h"
#include "engine/physics/PhysicsComponentProcessor.h"
#include "engine/scene/SceneGraphComponentProcessor.h"
#include "engine/world/World.h"
#include "game/app/EventBus.h"
#include "game/app/Events.h"
#include "game/app/GameFlow.h"
#include "game/app/GameSounds.h"
#include "game/gameplay/GoodsComponentProcessor.h"
#include "game/gameplay/PlayerAccelerationController.h"
#include "game/gameplay/PlayerComponentProcessor.h"
#include "game/state/PlayerProgressState.h"
#include "game/state/Tutorial.h"
#include "game/ui/common/HudNotification.h"
#include "game/ui/level/CompleteMissionDialog.h"
#include "game/ui/level/LevelHud_Mining.h"
#include "game/ui/level/LevelUi.h"
#include "game/visuals/PlayerShipCamera.h"
#include "sqrat.h"
#include "sqrat/Script.h"
#include "tests/game/level/LevelFixture.h"

namespace zorva::test {
namespace {

// The one kind of ore these tests put in the hold, so a count of this item and the total count
// come to the same number.
const grelt::Id kIron("goods_ore_iron");

// Each test gets its own mining level, still in its intro. Events are collected from the moment
// SetUp subscribes, so whatever was published while the level loaded is not in the lists.
class MiningModeTest : public LevelTest {
protected:
    void SetUp() override {
        LevelTest::SetUp();
        startLevelGame();
        scene = play("ss_flamy_mining");
        ASSERT_NE(scene, nullptr);
        // The cast gives null if the mission was built with some other mode. The assert then ends
        // SetUp, and the test body does not run.
        mode = dynamic_cast<GameMode_Mining*>(scene->getGameMode());
        ASSERT_NE(mode, nullptr);
        // Both handlers write to members of this object, so neither subscription may outlive it.
        simpleSub = services().eventBus->subscribe<events::SimpleEvent>(
            [this](const events::SimpleEvent& e) { simple.push_back(e.id); });
        endedSub = services().eventBus->subscribe<events::MiningMissionEnded>(
            [this](const events::MiningMissionEnded& e) { ended.push_back(e.count); });
    }

    void TearDown() override {
        // Members are destroyed only after TearDown has returned, so the handles are emptied by
        // hand, ahead of the base fixture's own teardown.
        simpleSub = {};
        endedSub = {};
        LevelTest::TearDown();
    }

    grelt::World& world() const { return *grelt::svc().world(); }
    grelt::SceneGraphComponentProcessor& graph() const { return world().sceneGraph<grelt::SceneGraphComponentProcessor>(); }
    GoodsComponentProcessor& goods() const { return world().getProcessor<GoodsComponentProcessor>(); }

    // Through the intro; the first-mining hint that ends it is closed again.
    void runIntro() {
        // The cap of 200 frames turns an intro that never ends into a failed assert instead of an
        // endless loop.
        for (int i = 0; i < 200 && mode->getState() == GameMode::State::INTRO; ++i) frame();
        ASSERT_EQ(mode->getState(), GameMode::State::RUNNING);
        // The hint that ends the intro pauses the game, so it has to be hidden before a test can
        // step the running level.
        HudNotification::hide();
        frame();
        ASSERT_FALSE(game->isPaused());
        ASSERT_EQ(questions(), 0)
            << "the ship left the portal without being asked";
        // The ship stays where the test puts it, clear of the asteroids.
        PlayerAccelerationController* boost = world().getProcessor<PlayerComponentProcessor>().getAccelerationController();
        boost->stopShip();
        boost->setDisabled(true);
    }

    // The ship has a physics body and a scene node, each with a position of its own. Both are set,
    // so they agree before the next frame runs.
    void placeShip(const glm::vec3& position) {
        world().physics<grelt::PhysicsComponentProcessor>().teleportPosition(scene->getPlayer(), position);
        graph().setPosition(scene->getPlayer(), position);
    }
    glm::vec3 portal() const { return graph().getWorldPosition(mode->getExitPortal()); }
    int count(std::int32_t id) const { return static_cast<int>(std::count(simple.begin(), simple.end(), id)); }
    // The exit questions open on the GUI.
    static int questions() {
        int open = 0;
        for (tb::TBWidget* w = grelt::svc().guiManager().getRoot()->GetFirstChild(); w != nullptr; w = w->GetNext()) {
            // A dialog that is closing can still hang in the widget tree, so dying widgets are not
            // counted as open questions.
            if (tb::TBSafeCast<CompleteMissionDialog>(w) != nullptr && !w->GetIsDying()) ++open;
        }
        return open;
    }
    // The player answers the open question: stay and go on mining.
    static void goOn() {
        for (tb::TBWidget* w = grelt::svc().guiManager().getRoot()->GetFirstChild(); w != nullptr; w = w->GetNext()) {
            if (tb::TBSafeCast<CompleteMissionDialog>(w) == nullptr || w->GetIsDying()) continue;
            tb::TBWidget* stay = w->GetWidgetByID(tb::TBID("btn_cancel"));
            ASSERT_NE(stay, nullptr);
            tb::TBWidgetEvent click(tb::EVENT_TYPE_CLICK);
            click.target = stay;
            // The click goes straight to the button, without a pointer position. Answering may
            // take the dialog out of the list being walked, which is why the loop is left right
            // afterwards and does not ask for the next widget.
            stay->InvokeEvent(click);
            return;
        }
        // This ends only goOn, not the calling test, which carries on with its own checks.
        FAIL() << "no question to answer";
    }
    void fillHold() {
        const grelt::Entity ship = scene->getPlayer();
        // The free space is read once, before either call below can use it up. With room for 20
        // units, 20 go into the inventory and 20 are booked as cargo.
        const std::int32_t room = goods().getFreeCargoSpace(ship);
        goods().addItem(ship, kIron, room);
        goods().addCargo(ship, room);
    }

    // Neither pointer is owned. Both belong to the level played last, so they must be fetched
    // again after another play() and not be used once the level has ended.
    LevelScene* scene = nullptr;
    GameMode_Mining* mode = nullptr;
    // Ids of simple events in order of arrival; count() looks through them.
    std::vector<std::int32_t> simple;
    // One entry per mission-ended event, so comparing with a one-element list checks the number
    // and that it was announced just once.
    std::vector<std::int32_t> ended;
    EventBus::Subscription simpleSub;
    EventBus::Subscription endedSub;
};

TEST_F(MiningModeTest, TheIntroEndsInTheRunningMissionWithTheMiningHintAndMusic) {
    EXPECT_EQ(mode->getState(), GameMode::State::INTRO);
    EXPECT_NE(scene->getCinematic(), nullptr);
    // The loop is written out here instead of calling runIntro, which would hide the hint before
    // the pause could be checked.
    for (int i = 0; i < 200 && mode->getState() == GameMode::State::INTRO; ++i) frame();
    ASSERT_EQ(mode->getState(), GameMode::State::RUNNING);
    EXPECT_TRUE(state().m_tutorial->isStageCompleted(grelt::Id("TUTORIAL_STAGE_FIRST_MINING")));
    EXPECT_TRUE(game->isPaused()) << "the first-mining hint holds the game";
    EXPECT_EQ(services().sounds->getMusicPath(), "event:/Music/Mining");
    HudNotification::hide();
    EXPECT_FALSE(game->isPaused());
    EXPECT_EQ(world().getCamera(), scene->getPlayerCamera());
}

// The mining missions of one game alternate their two tracks; a new game
// starts again with the first, whatever was played before it.
TEST_F(MiningModeTest, TheMusicAlternatesWithinAGameAndANewGameStartsOver) {
    // Starts another mining level within the same game and points the fixture at it. A scene that
    // failed to load gives a null mode, so the assert fails before anything is dereferenced.
    const auto mine = [this] {
        scene = play("ss_flamy_mining");
        mode = scene != nullptr ? dynamic_cast<GameMode_Mining*>(scene->getGameMode()) : nullptr;
        ASSERT_NE(mode, nullptr);
        runIntro();
    };
    runIntro();
    EXPECT_EQ(services().sounds->getMusicPath(), "event:/Music/Mining");
    // The level from SetUp was the first mining, so this one is the second and gets the other
    // track; the third comes round to the first again.
    mine();
    EXPECT_EQ(services().sounds->getMusicPath(), "event:/Music/saved_by_numbers");
    mine();
    EXPECT_EQ(services().sounds->getMusicPath(), "event:/Music/Mining");
    mine();
    game->resetGame();
    state().m_playerProgressState->introShown = true;
    mine();
    EXPECT_EQ(services().sounds->getMusicPath(), "event:/Music/Mining") << "a new game's first mining";
}

// With nothing in the hold the mode asks before it lets the ship go. The latch set by that
// question keeps the second frame at the same spot from opening another.
TEST_F(MiningModeTest, AnEmptyHoldAtThePortalAsksAndLeavingWinsNothing) {
    runIntro();
    placeShip(portal());
    frame();
    EXPECT_EQ(questions(), 1);
    EXPECT_TRUE(mode->isExitCheckLatched());
    frame();
    EXPECT_EQ(questions(), 1) << "asked once per approach";

    const std::int32_t miningBefore = state().m_playerProgressState->miningCount;
    // The test leaves through the mode itself instead of answering the dialog. The mission still
    // counts as won; that nothing was gained shows only in the loot and the experience.
    mode->leave();
    EXPECT_EQ(mode->getState(), GameMode::State::FINISHED);
    const MissionResult result = mode->getResult();
    EXPECT_TRUE(result.won);
    EXPECT_EQ(result.loot.getTotalCount(), 0);
    EXPECT_EQ(result.xp, 0);
    EXPECT_EQ(ended, std::vector<std::int32_t>{0});
    EXPECT_EQ(state().m_playerProgressState->miningCount, miningBefore) << "counted by the outcome the level applies";
    EXPECT_EQ(count(events::simple_event::MINING_WITH_FULL_CARGO), 0);
}

TEST_F(MiningModeTest, AFullHoldLeavesAtOnceWithItsLoot) {
    runIntro();
    fillHold();
    // The amount is noted before the ship reaches the portal, because the level and its inventory
    // are gone by the time the outcome is compared with it.
    const std::int32_t held = goods().getInventory(scene->getPlayer())->getTotalCount();
    ASSERT_GT(held, 0);
    ASSERT_EQ(goods().getFreeCargoSpace(scene->getPlayer()), 0);
    placeShip(portal());
    // A hold without free space skips the question: this one frame brings the full-cargo event and
    // the end of the mission.
    frame();
    EXPECT_EQ(questions(), 0);
    EXPECT_EQ(count(events::simple_event::MINING_WITH_FULL_CARGO), 1);
    EXPECT_EQ(ended, std::vector<std::int32_t>{held});
    // The mode is gone with the level; the mission-complete scene gets the hold.
    for (int i = 0; i < 20 && completed == nullptr; ++i) frame();
    ASSERT_NE(completed, nullptr);
    EXPECT_TRUE(completed->outcome->isWon());
    ASSERT_NE(completed->outcome, nullptr);
    EXPECT_EQ(completed->outcome->getLoot().getTotalCount(), held);
    EXPECT_GT(completed->outcome->getXp(), 0);
}

TEST_F(MiningModeTest, ATouchOfTheRingDecidesAtAnyDistanceButNotWhileLatched) {
    runIntro();
    // At 300 units above the portal the ship's position alone does not raise the question, so it
    // has to come from the touch event.
    placeShip(portal() + glm::vec3(0.0f, 300.0f, 0.0f));
    publish(events::SimpleEvent{events::simple_event::PLAYER_TOUCHES_MINING_PORTAL});
    frame();
    EXPECT_EQ(questions(), 1);
    // The second touch finds the latch still set by the first and opens nothing more.
    publish(events::SimpleEvent{events::simple_event::PLAYER_TOUCHES_MINING_PORTAL});
    frame();
    EXPECT_EQ(questions(), 1);
}

TEST_F(MiningModeTest, GoingOnPutsTheShipInFrontOfThePortalAndTheNextApproachAsksAgain) {
    runIntro();
    placeShip(portal());
    frame();
    ASSERT_EQ(questions(), 1);
    EXPECT_TRUE(game->isPaused()) << "the question holds the level";
    goOn();
    EXPECT_FALSE(game->isPaused()) << "and lets go of it once answered";
    // The ship is put 15 units from the portal's centre, along the direction the portal faces.
    const glm::vec3 expected = portal() + 15.0f * graph().getWorldDirection(mode->getExitPortal());
    EXPECT_LT(glm::distance(graph().getWorldPosition(scene->getPlayer()), expected), 1e-3f);
    const glm::quat facing = graph().getWorldOrientation(mode->getExitPortal());
    // A quaternion and its negative are the same rotation, hence the absolute value. A dot product
    // above 0.9999 means the two orientations differ by less than about 1.6 degrees.
    EXPECT_GT(std::abs(glm::dot(graph().getWorldOrientation(scene->getPlayer()), facing)), 0.9999f);
    EXPECT_GT(std::abs(glm::dot(world().getCamera()->getOrientation(), facing)), 0.9999f);
    EXPECT_TRUE(mode->isExitCheckLatched()) << "not armed in the frame of the move";

    // With the ship standing 15 units off, two frames are enough to release the latch, and the
    // return to the portal counts as a new approach.
    frame();
    frame();
    EXPECT_FALSE(mode->isExitCheckLatched());
    placeShip(portal());
    frame();
    EXPECT_EQ(questions(), 1);
}

TEST_F(MiningModeTest, BunchesWithinThreeSecondsShowOneSummedLine) {
    runIntro();
    const grelt::Entity ship = scene->getPlayer();
    // Does what picking up ore amounts to: the units go into the inventory and the cargo count
    // first, then the event tells the mode about them.
    auto bunch = [&](std::int32_t units) {
        auto ore = std::make_shared<Inventory>();
        ore->addItem(kIron, units);
        goods().addItem(ship, kIron, units);
        goods().addCargo(ship, units);
        publish(events::PlayerGetsOreBunch{ore, graph().getWorldPosition(ship)});
    };
    bunch(1);
    frame();
    bunch(2);
    frame();
    bunch(3);
    // Read without a frame in between, since the mode adds a bunch up while the event is being
    // published: 1 + 2 + 3 = 6.
    EXPECT_EQ(mode->getRecentOre().getItemCount(kIron), 6);
    tb::TBWidget* banner = scene->getUi()->getHudRoot();
    ASSERT_NE(banner, nullptr);
    EXPECT_TRUE(scene->getUi()->isInfoBusy());
    // Seventy frames outlast the three seconds, which are counted from the last bunch and not from
    // the first.
    for (int i = 0; i < 70; ++i) frame();
    EXPECT_EQ(mode->getRecentOre().getTotalCount(), 0) << "cleared 3 s after the last bunch";
    bunch(1);
    // The new bunch starts a sum of its own at 1; it does not go on to 7.
    EXPECT_EQ(mode->getRecentOre().getItemCount(kIron), 1);
    EXPECT_EQ(mode->getResult().xp, 0) << "nothing is brought home yet";
    mode->leave();
    // Four bunches were published, holding 7 units between them. Experience goes by the bunch, so
    // 4 is added to the mission's own and not 7.
    EXPECT_EQ(mode->getResult().xp, 4 + scene->getMission()->m_experience) << "a bunch each, and the mission's";
}

TEST_F(MiningModeTest, TheCargoFullNoticesComeOnce) {
    runIntro();
    // The hold must be full before the bunch is published, as the notices are about cargo that no
    // longer fits.
    fillHold();
    auto ore = std::make_shared<Inventory>();
    ore->addItem(kIron, 1);
    // The HUD is looked up anew at each use, so no pointer to it is kept across the frames in
    // between.
    auto hud = [this] { return dynamic_cast<LevelHud_Mining*>(scene->getUi()->getHud()); };
    ASSERT_NE(hud(), nullptr);
    publish(events::PlayerGetsOreBunch{ore, glm::vec3(0.0f)});
    for (int i = 0; i < 30; ++i) frame();
    EXPECT_FALSE(hud()->cargoFull) << "the banner comes 7 s after the bunch";
    // 30 and 130 frames make 160, which is past the seven seconds, while the first 30 alone fall
    // short of them.
    for (int i = 0; i < 130; ++i) frame();
    ASSERT_NE(hud(), nullptr);
    EXPECT_TRUE(hud()->cargoFull);

    // The flag is lowered by hand, so a second notice would show by raising it again.
    hud()->cargoFull = false;
    publish(events::PlayerGetsOreBunch{ore, glm::vec3(0.0f)});
    for (int i = 0; i < 160; ++i) frame();
    ASSERT_NE(hud(), nullptr);
    EXPECT_FALSE(hud()->cargoFull) << "no second notice in one mission";
}

TEST_F(MiningModeTest, ACargoFullNoticeDueAfterTheLevelEndedDoesNothing) {
    runIntro();
    fillHold();
    auto ore = std::make_shared<Inventory>();
    ore->addItem(kIron, 1);
    publish(events::PlayerGetsOreBunch{ore, glm::vec3(0.0f)});
    // Leaving right after the bunch ends the level with the notices still waiting for their time.
    mode->leave();
    // The level ends in the next frame while both notices are still due.
    for (int i = 0; i < 200 && completed == nullptr; ++i) frame();
    ASSERT_NE(completed, nullptr);
    EXPECT_TRUE(completed->outcome->isWon());
    // Nothing is compared after these frames. They carry the game past the moment the notices were
    // due, and the test passes if that does no harm with the level gone.
    for (int i = 0; i < 160; ++i) frame();
}

TEST_F(MiningModeTest, ALostShipFailsWithNothingAndGoesToTheFailedResult) {
    runIntro();
    // The event alone is enough: the ship's loss is handled while it is being published, so the
    // state has changed before a frame runs.
    publish(events::EntityDamageApplied{scene->getPlayer(), grelt::Entity(), 0.0f, 1000.0f});
    EXPECT_EQ(mode->getState(), GameMode::State::OUTRO);
    for (int i = 0; i < 120 && completed == nullptr; ++i) frame();
    ASSERT_NE(completed, nullptr);
    EXPECT_FALSE(completed->outcome->isWon());
    EXPECT_EQ(completed->outcome->getXp(), 0);
    EXPECT_EQ(completed->outcome->getLoot().getTotalCount(), 0);
}

// "additional_data" is the mission script's to fill: a key holding some
// other kind than a vector places the portal and the intro camera at the
// origin instead of failing the level.
class MiningDataKindsTest : public LevelTest, public ::testing::WithParamInterface<const char*> {
protected:
    // The order matters: kept holds the old values at the same indices, and TearDown pairs the two
    // lists up again.
    static constexpr const char* kKeys[] = {"portal_position", "portal_orientation", "cam_initial_pos",
                                            "cam_initial_orient"};

    void SetUp() override {
        LevelTest::SetUp();
        startLevelGame();
        // This is a handle to the mission's own script table, so the values set below are the ones
        // the level finds when the test plays it.
        data = game->getDatabase()->findMission(grelt::Id("ss_flamy_mining"))->m_additionalData.object();
        HSQUIRRELVM vm = data.GetVM();
        Sqrat::Script script(vm);
        std::string error;
        // The parameter is script source, not a value. With 40 the line run is "::g_wrongKind <-
        // 40;", which creates a global slot that is then read back as an object of that kind.
        ASSERT_TRUE(script.CompileString(std::string("::g_wrongKind <- ") + GetParam() + ";", error)) << error;
        ASSERT_TRUE(script.Run(error)) << error;
        const Sqrat::Object wrong = Sqrat::RootTable(vm).GetSlot("g_wrongKind");
        for (const char* key : kKeys) {
            // The old value is saved before it is overwritten, one key at a time, so kept never
            // lists a key that was not reached.
            kept.push_back(data.GetSlot(key));
            data.SetValue(key, wrong);
        }
    }
    void TearDown() override {
        // TearDown runs even if SetUp failed half way, so the loop goes by what was kept and not
        // by the number of keys.
        for (std::size_t i = 0; i < kept.size(); ++i) data.SetValue(kKeys[i], kept[i]);
        // The handles go before the script machine they belong to.
        kept.clear();
        data = Sqrat::Object();
        LevelTest::TearDown();
    }

    Sqrat::Object data;
    std::vector<Sqrat::Object> kept;
};

TEST_P(MiningDataKindsTest, PutsThePortalAtTheOriginAndStillPlaysTheIntro) {
    LevelScene* scene = play("ss_flamy_mining");
    ASSERT_NE(scene, nullptr);
    auto* mode = dynamic_cast<GameMode_Mining*>(scene->getGameMode());
    ASSERT_NE(mode, nullptr);
    const glm::vec3 portal =
        grelt::svc().world()->sceneGraph<grelt::SceneGraphComponentProcessor>().getWorldPosition(mode->getExitPortal());
    EXPECT_FLOAT_EQ(glm::length(portal), 0.0f);
    for (int i = 0; i < 200 && mode->getState() == GameMode::State::INTRO; ++i) frame();
    EXPECT_EQ(mode->getState(), GameMode::State::RUNNING);
}

// A string, a number, a table, an array and null. The table and the array hold three numbers as a
// vector would, but are still another kind.
INSTANTIATE_TEST_SUITE_P(WrongKinds, MiningDataKindsTest,
                         ::testing::Values("\"far away\"", "40", "{ x = 1, y = 2, z = 3 }", "[0, 40, 0]", "null"));

} // namespace
} // namespace zorva::test

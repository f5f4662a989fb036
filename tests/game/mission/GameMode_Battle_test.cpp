/*
 * Plays scripted missions through GameMode_Battle and checks what the mode asks of the trigger
 * script, in which order, and what result it hands over. The fixture installs short cinematics and
 * a trigger class that logs its calls into the script array g_calls and answers from the script
 * table g_answers. A test sets those answers first, starts a mission with play(), advances it
 * frame by frame, and then compares the folded call log, the log text and the finished outcome.
 * Answers read during set-up, such as the respawn permission and the intro type, must be in place
 * before play(), while completeAfter is read again on each completion test and can be changed
 * mid-mission. Tests that play several missions in one game clear the log and the finished outcome
 * between them.
 */
#include "game/mission/GameMode_Battle.h"

#include <chrono>

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "engine/controller/EngineController.h"
#include "engine/core/Random.h"
#include "engine/scene/SceneGraphComponentProcessor.h"
#include "engine/scene/StaticMeshComponentProcessor.h"
#include "engine/script/ScriptManager.h"
#include "engine/world/TagComponentProcessor.h"
#include "engine/world/World.h"
#include "game/app/DataComponentProcessor.h"
#include "game/app/Events.h"
#include "game/app/GameServices.h"
#include "game/app/GlobalIds.h"
#include "game/gameplay/AIAgentState.h"
#include "game/gameplay/AIComponentProcessor.h"
#include "game/gameplay/HealthComponentProcessor.h"
#include "game/gameplay/WeaponComponentProcessor.h"
#include "game/level/BattleCinematics.h"
#include "game/level/PlayerRespawnSequence.h"
#include "game/state/PlayerProgressState.h"
#include "sqrat.h"
#include "tests/game/level/LevelFixture.h"

namespace zorva::test {
namespace {

// A cinematic that completes after two updates.
class TwoFrames final : public MissionCinematic {
public:
    // Progress is counted in calls, not in seconds, so the length of the cinematic does not depend
    // on the frame time.
    void update(float) override { ++m_updates; }
    bool isCompleted() const override { return m_updates >= 2; }

private:
    int m_updates = 0;
};

// Builds a new object on each call, so every playback starts counting from zero. The script's
// description and the scene are ignored, which lets the same maker serve as intro, won outro and
// fail outro.
BattleCinematics::Maker twoFrames() {
    return [](const Sqrat::Object&, LevelScene*) { return std::make_unique<TwoFrames>(); };
}

// An intro that holds the mission back for as long as a test needs.
class Endless final : public MissionCinematic {
public:
    void update(float) override {}
    bool isCompleted() const override { return false; }
};

// A trigger object that writes every call into g_calls and answers as
// g_answers says.
constexpr const char* kLoggingTriggers = R"(
g_calls <- [];
g_answers <- { respawn = false, won = true, rewards = { soft = 5 }, intro = "test_intro", outro = null,
               completeAfter = 3 };
class LoggingTriggers {
    frames = 0;
    function log(name) { g_calls.append(name); }
    function setLevelScene(s) { log("setLevelScene"); }
    function setFreehuntDuration(d) { log("setFreehuntDuration"); }
    function postInit() { log("postInit"); }
    function allowPlayerRespawn() { log("allowPlayerRespawn"); return g_answers.respawn; }
    function getIntro() { log("getIntro"); return { type = g_answers.intro }; }
    function onStarted() { log("onStarted"); }
    function onIntroCompleted() { log("onIntroCompleted"); }
    function onPlayerRespawned() { log("onPlayerRespawned"); }
    function onUpdate(dt) { log("onUpdate"); frames++; }
    function isCompleted() {
        log("isCompleted");
        return g_answers.completeAfter >= 0 && frames >= g_answers.completeAfter;
    }
    function onCompleted() { log("onCompleted"); }
    function wonMission() { log("wonMission"); return g_answers.won; }
    function getRewards() { log("getRewards"); return g_answers.rewards; }
    function getOutro() { log("getOutro"); return g_answers.outro; }
    function onOutroUpdate(dt) { log("onOutroUpdate"); }
    function onPlayerStartedRespawn() {
        log("onPlayerStartedRespawn");
        local p = zorva.FreehuntRespawnParams();
        p.respawnTime = 0.2;
        return p;
    }
    function onNpcStartDying(e) { log("onNpcStartDying"); }
    function onNpcWillBeDestroyedByPlayer(e) { log("onNpcWillBeDestroyedByPlayer"); }
    function onNpcWillBeDestroyed(e) { log("onNpcWillBeDestroyed"); }
    function onEntityDestroyed(e) { log("onEntityDestroyed"); }
    function onExplorationContainerCollected(e) { log("onExplorationContainerCollected"); }
}
g_missions.ss_flamy[0].triggers = function() { return LoggingTriggers(); };
foreach (mission in g_missions.ss_flamy) {
    if (mission.id == "ss_flamy_freehunt") mission.triggers = function() { return LoggingTriggers(); };
}
)";

// Fixture for the battle mode. The trigger script replaces the triggers of the first ss_flamy
// mission and of ss_flamy_freehunt, so a test that plays one of these gets the logging object
// unless it installs its own.
class BattleTest : public LevelTest {
protected:
    void SetUp() override {
        LevelTest::SetUp();
        // Only the test's own: any other intro type starts the mission at once.
        cinematics = BattleCinematics();
        // Must match the default g_answers.intro letter for letter, since intro types are compared
        // with regard to case.
        cinematics.intros["test_intro"] = twoFrames();
        cinematics.wonOutro = twoFrames();
        cinematics.failOutro = twoFrames();
        // Makes the level run the mode under test; mode() relies on this when it casts the level's
        // game mode to GameMode_Battle.
        modes = [](std::shared_ptr<const MissionDescription> mission, MissionHost* host, grelt::Entity player)
            -> std::unique_ptr<GameMode> { return std::make_unique<GameMode_Battle>(std::move(mission), host, player); };
        startLevelGame();
        // The script indexes g_missions.ss_flamy, so the mission table has to exist by the time it
        // runs.
        script(kLoggingTriggers);
    }

    // Runs script text in the game's own script machine. A failed ASSERT in a helper leaves just
    // the helper, so the calling test still goes on after a script error, with the failure
    // recorded.
    void script(const std::string& text) {
        ASSERT_TRUE(grelt::svc().scriptManager().doString(text, "battle test"))
            << grelt::svc().scriptManager().getLastError();
    }

    // Null when no level is loaded or the level runs some other mode. Tests that dereference it
    // directly count on play() having succeeded.
    GameMode_Battle* mode() const {
        return level() != nullptr ? dynamic_cast<GameMode_Battle*>(level()->getGameMode()) : nullptr;
    }

    // The calls so far, one word each; a run of frames (onUpdate and
    // isCompleted, or onOutroUpdate) is written once.
    std::string calls() const {
        // Reads the array anew from the root table, so it reflects what scripts have appended or
        // cleared up to this moment.
        Sqrat::Array list(Sqrat::RootTable(grelt::svc().scriptManager().getVM()).GetSlot("g_calls"));
        std::vector<std::string> words;
        for (SQInteger i = 0; i < list.GetSize(); ++i) words.push_back(*list.GetElement<std::string>(i));
        std::string out;
        std::string last;
        for (std::size_t i = 0; i < words.size(); ++i) {
            // An update counts as a frame when the completion test directly follows it. The calls
            // onUpdate, isCompleted, onUpdate, isCompleted, onCompleted thus become "frame
            // onCompleted", while an update without its test stays visible as "onUpdate".
            const bool frame = words[i] == "onUpdate" && i + 1 < words.size() && words[i + 1] == "isCompleted";
            const std::string word = frame ? "frame" : words[i];
            // Steps over the isCompleted that has just been folded into the frame.
            if (frame) ++i;
            // Compares with the last word written, so a different call in between starts a new
            // run: "frame onPlayerRespawned frame" keeps both frames, and tests can see on which
            // side of a frame a call fell.
            if ((word == "frame" || word == "onOutroUpdate") && word == last) continue;
            out += (out.empty() ? "" : " ") + word;
            last = word;
        }
        return out;
    }

    // Plays until the level hands over to the mission-complete scene.
    void playToTheEnd(int limit = 200) {
        // The loop stops as soon as an outcome exists, so a test that plays a second mission has
        // to reset completed first or it would read the previous result. The limit keeps a mission
        // that does not end from hanging the test.
        for (int i = 0; i < limit && completed == nullptr; ++i) frame();
        ASSERT_NE(completed, nullptr) << calls();
    }

    grelt::Entity named(const char* name) const {
        return grelt::svc().world()->sceneGraph<grelt::SceneGraphComponentProcessor>().getByName(grelt::Id(name));
    }
    grelt::World& world() const { return *grelt::svc().world(); }
    HealthComponentProcessor& health() const { return world().getProcessor<HealthComponentProcessor>(); }

    // Marks the first battle as won. Until then the player's ship cannot be lost, so tests that
    // destroy or damage it call this before starting the mission.
    void pastTheFirstMission() { state().m_completeMissions.insert(grelt::Id(GameMode_Battle::kFirstMission)); }
    // The level's respawn sequence while one runs.
    PlayerRespawnSequence* respawn() const { return dynamic_cast<PlayerRespawnSequence*>(mode()->getRespawn()); }
};

// What the logging triggers record before the intro is asked for. It is the common start of the
// expected orders below.
constexpr const char* kSetUpCalls = "setLevelScene setFreehuntDuration postInit allowPlayerRespawn";

// With completeAfter at its default of 3, onUpdate raises the counter before isCompleted reads it,
// so the third frame ends the mission. The script answers null for the outro, and onOutroUpdate is
// expected all the same.
TEST_F(BattleTest, AWonMissionCallsTheTriggersInTheirOrderAndYieldsItsRewards) {
    script("g_answers.rewards = { soft = 7, xp = 4 };");
    ASSERT_NE(play("ss_flamy_battle_1"), nullptr);
    playToTheEnd();
    // A full comparison rather than a search, so an extra, missing or misplaced callback fails the
    // test.
    EXPECT_EQ(calls(), std::string(kSetUpCalls) +
                           " getIntro onStarted onIntroCompleted frame onCompleted wonMission getRewards getOutro"
                           " onOutroUpdate");
    EXPECT_TRUE(completed->outcome->isWon());
    EXPECT_EQ(completed->outcome->getSoft(), 7);
    // The script's experience and the mission's own.
    EXPECT_EQ(completed->outcome->getXp(), 4 + 100);
    EXPECT_TRUE(logged("trigger getRewards"));
}

TEST_F(BattleTest, ALostShipWithoutRespawnEndsTheMissionWithoutAskingTheScript) {
    pastTheFirstMission();
    // A negative completeAfter makes isCompleted answer false however many frames pass, which
    // leaves the loss of the ship as the way for this mission to end.
    script("g_answers.completeAfter = -1;");
    ASSERT_NE(play("ss_flamy_battle_1"), nullptr);
    frames(5);
    health().applyCriticalDamage(level()->getPlayer());
    playToTheEnd();
    const std::string order = calls();
    // After the last frame the log goes straight to the outro: onCompleted, wonMission, getRewards
    // and getOutro are absent, because the mode has already decided on a loss.
    EXPECT_EQ(order, std::string(kSetUpCalls) + " getIntro onStarted onIntroCompleted frame onOutroUpdate");
    EXPECT_FALSE(completed->outcome->isWon());
    EXPECT_EQ(completed->outcome->getSoft(), 0);
    EXPECT_EQ(completed->outcome->getLoot().getTotalCount(), 0);
    // The mission's experience is in the result all the same; the
    // mission-complete scene grants nothing for a loss.
    EXPECT_EQ(completed->outcome->getXp(), 100);
    EXPECT_FALSE(state().m_playerProgressState->didDied) << "never in the first mission";
}

TEST_F(BattleTest, ARespawnIsReportedAtItsStartAndBeforeTheFrameItEnds) {
    pastTheFirstMission();
    // Has to run before play(), since allowPlayerRespawn is asked during set-up and not at the
    // moment the ship is lost.
    script("g_answers.respawn = true; g_answers.completeAfter = -1;");
    ASSERT_NE(play("ss_flamy_battle_1"), nullptr);
    frames(3);
    const grelt::Entity player = level()->getPlayer();
    health().applyCriticalDamage(player);
    // No frame has been played since the hit, so this also checks that the respawn starts while
    // the damage is being delivered.
    ASSERT_NE(mode()->getRespawn(), nullptr);
    // Kept to compare object identity: a restarted respawn would show up as a different pointer.
    MissionRespawn* first = mode()->getRespawn();
    // A second fatal hit while the ship is away starts nothing new.
    publish(events::EntityDamageApplied{player, grelt::Entity(), 0.0f, 1.0f});
    EXPECT_EQ(mode()->getRespawn(), first);
    // Bounded, so a respawn that does not finish fails the checks below instead of looping
    // forever. The script asks for a respawnTime of 0.2.
    for (int i = 0; i < 100 && mode()->getRespawn() != nullptr; ++i) frame();
    // One more frame after the respawn has gone gives the script a further update, so the log goes
    // on beyond the report of the return.
    frame();
    const std::string order = calls();
    EXPECT_NE(order.find("onPlayerStartedRespawn frame onPlayerRespawned frame"), std::string::npos) << order;
    // Searches again from one character past the first hit; finding nothing means the start was
    // reported once.
    EXPECT_EQ(order.find("onPlayerStartedRespawn", order.find("onPlayerStartedRespawn") + 1), std::string::npos)
        << order;
    EXPECT_EQ(mode()->getState(), GameMode::State::RUNNING);
}

// Ends the mission while the respawn countdown is on screen and checks that the mode cleans up the
// sequence, its widget and the hidden ship by itself.
TEST_F(BattleTest, AMissionEndingDuringACountdownBringsTheShipBackAtOnce) {
    pastTheFirstMission();
    script("g_answers.respawn = true; g_answers.completeAfter = -1;");
    ASSERT_NE(play("ss_flamy_battle_1"), nullptr);
    frames(3);
    const grelt::Entity player = level()->getPlayer();
    health().applyCriticalDamage(player);
    // Waits for the phase in which the widget exists. The null test comes first because respawn()
    // turns null as soon as the sequence is over.
    for (int i = 0; i < 100 && respawn() != nullptr && respawn()->getPhase() != PlayerRespawnSequence::COUNTDOWN; ++i) {
        frame();
    }
    ASSERT_NE(respawn(), nullptr);
    ASSERT_NE(respawn()->getWidget(), nullptr);
    // The safe pointer is cleared when the widget is deleted, so it can be asked later without
    // touching freed memory.
    tb::TBWidgetSafePointer countdown(respawn()->getWidget());
    // Changes the answer from -1 to 0 in the middle of the mission: the frame counter is at least
    // 0 by now, so the next completion test says yes.
    script("g_answers.completeAfter = 0;");
    frame();
    EXPECT_EQ(mode()->getState(), GameMode::State::OUTRO);
    // The change to the outro and the removal of the respawn must both have happened within that
    // single frame.
    EXPECT_EQ(mode()->getRespawn(), nullptr);
    frame();
    EXPECT_EQ(countdown.Get(), nullptr) << "no countdown left on screen";
    EXPECT_TRUE(world().staticMesh<grelt::StaticMeshComponentProcessor>().isVisible(player));
    // The ship was brought back by the end of the mission and not by a finished countdown, so the
    // script is not told of a respawn.
    EXPECT_EQ(calls().find("onPlayerRespawned"), std::string::npos) << calls();
}

TEST_F(BattleTest, TheLookedUpFrameFunctionsStayButTheEndIsAskedAnew) {
    // A table, whose slots a script may replace at any time.
    script(R"(
        g_missions.ss_flamy[0].triggers = function() {
            ::g_kept <- {
                frames = 0,
                function allowPlayerRespawn() { return false; }
                function getIntro() { return { type = "test_intro" }; }
                function onUpdate(dt) { g_calls.append("onUpdate"); frames++; }
                function isCompleted() { g_calls.append("isCompleted"); return frames >= 3; }
                function onCompleted() { g_calls.append("onCompleted"); }
                function wonMission() { g_calls.append("wonMission"); return true; }
                function getRewards() { return {}; }
            };
            return g_kept;
        };)");
    // Starting the mission calls the triggers function, which creates g_kept. The replacement
    // below needs that table, and it must come after the mode has looked up its per-frame
    // functions.
    ASSERT_NE(play("ss_flamy_battle_1"), nullptr);
    script(R"(
        g_kept.onUpdate = function(dt) { g_calls.append("replacedUpdate"); frames++; };
        g_kept.wonMission = function() { g_calls.append("replacedWon"); return false; };)");
    playToTheEnd();
    const std::string order = calls();
    // The slot was replaced before the mission ended, yet the original function kept being called,
    // because the mode holds on to the one it found at the start.
    EXPECT_EQ(order.find("replacedUpdate"), std::string::npos) << order;
    // The original wonMission answers true and its replacement false. The lost outcome therefore
    // shows that this function is looked up when the mission ends.
    EXPECT_NE(order.find("frame onCompleted replacedWon"), std::string::npos) << order;
    EXPECT_FALSE(completed->outcome->isWon());
}

TEST_F(BattleTest, RewardsReadOnlyTheKeysTheyHoldAndLootCountsEveryName) {
    // The table has no "soft", which must read as 0 and not as an error. The same name listed
    // three times must give three items.
    script(R"(g_answers.rewards = { xp = 3, loot = ["goods_ore_iron", "goods_ore_iron", "goods_ore_iron"] };)");
    ASSERT_NE(play("ss_flamy_battle_1"), nullptr);
    playToTheEnd();
    EXPECT_EQ(completed->outcome->getSoft(), 0);
    EXPECT_EQ(completed->outcome->getLoot().getItemCount(grelt::Id("goods_ore_iron")), 3);
    EXPECT_EQ(completed->outcome->getXp(), 3 + 100);
}

// Runs three missions in one game. A score of 12.9 is reported as 12 and true as 1, while
// ss_flamy_battle_1 has no leaderboard, so its 40 leaves no line.
TEST_F(BattleTest, TheHuntScoreIsCutToAnIntegerAndReportedOnlyForTheListedHunts) {
    struct Case {
        const char* mission;
        const char* score;
        const char* line;
    };
    const Case cases[] = {
        {"ss_flamy_freehunt", "12.9", "leaderboard LEADERBOARD_FLAMY 12"},
        {"ss_flamy_freehunt", "true", "leaderboard LEADERBOARD_FLAMY 1"},
        {"ss_flamy_battle_1", "40", nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.mission) + " " + c.score);
        logText.str("");
        // Without this playToTheEnd would find the previous case's outcome and return before the
        // new mission had played a frame.
        completed.reset();
        script(std::string("g_calls.clear(); g_answers.rewards = { freehunt_score = ") + c.score + " };");
        ASSERT_NE(play(c.mission), nullptr);
        playToTheEnd();
        if (c.line != nullptr) {
            EXPECT_EQ(countLogged(c.line), 1) << logText.str();
        } else {
            EXPECT_FALSE(logged("leaderboard")) << logText.str();
        }
    }
}

TEST_F(BattleTest, AnIntroTypeThatDiffersInLetterCaseStartsTheMissionAtOnce) {
    script("g_answers.intro = \"Test_Intro\"; g_answers.completeAfter = -1;");
    ASSERT_NE(play("ss_flamy_battle_1"), nullptr);
    // Checked before a frame is played, so the intro must have been passed over during the start
    // itself.
    EXPECT_EQ(level()->getCinematic(), nullptr);
    EXPECT_EQ(mode()->getState(), GameMode::State::RUNNING);
    // Position 0 makes this a prefix check, which leaves open whether frames follow. The intro
    // callbacks are still made although no cinematic ran.
    EXPECT_EQ(calls().find(std::string(kSetUpCalls) + " getIntro onStarted onIntroCompleted"), 0u) << calls();
}

TEST_F(BattleTest, KillsPayOnlyWhenThePlayerMadeThemAndOnlyWhileTheMissionRuns) {
    pastTheFirstMission();
    script("g_answers.completeAfter = -1;");
    ASSERT_NE(play("ss_flamy_battle_1"), nullptr);
    frames(3);
    auto& data = world().getProcessor<DataComponentProcessor>();
    const grelt::Entity byPlayer = named("raider_1");
    const grelt::Entity byOther = named("raider_2");
    ASSERT_TRUE(world().alive(byPlayer));
    ASSERT_TRUE(world().alive(byOther));
    for (const grelt::Entity npc : {byPlayer, byOther}) {
        // Both raiders carry the same rewards, so paying for the wrong kill as well would show as
        // 50 and 10 instead of 25 and 5.
        data.setInt(npc, grelt::Id("reward_soft_curr"), 25);
        data.setInt(npc, grelt::Id("experience"), 5);
    }
    // Drops the set-up calls, so the log starts with the first kill and positions can be checked
    // from 0.
    script("g_calls.clear();");
    const grelt::Entity player = level()->getPlayer();
    health().applyDamage(byPlayer, player, 1e6f);
    // Hits on a dying ship find no health: it is reported and goes once.
    health().applyDamage(byPlayer, player, 1e6f);
    // An empty entity as the source stands for a kill the player did not make.
    health().applyDamage(byOther, grelt::Entity(), 1e6f);
    // The raiders fall and burn before they are gone.
    frames(90);
    EXPECT_FALSE(world().alive(byPlayer));
    EXPECT_FALSE(world().alive(byOther));
    // Both start dying at once; each is told gone when its fall ends, the
    // player's kill first as the player's.
    std::string told = calls();
    // Removes " frame", six characters with its leading space, wherever it occurs. What remains is
    // the plain order of the kill callbacks, whatever number of frames lay between them.
    for (std::size_t at = told.find(" frame"); at != std::string::npos; at = told.find(" frame")) told.erase(at, 6);
    EXPECT_EQ(told.find("onNpcStartDying onNpcStartDying "), 0u) << calls();
    // A kill by the player is told twice in a row, first by the specific callback and then by the
    // general one. The general name is also the beginning of the specific one, so the search uses
    // the whole pair.
    const std::size_t byPlayerTold = told.find("onNpcWillBeDestroyedByPlayer onNpcWillBeDestroyed");
    EXPECT_NE(byPlayerTold, std::string::npos) << calls();
    EXPECT_EQ(told.find("onNpcWillBeDestroyedByPlayer", byPlayerTold + 1), std::string::npos) << calls();
    // Which raider goes first is left open, so the text itself cannot be compared. Its length is
    // the same in either order, and an equal length rules out additional callbacks.
    EXPECT_EQ(told.size(), std::string("onNpcStartDying onNpcStartDying onNpcWillBeDestroyed "
                                       "onNpcWillBeDestroyedByPlayer onNpcWillBeDestroyed")
                               .size())
        << calls();
    // Read from the mode while the mission still runs. The 100 is the mission's own experience, on
    // top of the 5 for the one paid kill.
    const MissionResult result = mode()->getResult();
    EXPECT_EQ(result.soft, 25);
    EXPECT_EQ(result.xp, 5 + 100);
}

TEST_F(BattleTest, DeathsDuringTheIntroDestroyTheShipWithoutTellingTheScript) {
    // Makers are looked up when a mission starts, so adding one after the fixture's set-up but
    // before play() is enough.
    cinematics.intros["endless_intro"] = [](const Sqrat::Object&, LevelScene*) { return std::make_unique<Endless>(); };
    script("g_answers.intro = \"endless_intro\";");
    ASSERT_NE(play("ss_flamy_battle_1"), nullptr);
    // Everything below depends on the intro still running, so the state is checked here and again
    // after the frames.
    ASSERT_EQ(mode()->getState(), GameMode::State::INTRO);
    const grelt::Entity npc = named("raider_1");
    script("g_calls.clear();");
    health().applyDamage(npc, level()->getPlayer(), 1e6f);
    // Never in the middle of the damage's delivery; it falls for at most
    // 1.5 s before it is gone.
    EXPECT_TRUE(world().alive(npc));
    frames(40);
    ASSERT_NE(mode(), nullptr);
    ASSERT_EQ(mode()->getState(), GameMode::State::INTRO);
    EXPECT_FALSE(world().alive(npc));
    // The common beginning "onNpc" covers the start of dying and both reports of destruction with
    // one search.
    EXPECT_EQ(calls().find("onNpc"), std::string::npos) << calls();
    // The player made this kill, so it would pay in a running mission; during the intro it adds
    // nothing.
    EXPECT_EQ(mode()->getResult().soft, 0);
}

// While the intro has the player's controls nobody fires and the ship
// takes no damage; once it is over the fight starts, and the ship takes
// damage again once the first battle has been won (before that it cannot
// be lost in any battle).
TEST_F(BattleTest, DuringTheIntroNobodyFiresAndThePlayerTakesNoDamage) {
    cinematics.intros["endless_intro"] = [](const Sqrat::Object&, LevelScene*) { return std::make_unique<Endless>(); };
    struct Case {
        const char* what;
        const char* intro;
        bool firstWon;
        bool fires;
        bool damaged;
    };
    // The two flags differ in the last case: the raider may fire as soon as the intro is over, but
    // the ship stays unharmed until the first battle has been won.
    const Case cases[] = {
        {"during the intro", "endless_intro", true, false, false},
        {"after it, once the first battle is won", "test_intro", true, true, true},
        {"after it, before the first win", "test_intro", false, true, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // The progress state outlives a mission, so a win noted for an earlier case would
        // otherwise leak into the one that expects none.
        state().m_completeMissions.clear();
        if (c.firstWon) pastTheFirstMission();
        script(std::string("g_answers.intro = \"") + c.intro + "\"; g_answers.completeAfter = -1;");
        ASSERT_NE(play("ss_flamy_battle_1"), nullptr);
        // Three frames are enough for the two updates of test_intro, so the short intro is over
        // while the endless one is still running.
        frames(3);
        ASSERT_EQ(mode()->getState() == GameMode::State::INTRO, std::string(c.intro) == "endless_intro");
        const grelt::Entity player = level()->getPlayer();
        const grelt::Entity raider = named("raider_1");
        ASSERT_TRUE(world().alive(raider));
        int shots = 0;
        // Counts shots by this raider alone, as others may be firing too. It is declared after the
        // counter it writes to, so it is destroyed first.
        const EventBus::Subscription listening =
            subscribe<events::WeaponShot>([&](const events::WeaponShot& shot) { shots += shot.shooter == raider ? 1 : 0; });
        auto& weapons = world().getProcessor<WeaponComponentProcessor>();
        ASSERT_GT(weapons.getWeaponsCount(raider), 0);
        // A second of trying: a gun that has just fired waits for its reload.
        for (int i = 0; i < 60; ++i) {
            weapons.fireAtTarget(raider, player);
            frames(1);
        }
        // Compares whether there was a shot at all, since the number depends on the gun's reload
        // time.
        EXPECT_EQ(shots > 0, c.fires);
        health().applyDamage(player, raider, 10.0f);
        EXPECT_EQ(health().getHealthPercent(player) < 1.0f, c.damaged);
    }
}

TEST_F(BattleTest, EachContainerPickedUpWhileRunningAppendsItsIndex) {
    script("g_answers.completeAfter = -1;");
    ASSERT_NE(play("ss_flamy_battle_1"), nullptr);
    frames(3);
    ASSERT_EQ(mode()->getState(), GameMode::State::RUNNING);
    auto& data = world().getProcessor<DataComponentProcessor>();
    const grelt::Entity container = world().spawn();
    data.setInt(container, grelt::Id("serializationIdx"), 2);
    // The same container is announced twice on purpose: the mode appends the stored index per
    // event and does not filter duplicates, hence {2, 2}.
    publish(events::PlayerGetsExplorationContainer{glm::vec3(0.0f), container});
    publish(events::PlayerGetsExplorationContainer{glm::vec3(0.0f), container});
    EXPECT_EQ(mode()->getCollectedContainers(), (std::vector<std::int32_t>{2, 2}));
}

TEST_F(BattleTest, WithoutTriggersTheMissionEndsAtOnceAsLost) {
    struct Case {
        const char* triggers;
    };
    // Three ways to end up without a trigger object: no function, a function that returns nothing
    // useful, and one that raises an error. The mode must treat them alike.
    for (const Case c : {Case{"null"}, Case{"function() { return null; }"}, Case{"function() { throw \"broken\"; }"}}) {
        SCOPED_TRACE(c.triggers);
        completed.reset();
        script(std::string("g_missions.ss_flamy[0].triggers = ") + c.triggers + ";");
        ASSERT_NE(play("ss_flamy_battle_1"), nullptr);
        // The small limit is part of the test: ten frames have to cover the whole mission up to
        // the handover.
        playToTheEnd(10);
        EXPECT_FALSE(completed->outcome->isWon());
        EXPECT_EQ(completed->outcome->getSoft(), 0);
    }
}

// A callback that raises an error, or runs past the script's time budget,
// is told once and not called again: the mission goes on without it, and
// its end still comes from the script.
TEST_F(BattleTest, AFailingCallbackIsToldOnceAndNotCalledAgain) {
    // Lets the endless loop in the second case be cut off after a tenth of a second, so it fails
    // like a raised error instead of hanging the test.
    grelt::svc().scriptManager().setTimeBudget(std::chrono::milliseconds(100));
    for (const char* body : {"throw \"broken\";", "while (true) {}"}) {
        SCOPED_TRACE(body);
        logText.str("");
        completed.reset();
        // The update logs itself before it fails, so the log counts the attempts. The object
        // counts its completion tests and ends the mission on the sixth, which gives the mode
        // further frames in which it could wrongly call the update again.
        script(std::string("g_calls.clear();"
                           "g_missions.ss_flamy[0].triggers = function() { return {"
                           "  asked = 0,"
                           "  function allowPlayerRespawn() { return false; }"
                           "  function getIntro() { return { type = \"test_intro\" }; }"
                           "  function onUpdate(dt) { g_calls.append(\"onUpdate\"); ") +
               body +
               " }"
               "  function isCompleted() { asked++; return asked >= 6; }"
               "  function wonMission() { return true; }"
               "  function getRewards() { return { soft = 3 }; } }; };");
        ASSERT_NE(play("ss_flamy_battle_1"), nullptr);
        playToTheEnd();
        // The completion test of this object does not log, so the update is not folded into
        // "frame" and a single word means a single call.
        EXPECT_EQ(calls(), "onUpdate");
        EXPECT_EQ(countLogged("mission ss_flamy_battle_1: \"onUpdate\" failed; it is not called again"), 1)
            << logText.str();
        EXPECT_TRUE(completed->outcome->isWon());
        EXPECT_EQ(completed->outcome->getSoft(), 3);
    }
}

// Without a working "isCompleted" nothing could end the mission: it ends as
// failed, in one line, without asking the script whether it was won.
TEST_F(BattleTest, WithoutAWorkingCompletionTestTheMissionEndsAsFailed) {
    struct Case {
        const char* isCompleted;
        const char* line;
    };
    const Case cases[] = {
        {"function isCompleted() { throw \"broken\"; }",
         "mission ss_flamy_battle_1: \"isCompleted\" failed; read as false and not asked again"},
        {"", "mission ss_flamy_battle_1: the trigger object has no \"isCompleted\"; read as false"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.line);
        logText.str("");
        completed.reset();
        // wonMission would answer true and leave a trace, and getRewards would pay 3. A lost
        // outcome, no soft currency and no logged call together show that the script was not
        // consulted at the end.
        script(std::string("g_calls.clear();"
                           "g_missions.ss_flamy[0].triggers = function() { return {"
                           "  function allowPlayerRespawn() { return false; }"
                           "  function getIntro() { return { type = \"test_intro\" }; }") +
               c.isCompleted +
               "  function wonMission() { g_calls.append(\"wonMission\"); return true; }"
               "  function getRewards() { return { soft = 3 }; } }; };");
        ASSERT_NE(play("ss_flamy_battle_1"), nullptr);
        playToTheEnd(100);
        EXPECT_FALSE(completed->outcome->isWon());
        EXPECT_EQ(completed->outcome->getSoft(), 0);
        EXPECT_EQ(calls(), "");
        EXPECT_EQ(countLogged(c.line), 1) << logText.str();
        // This line comes in addition to the one naming the cause, and it too must appear just
        // once although the completion test is due every frame.
        EXPECT_EQ(countLogged("mission ss_flamy_battle_1: without a working \"isCompleted\" the mission cannot end; it "
                              "ends as failed"),
                  1)
            << logText.str();
    }
}

// A won mission's rewards are checked: a value below 0, past its range or
// of another kind is refused in one line naming the mission; the rest of the
// table is given.
TEST_F(BattleTest, RewardsOutOfRangeOrOfAnotherKindAreRefusedInOneLine) {
    struct Case {
        const char* rewards;
        std::int32_t soft;
        std::int32_t xp;
        std::int32_t loot;
        const char* line;
    };
    // Covers conversion, both bounds, wrong types and the cap on loot. In { soft = -5, xp = 4 }
    // the bad value becomes 0 and the 4 is still paid. The value 5000000000 does not fit in 32
    // bits and is reported unchanged, so the range is checked before the number is narrowed.
    const Case cases[] = {
        {"{ soft = 12.9, xp = true, loot = [\"goods_ore_iron\"] }", 12, 1, 1, nullptr},
        {"{ soft = -5, xp = 4 }", 0, 4, 0, "the reward \"soft\" -5 is below 0; refused"},
        {"{ xp = -100000 }", 0, 0, 0, "the reward \"xp\" -100000 is below 0; refused"},
        {"{ xp = 2147483647, soft = 7 }", 7, 0, 0, "the reward \"xp\" 2147483647 is above 1000000; refused"},
        {"{ soft = 5000000000 }", 0, 0, 0, "the reward \"soft\" 5000000000 is above 1000000; refused"},
        {"{ soft = 1e30 }", 0, 0, 0, "the reward \"soft\" 1e+30 is above 1000000; refused"},
        {"{ soft = \"lots\" }", 0, 0, 0, "the reward \"soft\" is no number (lots); refused"},
        {"{ loot = \"goods_ore_iron\" }", 0, 0, 0,
         "the reward \"loot\" is no list of item names (goods_ore_iron); refused"},
        {"5", 0, 0, 0, "\"getRewards\" gave no table (5); no rewards"},
        {"{ loot = array(100000, \"goods_ore_iron\") }", 0, 0,
         static_cast<std::int32_t>(MissionTriggers::kMaxLootItems),
         "the reward \"loot\" names 100000 items; the first 100 are given"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.rewards);
        logText.str("");
        completed.reset();
        script(std::string("g_answers.rewards = ") + c.rewards + ";");
        ASSERT_NE(play("ss_flamy_battle_1"), nullptr);
        playToTheEnd();
        EXPECT_TRUE(completed->outcome->isWon());
        EXPECT_EQ(completed->outcome->getSoft(), c.soft);
        EXPECT_EQ(completed->outcome->getXp(), c.xp + 100) << "the mission's own experience comes with it";
        EXPECT_EQ(completed->outcome->getLoot().getItemCount(grelt::Id("goods_ore_iron")), c.loot);
        // Counts the mission's lines by their shared beginning, so a good table must log nothing
        // and a bad one exactly one line, whatever the wording.
        EXPECT_EQ(countLogged("mission ss_flamy_battle_1: "), c.line != nullptr ? 1 : 0) << logText.str();
        if (c.line != nullptr) {
            EXPECT_TRUE(logged(std::string("mission ss_flamy_battle_1: ") + c.line)) << logText.str();
        }
    }
}

// A battle world without an enemy is reported when the mission starts, and
// a script calling such a battle won (it counts what is left: nothing) wins
// nothing.
TEST_F(BattleTest, ABattleWithoutAnEnemyIsReportedAndItsWinCountsAsLost) {
    // Swaps the world of this one mission for one without enemies. The logging triggers stay in
    // place and still call the battle won after three frames, which is the claim the mode has to
    // overrule.
    script("foreach (m in g_missions.ss_flamy) if (m.id == \"ss_flamy_battle_1\") m.scene_visual = function() {"
           "  local visual = SceneVisual(\"ss_flamy_battle_1\");"
           "  visual.grelt_world = \"tests/game/level/fixtures/quiet.world\";"
           "  return visual; }");
    ASSERT_NE(play("ss_flamy_battle_1"), nullptr);
    playToTheEnd();
    EXPECT_EQ(countLogged("mission ss_flamy_battle_1: its world places no enemy"), 1) << logText.str();
    EXPECT_EQ(countLogged("mission ss_flamy_battle_1: is won without an enemy ever in the battle; it counts as lost"), 1)
        << logText.str();
    EXPECT_FALSE(completed->outcome->isWon());
    EXPECT_EQ(completed->outcome->getSoft(), 0);
    // The win is turned into a loss before the rewards are read, so the script is not asked for
    // them.
    EXPECT_EQ(calls().find("getRewards"), std::string::npos) << calls();
}

// The relay's bosses call for support: each call brings a fighter out of a
// portal beside the guarded place, one side and then the other, and they go
// for the player, opening fire once near.
TEST_F(BattleTest, TheFightersABossCallsInHuntThePlayerAndOpenFire) {
    // A fixed seed makes the random choices of the fight repeat from run to run.
    grelt::utils::srand(7);
    pastTheFirstMission();
    // Uses the game's own boss triggers in place of the logging ones, so this test reads the
    // script's g_battle table and not g_calls.
    script("g_missions.ss_flamy[0].triggers = function() {"
           "    return RelayBossTriggers(\"OBJ_BIG_PLANET_RELAY\", { soft = 1 }, grelt.vec3(0, 0, 0)); };");
    ASSERT_NE(play("ss_flamy_battle_1"), nullptr);
    frames(3);
    ASSERT_EQ(mode()->getState(), GameMode::State::RUNNING);
    const grelt::Entity player = level()->getPlayer();
    // The level's own raiders stay out of it.
    health().setGodMode(player, true);
    auto& ai = world().getProcessor<AIComponentProcessor>();
    for (const grelt::Entity raider : world().tags<grelt::TagComponentProcessor>().getEntitiesWithTag(NPC_ENEMY_TAG)) {
        // Switches off the raiders' AI, leaving the called fighters as the ones to act.
        ai.setActive(raider, false);
    }
    // Two calls: the fighters come 100 units ahead of the player, 25 to one
    // side and then to the other.
    const glm::vec3 at = world().sceneGraph<grelt::SceneGraphComponentProcessor>().getWorldPosition(player);
    std::ostringstream guarded;
    // Places the guarded point 130 units from the player along z and 8 below. With the fighters
    // appearing 100 units ahead, they come out 30 units on the player's side of it.
    guarded << "g_battle.guarded = grelt.vec3(" << at.x << ", " << at.y - 8.0f << ", " << at.z - 130.0f << ");";
    script(guarded.str());
    // Fetches the list from g_battle again on each call, so it sees what the script has added
    // since.
    const auto supportSize = [] {
        Sqrat::Array support(Sqrat::Table(Sqrat::RootTable(grelt::svc().scriptManager().getVM()).GetSlot("g_battle"))
                                 .GetSlot("support"));
        return support.GetSize();
    };
    script("zorva.sendString(\"script_boss2_request_support\");");
    // No frame is played between the request and this check, so the script must handle the string
    // and add the fighter right away.
    EXPECT_EQ(supportSize(), 1);
    script("zorva.sendString(\"script_boss2_request_support\");");
    Sqrat::Array support(Sqrat::Table(Sqrat::RootTable(grelt::svc().scriptManager().getVM()).GetSlot("g_battle"))
                             .GetSlot("support"));
    // Has to be fatal: the two elements are dereferenced next, which needs both to exist.
    ASSERT_EQ(support.GetSize(), 2);
    const std::vector<grelt::Entity> fighters{*support.GetElement<grelt::Entity>(0),
                                              *support.GetElement<grelt::Entity>(1)};

    int shots = 0;
    const EventBus::Subscription listening = subscribe<events::WeaponShot>([&](const events::WeaponShot& shot) {
        // The count is 1 when the shooter is one of the two fighters and 0 otherwise, so shots by
        // others do not help the test pass.
        shots += static_cast<int>(std::count(fighters.begin(), fighters.end(), shot.shooter));
    });
    // Out of the portal within 4 s, then 16 s to close in and shoot.
    frames(400);
    EXPECT_GT(shots, 0);
    auto& data = world().getProcessor<DataComponentProcessor>();
    for (std::size_t i = 0; i < fighters.size(); ++i) {
        SCOPED_TRACE(i);
        const grelt::Entity fighter = fighters[i];
        ASSERT_TRUE(world().alive(fighter));
        const AIAgentState* state = ai.getAgentState(fighter);
        // Guards the read of the target below, since a fighter without an agent state yields null.
        ASSERT_NE(state, nullptr);
        EXPECT_EQ(state->target, player);
        EXPECT_FALSE(data.getBool(fighter, grelt::Id("ai_escaping"), false));
    }
}

} // namespace
} // namespace zorva::test

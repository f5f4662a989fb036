#include "game/level/LevelScene.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <functional>
#include <new>
#include <vector>

#include <json/reader.h>

#include "engine/controller/EngineController.h"
#include "engine/script/ScriptManager.h"
#include "engine/scene/SceneGraphComponentProcessor.h"
#include "engine/scene/Sprite2DComponentProcessor.h"
#include "engine/scene/StaticMeshComponentProcessor.h"
#include "engine/world/TagComponentProcessor.h"
#include "engine/world/World.h"
#include "sqmemory.h"
#include "game/database/PlayerShipDescription.h"
#include "game/gameplay/AIComponentProcessor.h"
#include "game/gameplay/GoodsComponentProcessor.h"
#include "game/gameplay/HealthComponentProcessor.h"
#include "game/gameplay/MissileLauncherComponentProcessor.h"
#include "game/gameplay/ShipMovementComponentProcessor.h"
#include "game/gameplay/WeaponComponentProcessor.h"
#include "game/state/MissionOutcome.h"
#include "game/state/PlayerInventory.h"
#include "game/state/PlayerLevel.h"
#include "game/state/SaveGameCodec.h"
#include "game/state/SavedGame.h"
#include "game/ui/level/LevelUi.h"
#include "game/app/Events.h"
#include "game/app/GameServices.h"
#include "game/gameplay/ExplosionBuilder.h"
#include "game/gameplay/ExplosionManager.h"
#include "game/gameplay/ILevelVisualEnvironment.h"
#include "game/gameplay/VisualComponentProcessor.h"
#include "game/visuals/LevelVisualEnvironment.h"
#include "game/visuals/PlayerShipCamera.h"
#include "sqrat.h"
#include "game/visuals/SpaceParticles.h"
#include "tests/game/level/LevelFixture.h"

namespace zorva::test {
namespace {

std::vector<std::string> manifest(const char* path) {
    std::vector<std::string> paths;
    loadPackageManifest(path, paths);
    return paths;
}

void append(std::vector<std::string>& to, const std::vector<std::string>& more) {
    to.insert(to.end(), more.begin(), more.end());
}

// A mode that plays for a while and then finishes, leaving a world timer
// behind that would count into it.
class FinishingMode final : public GameMode {
public:
    FinishingMode(std::shared_ptr<const MissionDescription> mission, MissionHost* host, grelt::Entity player,
                  int* deleted, int* lateTimerRuns)
        : GameMode(std::move(mission), host, player), m_deleted(deleted), m_lateTimerRuns(lateTimerRuns) {
        setState(State::INTRO);
    }
    ~FinishingMode() override { ++*m_deleted; }

    MissionResult getResult() const override {
        MissionResult result;
        result.won = true;
        result.soft = 250;
        result.xp = 40;
        result.loot.addItem(grelt::Id("goods_ore_iron"), 3);
        return result;
    }
    void onUpdate(const PlayerShipControlsState&) override {
        ++updates;
        if (updates == 1) setState(State::RUNNING);
        if (updates == 3) setState(State::OUTRO);
        if (updates == 4) {
            // Due in the update that deletes the mode: the world's timers
            // tick after its listeners, the level scene among them.
            grelt::svc().world()->timeManager().addTimer(
                [fired = m_timerFired, guarded = whileAlive([this] { ++*m_lateTimerRuns; })] {
                    ++*fired;
                    guarded();
                },
                0.075f);
        }
        if (updates == 5) setState(State::FINISHED);
    }

    int updates = 0;

private:
    int* m_deleted;
    int* m_lateTimerRuns;

public:
    // How often the timer left behind went off (it outlives the mode).
    std::shared_ptr<int> m_timerFired = std::make_shared<int>(0);
};

using LevelSceneTest = LevelTest;

TEST_F(LevelSceneTest, PackagesComeInOrderAndTheHighQualityOnesOnlyAwayFromTheLowEndDevices) {
    startLevelGame();
    for (const bool lowEnd : {false, true}) {
        SCOPED_TRACE(lowEnd ? "low end" : "high quality");
        grelt::platform::setDeviceModel(lowEnd ? std::optional<std::string>("iPhone6,1") : std::nullopt);
        LevelScene* scene = play("ss_flamy_battle_1");
        ASSERT_NE(scene, nullptr);
        ASSERT_TRUE(scene->getFailure().empty()) << scene->getFailure();
        std::vector<std::string> expected = manifest(LevelScene::kLevelCommonPackage);
        append(expected, manifest(LevelScene::kBattlePackage));
        if (!lowEnd) append(expected, manifest(LevelScene::kBattleHqPackage));
        append(expected, scene->getMission()->listResources());
        expected.push_back("data/entities/ships/endurance.entity");
        expected.push_back("data/worlds/missions/ss_flamy_battle_1.world");
        EXPECT_EQ(scene->getResourceList(), expected);
        game->gotoScene(MAIN_MENU, nullptr);
        settle(200);
    }
    grelt::platform::setDeviceModel(std::nullopt);
    LevelScene* mining = play("ss_flamy_mining");
    ASSERT_NE(mining, nullptr);
    std::vector<std::string> expected = manifest(LevelScene::kLevelCommonPackage);
    append(expected, manifest(LevelScene::kMiningPackage));
    append(expected, manifest(LevelScene::kMiningHqPackage));
    append(expected, mining->getMission()->listResources());
    expected.push_back("data/entities/ships/endurance.entity");
    expected.push_back("data/worlds/missions/ss_flamy_mining.world");
    EXPECT_EQ(mining->getResourceList(), expected);
}

// Memory running out in a level ends it: one line, back to the main menu,
// and the saved game stays as it was, whatever the state in memory became
// (here the player got money that no save may keep). Whether a script run
// stopped (a host function the script calls fails to allocate) or a frame
// (a world timer does). What the scripts' machine grew of itself in the
// level (here a deep recursion's stack) is given back before the menu loads.
TEST_F(LevelSceneTest, RunningOutOfMemoryInALevelEndsItWithTheSaveIntact) {
    struct Case {
        const char* name;
        std::function<void()> allocateTooMuch;
        const char* line;
    };
    const Case cases[] = {
        {"in a script",
         [] {
             HSQUIRRELVM vm = grelt::svc().scriptManager().getVM();
             Sqrat::RootTable(vm).Func("allocateTooMuch", [] { throw std::bad_alloc(); });
             ASSERT_TRUE(grelt::svc().scriptManager().doString("function GlobalUpdate(dt) { allocateTooMuch(); }"));
         },
         "the scripts ran out of memory; the level ends, back to the main menu, with nothing saved but a mission it had decided"},
        {"in the frame",
         [] { grelt::svc().world()->timeManager().addTimer([] { throw std::bad_alloc(); }, 0.0f); },
         "the game ran out of memory; the level ends, back to the main menu, with nothing saved but a mission it had decided"},
    };
    startLevelGame();
    game->saveGame();
    std::vector<std::uint8_t> saved;
    ASSERT_EQ(grelt::platform::loadBytes(kSaveGameKey, saved).state, grelt::platform::RecordState::Stored);
    ASSERT_FALSE(saved.empty());
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        LevelScene* scene = play("ss_flamy_battle_1");
        ASSERT_NE(scene, nullptr);
        ASSERT_TRUE(scene->getFailure().empty()) << scene->getFailure();
        state().addCurrency(MakeCurrency(5000, CurrencyKind::SOFT));
        HSQUIRRELVM vm = grelt::svc().scriptManager().getVM();
        ASSERT_TRUE(grelt::svc().scriptManager().doString(
            "function down(n) { return down(n + 1) + 1; } try { down(0); } catch (e) {}"));
        said.clear();
        c.allocateTooMuch();
        frames(2);
        settle(400);
        // Told once the menu is up and the game back on its feet.
        frames(20);
        ASSERT_NE(game->getScene(), nullptr);
        EXPECT_EQ(game->getScene()->getId(), MAIN_MENU);
        EXPECT_EQ(std::count(said.begin(), said.end(), c.line), 1);
        EXPECT_LT(sq_trimmemory(vm), SQUnsignedInteger(1) << 20) << "the machine's spare memory was given back";
        std::vector<std::uint8_t> after;
        ASSERT_EQ(grelt::platform::loadBytes(kSaveGameKey, after).state, grelt::platform::RecordState::Stored);
        EXPECT_EQ(after, saved);
        // The game plays on.
        frames(3);
        EXPECT_TRUE(game->isSceneActive());
        ASSERT_TRUE(grelt::svc().scriptManager().doString("function GlobalUpdate(dt) {}"));
    }
}

TEST_F(LevelSceneTest, TheLevelIsBuiltAroundThePlayerWithTheAiDriverAndTheFollowCamera) {
    startLevelGame();
    LevelScene* scene = play("ss_flamy_battle_1");
    ASSERT_NE(scene, nullptr);
    grelt::World& world = *grelt::svc().world();
    const grelt::Entity player = scene->getPlayer();
    ASSERT_TRUE(world.alive(player));
    auto& graph = world.sceneGraph<grelt::SceneGraphComponentProcessor>();
    EXPECT_EQ(graph.getByName(ENTITY_NAME_PLAYER), player);
    EXPECT_EQ(graph.getWorldPosition(player), glm::vec3(0, 0, 40));
    auto& tags = world.tags<grelt::TagComponentProcessor>();
    EXPECT_TRUE(tags.hasTag(player, NPC_TEAM_PLAYER));
    EXPECT_TRUE(tags.hasTag(player, grelt::Id("PLAYER_TAG")));
    const PlayerShipDescription& ship = *game->getDatabase()->getPlayerShip(grelt::Id("endurance"));
    EXPECT_FLOAT_EQ(world.getProcessor<ShipMovementComponentProcessor>().getThrust(player), ship.m_defaultThrust);
    EXPECT_FLOAT_EQ(world.getProcessor<HealthComponentProcessor>().getMaxHealth(player), ship.getShields(1, 0));
    EXPECT_EQ(world.getProcessor<GoodsComponentProcessor>().getCargoCapacity(player),
              static_cast<std::int32_t>(ship.getCargo(1, 0)));
    EXPECT_EQ(world.getProcessor<WeaponComponentProcessor>().getWeaponsCount(player), 1) << "the new game's gun";
    EXPECT_FALSE(world.getProcessor<MissileLauncherComponentProcessor>().has(player));
    // The fighters of the mission's world fly: they are agents of the
    // driver, hunting the player's side at their data's top speed.
    auto& ai = world.getProcessor<AIComponentProcessor>();
    auto& movement = world.getProcessor<ShipMovementComponentProcessor>();
    int agents = 0;
    for (const grelt::Entity fighter : tags.getEntitiesWithTag(NPC_ENEMY_TAG)) {
        if (!ai.has(fighter)) continue;
        ++agents;
        EXPECT_EQ(ai.getAgentState(fighter)->targetsTag, NPC_TEAM_PLAYER);
        EXPECT_FLOAT_EQ(movement.getMaxSpeed(fighter), 18.0f);
    }
    EXPECT_EQ(agents, 2);
    EXPECT_NE(dynamic_cast<PlayerShipCamera*>(world.getCamera().get()), nullptr);
    EXPECT_EQ(world.getCamera(), scene->getPlayerCamera());
    EXPECT_NE(scene->getUi(), nullptr);
    EXPECT_EQ(scene->getGameMode(), nullptr) << "the fixture plays battles without their mode";
    EXPECT_TRUE(logged("scene level"));
    EXPECT_TRUE(logged("event MissionStarted ss_flamy_battle_1"));
}

TEST_F(LevelSceneTest, MiningShipsFlyOnMiningThrustWithoutWeaponsAndOneKnownSecondaryGivesMissiles) {
    // The ship as the level builds it, before any mode's intro holds it.
    modes = [](std::shared_ptr<const MissionDescription>, MissionHost*, grelt::Entity) {
        return std::unique_ptr<GameMode>();
    };
    startLevelGame();
    auto& items = state().m_playerInventory->getEquipment().getItems();
    const UniquePlayerItem launcher(900, grelt::Id("missile_launcher_swarm_1"), 2);
    items.push_back(launcher);
    LevelScene* battle = play("ss_flamy_battle_1");
    ASSERT_NE(battle, nullptr);
    grelt::World* world = grelt::svc().world();
    EXPECT_TRUE(world->getProcessor<MissileLauncherComponentProcessor>().has(battle->getPlayer()));

    items.push_back(UniquePlayerItem(901, grelt::Id("missile_launcher_swarm_1"), 1));
    battle = play("ss_flamy_battle_2");
    ASSERT_NE(battle, nullptr);
    world = grelt::svc().world();
    EXPECT_FALSE(world->getProcessor<MissileLauncherComponentProcessor>().has(battle->getPlayer()))
        << "two secondaries: no launcher";
    items.pop_back();
    items.back() = UniquePlayerItem(902, grelt::Id("no_such_weapon"), 1);
    battle = play("ss_flamy_battle_1");
    world = grelt::svc().world();
    EXPECT_FALSE(world->getProcessor<MissileLauncherComponentProcessor>().has(battle->getPlayer()))
        << "an unknown secondary: no launcher";

    items.back() = launcher;
    LevelScene* mining = play("ss_flamy_mining");
    ASSERT_NE(mining, nullptr);
    world = grelt::svc().world();
    const PlayerShipDescription& ship = *game->getDatabase()->getPlayerShip(grelt::Id("endurance"));
    EXPECT_FLOAT_EQ(world->getProcessor<ShipMovementComponentProcessor>().getThrust(mining->getPlayer()),
                    ship.m_miningThrust);
    EXPECT_EQ(world->getProcessor<WeaponComponentProcessor>().getWeaponsCount(mining->getPlayer()), 0)
        << "no gun on a mining trip";
    EXPECT_FALSE(world->getProcessor<MissileLauncherComponentProcessor>().has(mining->getPlayer()));
}

TEST_F(LevelSceneTest, TheStartIsReportedWithWhetherTheMissionIsReplayed) {
    startLevelGame();
    struct Case {
        const char* extra;
        const char* replaying;
    };
    for (const Case& c : {Case{"null", "0"}, Case{R"({"replaying": true})", "1"}, Case{R"({"replaying": false})", "0"},
                          Case{R"({"freehunt_duration": 120})", "0"}}) {
        SCOPED_TRACE(c.extra);
        logText.str("");
        Json::Value extra;
        Json::Reader().parse(c.extra, extra);
        ASSERT_NE(play("ss_flamy_battle_1", extra), nullptr);
        EXPECT_TRUE(logged(std::string("analytics mission_started id=ss_flamy_battle_1 kind=MAIN replaying=") +
                           c.replaying + " type=BATTLE"))
            << logText.str();
    }
}

TEST_F(LevelSceneTest, MissionTimeIsGameTimePlayedWithPausesLeftOut) {
    EXPECT_EQ(LevelScene::formatMissionTime(59.9f), "0:59");
    EXPECT_EQ(LevelScene::formatMissionTime(3600.0f), "60:0");
    EXPECT_EQ(LevelScene::formatMissionTime(65.0f), "1:5");
    startLevelGame();
    LevelScene* scene = play("ss_flamy_battle_1");
    ASSERT_NE(scene, nullptr);
    const float start = scene->getMissionSeconds();
    frames(20);
    EXPECT_NEAR(scene->getMissionSeconds() - start, 1.0f, 1e-3f);
    game->setPaused(true);
    frames(40);
    EXPECT_NEAR(scene->getMissionSeconds() - start, 1.0f, 1e-3f) << "the pause menu's time is not played";
    game->setPaused(false);
    frames(10);
    EXPECT_NEAR(scene->getMissionSeconds() - start, 1.5f, 1e-3f);
}

TEST_F(LevelSceneTest, AFinishedModeEndsTheLevelOnceAndItsLeftoversStayHarmless) {
    int deleted = 0;
    int lateTimerRuns = 0;
    FinishingMode* mode = nullptr;
    std::shared_ptr<int> timerFired;
    modes = [&](std::shared_ptr<const MissionDescription> mission, MissionHost* host, grelt::Entity player) {
        auto made = std::make_unique<FinishingMode>(std::move(mission), host, player, &deleted, &lateTimerRuns);
        mode = made.get();
        timerFired = made->m_timerFired;
        return made;
    };
    startLevelGame();
    LevelScene* scene = play("ss_flamy_battle_1");
    ASSERT_NE(scene, nullptr);
    ASSERT_NE(mode, nullptr);
    EXPECT_NE(mode->getState(), GameMode::State::CONSTRUCTED);
    while (deleted == 0 && mode->updates < 10) frame();
    ASSERT_EQ(deleted, 1) << "deleted in the frame it finished";
    EXPECT_EQ(*timerFired, 1) << "its timer went off after it, in the same update";
    EXPECT_EQ(lateTimerRuns, 0) << "and did nothing";
    EXPECT_EQ(scene->getGameMode(), nullptr);
    EXPECT_EQ(countLogged("event MissionComplete"), 1);
    EXPECT_TRUE(logged("event MissionComplete ss_flamy_battle_1 won=1 xp=40 soft=250"));
    EXPECT_TRUE(logged("analytics mission_completed id=ss_flamy_battle_1 kind=MAIN time=0:0 type=BATTLE won=1"));
    EXPECT_TRUE(grelt::svc().world()->isPaused());
    EXPECT_TRUE(game->isPaused());
    EXPECT_FALSE(scene->getUi()->isUiVisible());
    EXPECT_EQ(completed, nullptr) << "the change waits for a later update";
    EXPECT_EQ(game->getScene(), scene);
    frames(2);
    ASSERT_NE(completed, nullptr);
    ASSERT_NE(completed->outcome, nullptr);
    EXPECT_TRUE(completed->outcome->isWon());
    EXPECT_TRUE(completed->outcome->isApplied());
    EXPECT_EQ(completed->outcome->getXp(), 40);
    EXPECT_EQ(completed->outcome->getSoft(), 250);
    EXPECT_EQ(completed->outcome->getLoot().getItemCount(grelt::Id("goods_ore_iron")), 3);
    frames(5);
    EXPECT_EQ(lateTimerRuns, 0);
}

// A won mission is never lost: its outcome is applied and written in the
// frame its mode decides it (the outro's first), announced once, so that
// whatever way the level is left afterwards (the run ended in the outro or
// before the mission-complete scene came, the pause menu's quit in the
// outro, a scene change that drops the switch to the results, memory
// running out in the frame the level ends) finds it on disk, once. A level
// left while the mission is still played keeps nothing.
TEST_F(LevelSceneTest, ADecidedMissionIsKeptOnceWhateverWayTheLevelIsLeft) {
    enum class Leave { RunEnds, Quit, OutOfMemory };
    struct Way {
        const char* name;
        // Mode updates before the level is left: 3 is the outro's first
        // frame, 5 the frame the level ends in.
        int updates;
        Leave leave;
        bool kept;
    };
    const Way ways[] = {
        {"the run ends while the mission is played", 2, Leave::RunEnds, false},
        {"the run ends in the outro", 3, Leave::RunEnds, true},
        {"the pause menu's quit in the outro", 4, Leave::Quit, true},
        {"the run ends before the mission-complete scene", 5, Leave::RunEnds, true},
        {"a scene change after the end", 5, Leave::Quit, true},
        {"out of memory in the ending frame", 4, Leave::OutOfMemory, true},
    };
    int deleted = 0;
    int lateTimerRuns = 0;
    FinishingMode* mode = nullptr;
    modes = [&](std::shared_ptr<const MissionDescription> mission, MissionHost* host, grelt::Entity player) {
        auto made = std::make_unique<FinishingMode>(std::move(mission), host, player, &deleted, &lateTimerRuns);
        mode = made.get();
        return made;
    };
    startLevelGame();
    const grelt::Id battle("ss_flamy_battle_1");
    const grelt::Id iron("goods_ore_iron");
    for (const Way& way : ways) {
        SCOPED_TRACE(way.name);
        deleted = 0;
        mode = nullptr;
        LevelScene* scene = play("ss_flamy_battle_1");
        ASSERT_NE(scene, nullptr);
        ASSERT_NE(mode, nullptr);
        const std::int64_t soft = state().getCurrency(CurrencyKind::SOFT).amount;
        const std::int32_t xp = state().m_level->getExperience();
        const std::int32_t level = state().m_level->getLevel();
        const std::int32_t ore = state().m_playerInventory->m_otherItems.getItemCount(iron);
        const bool wonBefore = state().isMissionComplete(battle);
        const int ends = countLogged("event MissionComplete");
        completed.reset();
        game->saveGame();
        while (deleted == 0 && mode->updates < way.updates) frame();
        const bool ended = deleted != 0;
        const int kept = way.kept ? 1 : 0;
        // A level reached with the experience pays its reward on top.
        const auto paid = [&] {
            return 250 * kept +
                   (state().m_level->getLevel() != level ? MissionOutcome::levelUpReward(state()).amount : 0);
        };
        const auto recorded = [&] {
            std::vector<std::uint8_t> record;
            EXPECT_EQ(grelt::platform::loadBytes(kSaveGameKey, record).state, grelt::platform::RecordState::Stored);
            return decodeGameState(record);
        };
        if (way.updates >= 3) {
            // Decided: on disk before any way out is taken.
            const std::unique_ptr<GameState> saved = recorded();
            ASSERT_NE(saved, nullptr);
            EXPECT_TRUE(saved->isMissionComplete(battle));
            EXPECT_EQ(saved->getCurrency(CurrencyKind::SOFT).amount, soft + paid());
            EXPECT_EQ(countLogged("event MissionComplete"), ends + 1) << "announced as it was decided";
        }
        switch (way.leave) {
        case Leave::Quit:
            game->gotoScene(MAIN_MENU, nullptr);
            settle(200);
            break;
        case Leave::RunEnds:
            // What the shell's end of a run does.
            game->getScene()->onRunEnding();
            break;
        case Leave::OutOfMemory:
            // Due in the frame the mode finishes and the level ends.
            grelt::svc().world()->timeManager().addTimer([] { throw std::bad_alloc(); }, 0.0f);
            frame();
            ASSERT_EQ(deleted, 1) << "the level ended in that frame";
            // The next frame hears of it, before the results' switch runs.
            frame();
            settle(400);
            frames(20);
            EXPECT_EQ(std::count(said.begin(), said.end(),
                                 "the game ran out of memory; the level ends, back to the main menu, with nothing "
                                 "saved but a mission it had decided"),
                      1);
            ASSERT_NE(game->getScene(), nullptr);
            EXPECT_EQ(game->getScene()->getId(), MAIN_MENU) << "the results' switch was dropped";
            break;
        }
        EXPECT_EQ(state().isMissionComplete(battle), wonBefore || way.kept);
        EXPECT_EQ(state().getCurrency(CurrencyKind::SOFT).amount, soft + paid());
        EXPECT_EQ(state().m_level->getExperience(), xp + 40 * kept);
        EXPECT_EQ(state().m_playerInventory->m_otherItems.getItemCount(iron), ore + 3 * kept);
        const std::unique_ptr<GameState> saved = recorded();
        ASSERT_NE(saved, nullptr);
        EXPECT_EQ(saved->getCurrency(CurrencyKind::SOFT).amount, soft + paid()) << "saved with it";
        EXPECT_EQ(saved->isMissionComplete(battle), wonBefore || way.kept);
        EXPECT_EQ(saved->m_level->getExperience(), xp + 40 * kept);
        EXPECT_EQ(countLogged("event MissionComplete"), ends + kept) << "announced once";
        if (ended && way.leave == Leave::RunEnds) {
            // The level had ended: its change to the mission-complete scene
            // comes, and the outcome it hands over is the one kept.
            for (int i = 0; i < 3; ++i) frame();
            ASSERT_NE(completed, nullptr);
            ASSERT_NE(completed->outcome, nullptr);
            EXPECT_TRUE(completed->outcome->isApplied());
        }
        if (game->getScene() == nullptr || game->getScene()->getId() != MAIN_MENU) {
            game->gotoScene(MAIN_MENU, nullptr);
            settle(200);
        }
        EXPECT_EQ(state().getCurrency(CurrencyKind::SOFT).amount, soft + paid()) << "nothing kept twice";
        EXPECT_EQ(countLogged("event MissionComplete"), ends + kept);
    }
}

TEST_F(LevelSceneTest, TheEndOfALevelCoversTheScreenInBlack) {
    int deleted = 0;
    int lateTimerRuns = 0;
    modes = [&](std::shared_ptr<const MissionDescription> mission, MissionHost* host, grelt::Entity player) {
        return std::make_unique<FinishingMode>(std::move(mission), host, player, &deleted, &lateTimerRuns);
    };
    startLevelGame();
    LevelScene* scene = play("ss_flamy_battle_1");
    ASSERT_NE(scene, nullptr);
    grelt::World& world = *grelt::svc().world();
    std::int32_t before = 0;
    while (scene->getGameMode() != nullptr) {
        before = world.getEntitiesCount();
        frame();
    }
    EXPECT_EQ(world.getEntitiesCount(), before + 1) << "one entity more: the black sprite";
    EXPECT_FALSE(world.staticMesh<grelt::StaticMeshComponentProcessor>().isRenderEnabled());
}

// A cinematic that completes after a number of updates and says when it goes.
class CountedCinematic final : public MissionCinematic {
public:
    CountedCinematic(int updates, std::vector<std::string>& said, std::string name)
        : m_left(updates), m_said(said), m_name(std::move(name)) {}
    ~CountedCinematic() override { m_said.push_back(m_name + " gone"); }
    void update(float) override { --m_left; }
    bool isCompleted() const override { return m_left <= 0; }

private:
    int m_left;
    std::vector<std::string>& m_said;
    std::string m_name;
};

TEST_F(LevelSceneTest, CinematicsReplaceEachOtherButAScriptsWaitsForTheOneAModeWaitsFor) {
    startLevelGame();
    LevelScene* scene = play("ss_flamy_battle_1");
    ASSERT_NE(scene, nullptr);
    std::vector<std::string> said;
    scene->setCinematic(std::make_unique<CountedCinematic>(100, said, "intro"), [&] { said.push_back("intro done"); });
    EXPECT_FALSE(scene->getUi()->isUiVisible());
    EXPECT_FALSE(scene->getUi()->controlsEnabled);
    scene->setCinematic(std::make_unique<CountedCinematic>(2, said, "outro"), [&] { said.push_back("outro done"); });
    EXPECT_EQ(said, std::vector<std::string>{"intro gone"}) << "replaced at once; its callback never runs";
    frames(3);
    EXPECT_EQ(said, (std::vector<std::string>{"intro gone", "outro gone", "outro done"})) << "gone before its callback";
    EXPECT_TRUE(scene->getUi()->isUiVisible());
    EXPECT_TRUE(scene->getUi()->controlsEnabled);

    said.clear();
    scene->setCinematic(std::make_unique<CountedCinematic>(3, said, "intro"), [&] { said.push_back("intro done"); });
    scene->playScriptCinematic(std::make_unique<CountedCinematic>(2, said, "script"));
    frames(1);
    EXPECT_TRUE(said.empty()) << "the script's cinematic waits for the intro";
    frames(3);
    EXPECT_EQ(said, (std::vector<std::string>{"intro gone", "intro done"}));
    EXPECT_NE(scene->getCinematic(), nullptr) << "the script's cinematic runs now";
    frames(3);
    EXPECT_EQ(said.back(), "script gone");
    EXPECT_EQ(scene->getCinematic(), nullptr);
}

TEST_F(LevelSceneTest, AShipTheGameDataDoesNotKnowSendsThePlayerBackToTheMenu) {
    startLevelGame();
    state().m_playerShip = grelt::Id("no_such_ship");
    game->launchMission(game->getDatabase()->findMission(grelt::Id("ss_flamy_battle_1")), Json::Value());
    settle(400);
    frames(2);
    settle(400);
    EXPECT_EQ(game->getScene()->getId(), MAIN_MENU);
    EXPECT_TRUE(logged("scene main_menu"));
}

// A level that cannot be won is not played, and one line says why: a ship
// whose mesh did not load has no body to hit (the line names the missing
// file and the file that needed it); a world that places nothing would hand
// a script counting what is left a win on the first frame.
TEST_F(LevelSceneTest, ALevelThatCannotBeWonSendsThePlayerBackToTheMenuSayingWhy) {
    struct Case {
        const char* change;
        const char* line;
    };
    // In this order: the missing mesh is told before the world is read.
    const Case cases[] = {
        {"m.scene_visual = function() { local visual = SceneVisual(\"ss_flamy_battle_1\");"
         "  visual.grelt_world = \"tests/game/level/fixtures/empty.world\"; return visual; }",
         "zorva: mission ss_flamy_battle_1: tests/game/level/fixtures/empty.world places no entities; "
         "back to the main menu\n"},
        {"m.list_resources = function() { return [\"tests/game/level/fixtures/ghost_fighter.entity\"]; }",
         "zorva: mission ss_flamy_battle_1: tests/game/level/fixtures/ghost.mesh (needed by "
         "tests/game/level/fixtures/ghost_fighter.entity) is not loaded: its geometry "
         "\"tests/game/level/fixtures/ghost.grmesh\" is missing; back to the main menu\n"},
    };
    startLevelGame();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.change);
        ASSERT_TRUE(grelt::svc().scriptManager().doString(
            std::string("foreach (m in g_missions.ss_flamy) if (m.id == \"ss_flamy_battle_1\") ") + c.change, "change"));
        ::testing::internal::CaptureStderr();
        game->launchMission(game->getDatabase()->findMission(grelt::Id("ss_flamy_battle_1")), Json::Value());
        settle(400);
        frames(2);
        settle(400);
        const std::string printed = ::testing::internal::GetCapturedStderr();
        EXPECT_EQ(game->getScene()->getId(), MAIN_MENU);
        EXPECT_EQ(completed, nullptr) << "nothing is won";
        EXPECT_NE(printed.find(c.line), std::string::npos) << printed;
    }
}

// The level dresses itself from the mission's scene-visual table: the sky,
// the sun's flares and the dust of the sample data, the environment handed
// to the world's visual processor and advanced every frame. Effects still
// playing when the player leaves stay with the world, which goes with the
// level; explosions asked for afterwards show nothing.
TEST_F(LevelSceneTest, TheSceneVisualTableDressesTheLevelWhichIsLeftCleanlyWithEffectsPlaying) {
    startLevelGame();
    LevelScene* scene = play("ss_flamy_battle_1");
    ASSERT_NE(scene, nullptr);
    ASSERT_TRUE(scene->getFailure().empty()) << scene->getFailure();
    LevelVisualEnvironment* environment = scene->getVisualEnvironment();
    ASSERT_NE(environment, nullptr);
    grelt::World& world = *grelt::svc().world();
    EXPECT_EQ(world.getProcessor<VisualComponentProcessor>().getLevelEnvironment(), environment);
    EXPECT_NE(environment->getSunFlare(), nullptr);
    EXPECT_NE(environment->getLensFlare(), nullptr);
    ASSERT_EQ(environment->getSpaceParticles().size(), 1u);
    EXPECT_TRUE(environment->getSpaceParticles()[0]->hasSystem()) << "the level packages load the dust";
    const grelt::Entity sky = environment->getSkybox();
    ASSERT_TRUE(world.staticMesh<grelt::StaticMeshComponentProcessor>().has(sky));
    frames(3);
    EXPECT_EQ(world.sceneGraph<grelt::SceneGraphComponentProcessor>().getWorldPosition(sky),
              world.getCamera()->getPosition())
        << "the scene updates the environment";

    const std::size_t before = environment->getTransientEffects().size();
    events::BulletCollision hit;
    hit.target = scene->getPlayer();
    hit.position = glm::vec3(0.0f, 0.0f, 41.0f);
    publish(hit);
    ExplosionBuilder explosion;
    const grelt::Entity shown = ExplMgr(world).makeExplosion(explosion.setPosition({0.0f, 0.0f, 60.0f}).setWithGlow());
    EXPECT_TRUE(world.alive(shown));
    EXPECT_EQ(environment->getTransientEffects().size(), before + 3) << "the impact, the explosion and its glow";
    EXPECT_TRUE(logged("explosion at=0.00,0.00,60.00 effect=data/vfx/explosions/")) << logText.str();
    EXPECT_TRUE(logged("glow at=0.00,0.00,60.00"));

    game->gotoScene(MAIN_MENU, nullptr);
    settle(200);
    EXPECT_EQ(level(), nullptr);
    ASSERT_NE(grelt::svc().world(), nullptr);
    EXPECT_FALSE(ExplMgr(*grelt::svc().world()).makeExplosion(ExplosionBuilder()).isValid());
}

// Every cinematic plays in the level's world and goes with the level, before
// that world does: a level left in the middle of one gives back what the
// cinematic holds while its world is still there (the sanitizer build
// catches any touch of a world that is gone).
TEST_F(LevelSceneTest, ALevelLeftInTheMiddleOfACinematicLetsItGoBeforeItsWorld) {
    const BattleCinematics& standard = BattleCinematics::standard();
    std::vector<std::pair<std::string, const BattleCinematics::Maker*>> makers;
    for (const auto& [type, maker] : standard.intros) makers.emplace_back("intro " + type, &maker);
    for (const auto& [type, maker] : standard.outros) {
        // The null outro is over at once: nothing of it to leave.
        if (type != "null") makers.emplace_back("outro " + type, &maker);
    }
    makers.emplace_back("won outro", &standard.wonOutro);
    makers.emplace_back("fail outro", &standard.failOutro);
    startLevelGame();
    for (const auto& [name, maker] : makers) {
        SCOPED_TRACE(name);
        LevelScene* scene = play("ss_flamy_battle_1");
        ASSERT_NE(scene, nullptr);
        grelt::World* levelWorld = &scene->getWorld();
        EXPECT_EQ(levelWorld, grelt::svc().world());
        Sqrat::Table table(Sqrat::DefaultVM::Get());
        table.SetValue("len", 10.0f);
        table.SetValue("time", 10.0f);
        std::unique_ptr<MissionCinematic> cinematic = (*maker)(table, scene);
        ASSERT_NE(cinematic, nullptr);
        scene->setCinematic(std::move(cinematic), nullptr);
        frames(3);
        ASSERT_NE(scene->getCinematic(), nullptr) << "still playing when the level is left";
        game->gotoScene(MAIN_MENU, nullptr);
        settle(200);
        EXPECT_EQ(level(), nullptr);
    }
}

} // namespace
} // namespace zorva::test

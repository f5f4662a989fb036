/*
 * Checks the Daar boss on two levels. DaarTest spawns the whole boss in a gameplay harness and
 * pushes its health down to drive it through its stages and the chargings between them, following
 * the stage, the announced texts and the health. DaarLeafTest ticks single nodes of its behaviour
 * trees on a rig whose blackboard state the test writes by hand, so that bombs, volleys, the
 * charge and the drone spawners can be timed without flying the boss. Several of these tests turn
 * seconds into updates at 30 a second, and two repeat a run at other frame times to show that the
 * outcome stays the same.
 */
#include "game/ai/AIBoss_Daar.h"

#include <gtest/gtest.h>

#include <cmath>
#include <set>
#include <string>
#include <vector>

#include "engine/core/Random.h"
#include "engine/world/TagComponentProcessor.h"
#include "engine/world/World.h"
#include "game/ai/DroneLaunch.h"
#include "game/app/EntityControllerComponentProcessor.h"
#include "game/app/Events.h"
#include "game/app/GlobalIds.h"
#include "game/gameplay/AIComponentProcessor.h"
#include "game/gameplay/HealthComponentProcessor.h"
#include "game/gameplay/LaserWeapon.h"
#include "game/gameplay/MissileLauncherComponentProcessor.h"
#include "game/gameplay/WeaponComponentProcessor.h"
#include "tests/game/ai/DroneFixture.h"

namespace zorva {
namespace {

using grelt::Entity;
using Status = BrainTree::Node::Status;
using Texts = std::vector<std::string>;

// These two texts bracket a charging. The tests expect them in pairs, also when the charging is
// skipped.
constexpr const char* kEnters = events::string_event::DAAR_BOSS_ENTERS_CHARGING;
constexpr const char* kDone = events::string_event::DAAR_BOSS_DONE_CHARGING;
constexpr const char* kChargerDescription = R"({"components": [{"type": "scenegraph", "data": {"name": "%s"}}]})";

// The constructor does not spawn the boss: a test first adds the chargers it wants, then calls
// spawnBoss(). The leaf tests share this fixture and leave the boss out.
class DaarTest : public ::testing::Test {
public:
    DaarTest() : harness(drone_fixture::options()) {
        ai = &harness.addAiProcessor();
        texts = &harness.record<std::string>();
        // Reads the boss's health inside the callback, at the moment the end of a charging is
        // told. A value read after the step could not show whether the health was set before or
        // after the text was sent.
        listener = harness.bus().subscribe<std::string>([this](const std::string& text) {
            if (text == kDone) {
                healthHeard.push_back(health().getHealthPercent(boss));
            }
        });
    }

    // A charger whose approach point, 80 in front of it, is the origin.
    void addCharger(const std::string& name) {
        // The placeholder is replaced by hand, two characters for the name; no printf formatting
        // is involved.
        std::string description = kChargerDescription;
        description.replace(description.find("%s"), 2, name);
        harness.spawn(description, {0, 0, -80});
    }
    // Without changes the entity file is spawned as it is, otherwise a changed copy of its
    // description. The step gives the boss one update before the test looks at it.
    void spawnBoss(const std::string& changes = "") {
        boss = changes.empty() ? harness.spawnFile(drone_fixture::kDaarFile)
                               : harness.world().spawnFromJson(
                                     ai_fixture::changedDescription(harness, drone_fixture::kDaarFile, changes));
        harness.step();
    }
    AIBoss_Daar& daar() { return dynamic_cast<AIBoss_Daar&>(*ai->getBehaviour(boss)); }
    HealthComponentProcessor& health() { return harness.processor<HealthComponentProcessor>(); }
    // Returns a copy because callers destroy the entities while looping over them, which would
    // alter the tag's own set under the loop.
    std::vector<Entity> tagged(const char* tag) {
        const auto& set = harness.world().tags().getEntitiesWithTag(grelt::Id(tag));
        return std::vector<Entity>(set.begin(), set.end());
    }
    // Runs a charging to its end, destroying its drones as soon as they
    // appear; the frames it took and the drones seen.
    std::pair<int, std::size_t> runCharging() {
        // A set, so a drone that shows up in more than one frame is counted once.
        std::set<Entity> seen;
        const int start = harness.frame();
        // The limit of 600 frames, 20 s, ends the loop if the charging never does; the caller's
        // stage check then fails. If the boss is not charging, the result is zero frames and zero
        // drones.
        while (daar().getStage() == AIBoss_Daar::CHARGING && harness.frame() - start < 600) {
            harness.step();
            for (const Entity drone : tagged(AIBoss_Daar::kChargingDroneTag)) {
                seen.insert(drone);
                harness.world().destroyWithChildren(drone);
            }
        }
        return {harness.frame() - start, seen.size()};
    }

    // Declared ahead of the subscription below, so the subscription is released before the bus it
    // listens to goes away.
    test::GameplayHarness harness;
    AIComponentProcessor* ai = nullptr;
    std::vector<std::string>* texts = nullptr;
    std::vector<float> healthHeard;
    EventBus::Subscription listener;
    Entity boss;
};

TEST_F(DaarTest, HealthStepsRunThreeStagesAndTwoChargingsAndOnlyStageThreeCanDie) {
    addCharger("charger_1");
    addCharger("charger_2");
    spawnBoss();
    EXPECT_EQ(daar().getStage(), AIBoss_Daar::STAGE_1);

    // A hit this large would kill a mortal ship, but stages 1 and 2 stop it above zero. It also
    // takes the health low enough to start the charging, so one hit tests both.
    health().applyDamage(boss, Entity(), 1.0e6f);
    harness.step();
    ASSERT_GT(health().getHealthPercent(boss), 0.0f) << "its lowest health in stage 1";
    EXPECT_FALSE(health().getDestroyWhenNoHealth(boss));
    EXPECT_EQ(daar().getStage(), AIBoss_Daar::CHARGING) << "enters the charging on the next update";
    EXPECT_NE(daar().getChargingShield(), nullptr);
    EXPECT_EQ(*texts, Texts{});
    harness.step();
    EXPECT_EQ(*texts, (Texts{kEnters})) << "announced by the charging tree's first tick";

    // A second huge hit, this time under the charging shield. The health heard at the end is 0.8
    // all the same.
    health().applyDamage(boss, Entity(), 1.0e6f);
    const auto [frames, drones] = runCharging();
    // At 30 updates a second, 3 s are 90 frames. runCharging() destroys the drones as they appear,
    // so waiting for drones cannot be what makes up this time.
    EXPECT_GE(frames, 90) << "the charge lasts 3 s though its drones die at once";
    EXPECT_GE(drones, 2u);
    EXPECT_LE(drones, 3u);
    ASSERT_EQ(daar().getStage(), AIBoss_Daar::STAGE_2);
    EXPECT_EQ(*texts, (Texts{kEnters, kDone}));
    EXPECT_EQ(healthHeard, (std::vector<float>{0.8f})) << "the listener reads the new health";
    EXPECT_EQ(daar().getChargingShield(), nullptr);
    EXPECT_TRUE(daar().hasSupportSpawner());
    auto& weapons = harness.processor<WeaponComponentProcessor>();
    for (const std::int32_t slot : {0, 1}) {
        // The pointer cast gives null if the slot holds another kind of weapon, and the assertion
        // stops the test before the pointer is used.
        const auto* laser = dynamic_cast<const LaserWeapon*>(weapons.getWeapon(boss, slot));
        ASSERT_NE(laser, nullptr) << slot;
        EXPECT_FLOAT_EQ(laser->getLockOnDistance(), 140.0f) << "the boss laser in slot " << slot;
    }

    health().applyDamage(boss, Entity(), 1.0e6f);
    // Two updates, as in the first charging: one to enter it and one for the tree's first tick,
    // which sends the text.
    harness.step(2);
    ASSERT_GT(health().getHealthPercent(boss), 0.0f) << "stage 2 cannot kill it either";
    EXPECT_EQ(daar().getStage(), AIBoss_Daar::CHARGING);
    EXPECT_FALSE(daar().hasSupportSpawner()) << "the second charging ends the support stream";
    runCharging();
    ASSERT_EQ(daar().getStage(), AIBoss_Daar::STAGE_3);
    EXPECT_EQ(*texts, (Texts{kEnters, kDone, kEnters, kDone}));
    EXPECT_EQ(healthHeard, (std::vector<float>{0.8f, 0.5f}));
    EXPECT_EQ(daar().getPassCounter(), 0);

    // Zero health now lands, and the battle takes a ship at zero down.
    EXPECT_TRUE(health().getDestroyWhenNoHealth(boss));
    health().applyDamage(boss, Entity(), 1.0e6f);
    EXPECT_FLOAT_EQ(health().getHealthPercent(boss), 0.0f) << "mortal in stage 3";
}

// With no charger in the world a charging takes no time: both texts, the new stage and the new
// health arrive in one step. The health goes up by this, from 0.45 to 0.8 and later from 0.25 to
// 0.5, just as after a charging that ran.
TEST_F(DaarTest, WithoutItsChargersEachChargingIsSkippedAsIfItHadRunWithOneReportEach) {
    spawnBoss();
    // Drops the reports of the spawn, so that the two counted at the end are one for each skipped
    // charging.
    harness.loaderReports().clear();
    health().setHealthPercent(boss, 0.45f);
    harness.step();
    EXPECT_EQ(*texts, (Texts{kEnters, kDone}));
    EXPECT_EQ(daar().getStage(), AIBoss_Daar::STAGE_2);
    EXPECT_FLOAT_EQ(health().getHealthPercent(boss), 0.8f);
    health().setHealthPercent(boss, 0.25f);
    harness.step();
    EXPECT_EQ(*texts, (Texts{kEnters, kDone, kEnters, kDone}));
    EXPECT_EQ(daar().getStage(), AIBoss_Daar::STAGE_3);
    EXPECT_FLOAT_EQ(health().getHealthPercent(boss), 0.5f);
    EXPECT_TRUE(health().getDestroyWhenNoHealth(boss));
    EXPECT_EQ(harness.loaderReports().size(), 2u);
}

TEST_F(DaarTest, TheBombCountFollowsThePassCounter) {
    struct Case {
        const char* what;
        const char* changes;
        bool toStage3;
        // Per pass 0..7: the counts that may be written.
        std::vector<std::set<std::int32_t>> allowed;
    };
    // The counts a range of 2 to 4 allows, both ends included.
    const std::set<std::int32_t> some{2, 3, 4};
    const std::set<std::int32_t> none{0};
    // Integer halves of 3, 4 and 5 are 1, 2 and 2, so a 0 or a 3 would be wrong.
    const std::set<std::int32_t> halves{1, 2};
    // In stage 1 bombs fall on pass 0 only, unless a limit is given; with a limit of 4 they fall
    // on passes 0, 2 and 4, and the odd passes stay empty. In stage 3 passes 0 to 3 drop the
    // halved count and later ones nothing.
    const Case cases[] = {
        {"stage 1, no drop limit", R"({"ai": {"bomb_data": {"bomb_entity": "data/entities/bomb.entity",
            "bomb_count": [2, 4]}}})", false, {some, none, none, none, none, none, none, none}},
        {"stage 1, drops up to pass 4", R"({"ai": {"bomb_data": {"bomb_entity": "data/entities/bomb.entity",
            "bomb_count": [2, 4], "max_times_can_drop": 4}}})", false, {some, none, some, none, some, none, none, none}},
        {"stage 3, [3, 5] halved", R"({"ai": {"bomb_data": {"bomb_entity": "data/entities/bomb.entity",
            "bomb_count": [3, 5]}}})", true, {halves, halves, halves, halves, none, none, none, none}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Removes the boss of the round before. In the first round there is none yet and the
        // entity is still empty.
        harness.world().destroyWithChildren(boss);
        spawnBoss(c.changes);
        // No chargers were added, so each charging is skipped and two steps are enough to get from
        // stage 1 to stage 3.
        if (c.toStage3) {
            health().setHealthPercent(boss, 0.45f);
            harness.step();
            health().setHealthPercent(boss, 0.25f);
            harness.step();
            ASSERT_EQ(daar().getStage(), AIBoss_Daar::STAGE_3);
        }
        for (std::int32_t pass = 0; pass < static_cast<std::int32_t>(c.allowed.size()); ++pass) {
            // The counter is written directly, so a pass can be tested without flying it. The
            // count is random, hence twelve draws for each pass, and each must lie in the allowed
            // set.
            daar().setPassCounter(pass);
            for (int draw = 0; draw < 12; ++draw) {
                EXPECT_EQ(c.allowed[static_cast<std::size_t>(pass)].count(daar().bombCount()), 1u) << "pass " << pass;
            }
        }
    }
}

// The leaves, on a rig of their own over the harness world.
class DaarLeafTest : public DaarTest {
public:
    // The rig works on the harness world, which the base class has already built. The stand is a
    // plain scene node without a launcher; it serves as the leaf's self until a test picks
    // another.
    DaarLeafTest() : rig(&harness.world()) {
        stand = harness.spawn(R"({"components": [{"type": "scenegraph", "data": {"name": "stand"}}]})");
        rig.state.self = stand;
    }
    // Ticks the leaf once per harness frame (the world's time manager runs
    // in between) until it is no longer Running or the frames run out.
    Status run(BrainTree::Node& leaf, int frames) {
        // Stays Invalid when no frames are asked for. Otherwise the caller gets the status of the
        // last tick, and Running means that the frames ran out first.
        Status status = Status::Invalid;
        for (int i = 0; i < frames; ++i) {
            status = leaf.tick();
            harness.step();
            if (status != Status::Running) {
                break;
            }
        }
        return status;
    }
    std::size_t sceneSize() { return harness.world().sceneGraph().size(); }
    // The boss's volley launcher as the leaf's self, a ship 60 units ahead
    // as its target.
    Entity volleyLauncherAimedAtATarget() {
        const Entity launcher = harness.spawn(
            R"({"components": [{"type": "scenegraph", "data": {"name": "launcher"}},
                {"type": "missile_launcher", "data": {"id": "missile_launcher_boss_3", "collisionGroup": "enemy_bullet"}}]})");
        rig.state.self = launcher;
        rig.state.target = harness.spawn(combat_fixture::targetShip(1000), {0, 0, -60});
        return launcher;
    }

    ai_fixture::LeafRig rig;
    Entity stand;
};

TEST_F(DaarLeafTest, BombsAreDroppedInBurstsWhileTheCountLasts) {
    AIBoss_Daar::DropBombsSettings settings;
    settings.bombEntity = "data/entities/bomb.entity";
    // Armed to go off long after the run, so every bomb dropped is counted.
    settings.autoDestruct = glm::vec2(600.0f, 600.0f);
    const std::size_t empty = sceneSize();
    const Entity probe = harness.spawnFile(settings.bombEntity);
    // A bomb may add more than one node to the scene, so a probe is spawned to measure its size.
    // The probe is then destroyed and the world stepped before the counting starts.
    const std::size_t perBomb = sceneSize() - empty;
    harness.world().destroyWithChildren(probe);
    harness.step();
    struct Case {
        const char* what;
        std::int32_t count;
        bool written;
        std::size_t fewest;
        std::size_t most;
    };
    // The count is checked before a burst, not inside it: with one bomb left a burst of up to
    // three still falls. A count that was never written behaves like zero.
    const Case cases[] = {
        {"one bomb: a whole burst", 1, true, 1, 3},
        {"none", 0, true, 0, 0},
        {"never written", 0, false, 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Removes the count of the case before; without this the last case would find a written
        // value.
        rig.state.ints.clear();
        if (c.written) {
            rig.state.setInt(grelt::Id("bombs_count"), c.count);
        }
        const std::size_t before = sceneSize();
        const BrainTree::NodePtr leaf = AIBoss_Daar::makeDropBombs(settings);
        leaf->setBlackboard(&rig.board);
        EXPECT_EQ(run(*leaf, 120), Status::Running) << "it never finishes by itself";
        // The growth of the scene divided by the nodes per bomb. A bomb that went off during the
        // run would be missing here, which is why the fuses are set to 600 s.
        const std::size_t bombs = (sceneSize() - before) / perBomb;
        EXPECT_GE(bombs, c.fewest);
        EXPECT_LE(bombs, c.most);
    }
}

TEST_F(DaarLeafTest, AVolleyLeavesOnlyWhenTheBossAlmostFacesItsTarget) {
    const Entity launcher = volleyLauncherAimedAtATarget();
    auto& launchers = harness.processor<MissileLauncherComponentProcessor>();
    // The values are cosines of the angle to the target. 0.995 is about 5.7 degrees and fires,
    // 0.98 is about 11.5 degrees and is too far off. Exactly 1 does not fire either, so the window
    // has an upper end as well.
    const std::pair<float, bool> cases[] = {{1.0f, false}, {0.995f, true}, {0.98f, false}};
    for (const auto& [facing, fires] : cases) {
        SCOPED_TRACE(facing);
        launchers.setMissilesLeft(launcher, 3);
        rig.state.facingTarget = facing;
        // A leaf fires at most once, so each case needs a new one. Five ticks at 0.995 take the
        // launcher from 3 to 2 and no further.
        const BrainTree::NodePtr leaf = AIBoss_Daar::makeFireRockets();
        leaf->setBlackboard(&rig.board);
        run(*leaf, 5);
        EXPECT_EQ(launchers.getMissilesLeft(launcher), fires ? 2 : 3) << "one volley a pass at most";
    }
    // Without a launcher the volley is skipped.
    rig.state.self = stand;
    rig.state.facingTarget = 0.995f;
    const BrainTree::NodePtr leaf = AIBoss_Daar::makeFireRockets();
    leaf->setBlackboard(&rig.board);
    EXPECT_EQ(run(*leaf, 3), Status::Running);
}

TEST_F(DaarLeafTest, TheChargeLastsThreeSecondsAndWaitsForItsDrones) {
    // A behaviour attached to no entity, there because makeCharge() takes one.
    AIBoss_Daar owner;
    const Entity charger = harness.spawn(R"({"components": [{"type": "scenegraph", "data": {"name": "c"}}]})");
    struct Case {
        const char* what;
        // A drone tagged for the charge lives this many frames (0: none).
        int droneFrames;
        int frames;
    };
    // The charge needs both its 3 s and the end of its drones. Without drones it takes 90 ticks;
    // with one that lives 150 ticks the drone decides.
    const Case cases[] = {{"no drones", 0, 90}, {"a drone lives 5 s", 150, 150}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Entity drone;
        if (c.droneFrames > 0) {
            // A bare entity with the tag is enough, since the leaf goes by the tag and not by what
            // a drone is.
            drone = harness.world().spawn();
            harness.world().tags().add(drone, grelt::Id(AIBoss_Daar::kChargingDroneTag));
        }
        const BrainTree::NodePtr leaf = AIBoss_Daar::makeCharge(charger, owner);
        leaf->setBlackboard(&rig.board);
        int frames = 0;
        Status status = Status::Running;
        // The world is not stepped in this loop, so the leaf measures its time by its own ticks.
        // 400 is the limit for a charge that does not end.
        while (status == Status::Running && frames < 400) {
            status = leaf->tick();
            ++frames;
            // The counter is already 1 at the first comparison, so a case with 0 drone frames does
            // not get here.
            if (frames == c.droneFrames) {
                harness.world().destroy(drone);
            }
        }
        EXPECT_EQ(status, Status::Success);
        EXPECT_NEAR(frames, c.frames, 1);
        EXPECT_TRUE(rig.state.getBool(grelt::Id("charging_done"), false));
    }
}

TEST_F(DaarLeafTest, ChargingDronesLeaveOneSpawnTimeoutApartAndStartInert) {
    AIBoss_Daar::SpawnDronesSettings settings;
    settings.droneFile = drone_fixture::kSmallDroneFile;
    settings.spawnCountMin = 2;
    settings.spawnCountMax = 4;
    // Equal ends take the chance out of the delay: 0.5 s is 15 frames. The activation delay of 20
    // s is longer than the 120 frames a round may last, so the drones are still inert when they
    // are checked.
    settings.spawnTimeout = {0.5f, 0.5f};
    settings.activateTimeout = {20.0f, 20.0f};
    std::set<std::size_t> counts;
    for (int round = 0; round < 6; ++round) {
        // Clears the drones of the round before, since the arrivals are read from the number of
        // tagged entities.
        for (const Entity drone : tagged(AIBoss_Daar::kChargingDroneTag)) {
            harness.world().destroyWithChildren(drone);
        }
        harness.step();
        const BrainTree::NodePtr leaf = AIBoss_Daar::makeSpawnDrones(settings);
        leaf->setBlackboard(&rig.board);
        std::vector<int> arrivals;
        std::size_t seen = 0;
        for (int frame = 0; frame < 120 && leaf->tick() == Status::Running; ++frame) {
            harness.step();
            const std::size_t now = tagged(AIBoss_Daar::kChargingDroneTag).size();
            // A rise in the number marks an arrival. The loop ends without a step once the leaf
            // stops running, so the last drone may be missing from this list.
            if (now > seen) {
                arrivals.push_back(frame);
                seen = now;
            }
        }
        ASSERT_GE(arrivals.size(), 1u);
        for (std::size_t i = 1; i < arrivals.size(); ++i) {
            EXPECT_NEAR(arrivals[i] - arrivals[i - 1], 15, 1) << "one timeout apart";
        }
        EXPECT_NEAR(arrivals[0], 16, 1) << "the first after one timeout";
        harness.step(2);
        // Read after two more steps, so that a drone launched at the very end is included in the
        // count.
        const std::vector<Entity> drones = tagged(AIBoss_Daar::kChargingDroneTag);
        counts.insert(drones.size());
        for (const Entity drone : drones) {
            EXPECT_FALSE(ai->isActive(drone)) << "inert until its delay ends";
            EXPECT_TRUE(harness.world().tags().hasTag(drone, NPC_ENEMY_TAG));
        }
        EXPECT_TRUE(rig.state.getBool(grelt::Id("drones_spawned"), false));
    }
    for (const std::size_t n : counts) {
        EXPECT_GE(n, 2u);
        EXPECT_LE(n, 4u);
    }
    // Six rounds must bring at least two different counts; a number drawn once and kept would fail
    // here.
    EXPECT_GT(counts.size(), 1u) << "the count is drawn anew";
}

TEST_F(DaarLeafTest, TheSupportStreamHoldsWhileThreeOfItsDronesLive) {
    AIBoss_Daar::SpawnDronesSettings settings;
    settings.droneFile = drone_fixture::kSmallDroneFile;
    settings.activateTimeout = {20.0f, 20.0f};
    const grelt::Id tag(AIBoss_Daar::kSupportDroneTag);
    // Bare tagged entities fill the limit of three. They stand in for living drones because the
    // stream looks at how many carry the tag.
    for (int i = 0; i < 3; ++i) {
        const Entity drone = harness.world().spawn();
        harness.world().tags().add(drone, tag);
    }
    const std::unique_ptr<BrainTree::Node> stream = AIBoss_Daar::makeSupportSpawner(settings, tag);
    stream->setBlackboard(&rig.board);
    // Calls update() directly and steps the world after it, so a launched drone is in the tag
    // count when the next update looks.
    const auto tick = [&](int frames) {
        for (int i = 0; i < frames; ++i) {
            stream->update();
            harness.step();
        }
    };
    // 300 updates are 10 s, longer than the 8 s between launches, so it is the number of drones
    // and not the interval that holds the stream.
    tick(300);
    EXPECT_EQ(harness.world().tags().getCountByTag(tag), 3) << "10 s with three alive: nothing";
    harness.world().destroy(tagged(AIBoss_Daar::kSupportDroneTag)[0]);
    tick(3);
    EXPECT_EQ(harness.world().tags().getCountByTag(tag), 3) << "a launch on the first update with two left";
    harness.world().destroy(tagged(AIBoss_Daar::kSupportDroneTag)[0]);
    // The interval of 8 s is 240 updates and runs from the last launch. After 200 more, about 6.7
    // s, nothing may have come; the 45 that follow bring it to 245 and past the mark.
    tick(200);
    EXPECT_EQ(harness.world().tags().getCountByTag(tag), 2) << "the next not before 8 s";
    tick(45);
    EXPECT_EQ(harness.world().tags().getCountByTag(tag), 3);
}

// Frame times the game runs at: the tuned thirtieth and others.
const float kFrameTimes[] = {1.0f / 30.0f, 1.0f / 45.0f, 1.0f / 60.0f, 1.0f / 90.0f};

TEST_F(DaarLeafTest, BurstsComeAtTheSameMomentsAndPlacesAtEveryFrameTime) {
    AIBoss_Daar::DropBombsSettings settings;
    settings.bombEntity = "data/entities/bomb.entity";
    settings.autoDestruct = glm::vec2(600.0f, 600.0f);
    // The boss flies along -z at 10 units a second: where a bomb is dropped
    // tells when its burst was due.
    constexpr float kSpeed = 10.0f;
    auto& controllers = harness.processor<EntityControllerComponentProcessor>();
    std::vector<float> first;
    for (const float frame : kFrameTimes) {
        SCOPED_TRACE(frame);
        // The same seed in each round gives the same random draws, so the frame time is the one
        // thing that differs.
        grelt::utils::srand(11);
        // Entities already in the processor are noted first, so those that turn up later in the
        // round are the bombs.
        std::set<Entity> known(controllers.entities().begin(), controllers.entities().end());
        rig.state.setInt(grelt::Id("bombs_count"), 12);
        rig.state.velocity = glm::vec3(0.0f, 0.0f, -kSpeed);
        rig.agent.setFrameTime(frame);
        const BrainTree::NodePtr leaf = AIBoss_Daar::makeDropBombs(settings);
        leaf->setBlackboard(&rig.board);
        std::vector<float> moments;
        // 20 s of flight whatever the frame time: 600, 900, 1200 or 1800 ticks. Rounding keeps a
        // float division just under a whole number from losing a tick.
        const int frames = static_cast<int>(std::lround(20.0f / frame));
        for (int i = 1; i <= frames; ++i) {
            rig.state.position = glm::vec3(0.0f, 0.0f, -kSpeed * static_cast<float>(i) * frame);
            leaf->tick();
            for (const Entity bomb : std::vector<Entity>(controllers.entities())) {
                if (known.insert(bomb).second) {
                    // Position turned back into time: a bomb at z = -25 was due at 2.5 s. If bombs
                    // were placed where the boss is at the end of a frame, the moments would
                    // differ by up to 1/30 s between the rounds, far above the 0.001 allowed
                    // below.
                    moments.push_back(-harness.world().sceneGraph().getWorldPosition(bomb).z / kSpeed);
                }
            }
        }
        ASSERT_GE(moments.size(), 12u) << "a burst is not cut to the bombs left";
        // The round at 1/30 s becomes the reference. It skips the clean-up below, so its bombs
        // stay in the world and go into the known set of the next round.
        if (first.empty()) {
            first = moments;
            continue;
        }
        ASSERT_EQ(moments.size(), first.size());
        for (std::size_t k = 0; k < moments.size(); ++k) {
            EXPECT_NEAR(moments[k], first[k], 1e-3f) << "bomb " << k;
        }
        // Loops over a copy, since destroying a bomb changes the processor's own list.
        for (const Entity bomb : std::vector<Entity>(controllers.entities())) {
            harness.world().destroyWithChildren(bomb);
        }
        harness.step();
    }
}

TEST_F(DaarLeafTest, ABossTurningFastThroughItsTargetFiresItsVolleyAtEveryFrameTime) {
    const Entity launcher = volleyLauncherAimedAtATarget();
    auto& launchers = harness.processor<MissileLauncherComponentProcessor>();
    rig.state.toTarget = glm::vec3(0.0f, 0.0f, -1.0f);
    // Ten radians a second: some 19 degrees a frame at 30 frames a second,
    // more than the 16-degree cone of the volley, so a look at the frames'
    // ends alone would let some passes slip through it.
    constexpr float kTurnRate = 10.0f;
    constexpr int kPasses = 8;
    for (const float frame : kFrameTimes) {
        SCOPED_TRACE(frame);
        int volleys = 0;
        for (int pass = 0; pass < kPasses; ++pass) {
            // With a single missile loaded, an empty launcher after the pass means that the volley
            // left.
            launchers.setMissilesLeft(launcher, 1);
            const BrainTree::NodePtr leaf = AIBoss_Daar::makeFireRockets();
            leaf->setBlackboard(&rig.board);
            // Each pass starts 0.041 rad further back, so the frames fall on other angles around
            // the target and a lucky alignment cannot hide a missed volley.
            float angle = -1.0f - 0.041f * static_cast<float>(pass);
            while (angle < 1.0f) {
                // Angle 0 looks along -z, straight at the target, and the facing value is the
                // cosine of the angle. At 1/30 s a tick turns the boss by 0.33 rad, so it may go
                // from one side of the window to the other between two ticks.
                rig.state.direction = glm::vec3(-std::sin(angle), 0.0f, -std::cos(angle));
                rig.state.facingTarget = glm::dot(rig.state.direction, rig.state.toTarget);
                leaf->tick();
                angle += kTurnRate * frame;
            }
            volleys += launchers.getMissilesLeft(launcher) == 0 ? 1 : 0;
        }
        EXPECT_EQ(volleys, kPasses) << "one volley every pass";
    }
}

TEST_F(DaarLeafTest, ABurstsBombsScatterAndGoOffInFramesOfTheirOwn) {
    // A burst of three dropped at one point, as the leaf drops them.
    grelt::utils::srand(5);
    std::vector<Entity> bombs;
    for (int i = 0; i < 3; ++i) {
        bombs.push_back(dropBomb(harness.world(), "data/entities/bomb.entity", glm::vec3(0.0f), glm::vec2(600.0f)));
    }
    harness.step(30);
    auto& graph = harness.world().sceneGraph();
    for (std::size_t i = 0; i < bombs.size(); ++i) {
        // Starts at i + 1, so each pair is compared once and no bomb with itself.
        for (std::size_t j = i + 1; j < bombs.size(); ++j) {
            EXPECT_GT(glm::distance(graph.getWorldPosition(bombs[i]), graph.getWorldPosition(bombs[j])), 1.0f)
                << "the kicks drive them apart";
        }
    }
    // The player's ship flies through them at 40 units a second.
    const Entity ship = harness.spawn(R"({"components": [
        {"type": "physics", "data": {"mesh": "data/meshes/crate.mesh", "shape": "sphere", "mass": 0,
                                     "collisionGroup": "player"}},
        {"type": "tags", "data": {"tags": ["PLAYER_TAG"]}}]})",
                                      {-80.0f, 0.0f, 0.0f});
    std::vector<events::BombDetonated>& detonations = harness.record<events::BombDetonated>();
    std::set<int> frames;
    for (int i = 0; i < 150; ++i) {
        // The ship is moved by hand along x. At 30 frames a second it reaches the origin after 2
        // s, at frame 60, and the 150 frames carry it well beyond the scattered bombs.
        graph.setPosition(ship, glm::vec3(-80.0f + 40.0f * harness.frameSeconds() * static_cast<float>(i), 0.0f, 0.0f));
        const std::size_t before = detonations.size();
        harness.step();
        // A longer list after the step means that something went off in this frame. The set holds
        // frame numbers, so two bombs in one frame count once, and more than one entry proves that
        // the burst was spread out.
        if (detonations.size() > before) {
            frames.insert(harness.frame());
        }
    }
    EXPECT_EQ(detonations.size(), 3u) << "each went off";
    EXPECT_GT(frames.size(), 1u) << "not all in one frame";
}

} // namespace
} // namespace zorva

/*
 * Takes a boss through three fighting stages with a charging phase between each two, running one
 * behaviour tree at a time. update() ticks the tree, then the support spawner if there is one, and
 * after that compares health and tree status to decide on a change of stage. enterCharging() and
 * endCharging() make the change: they swap the tree, shield, spawner, weapons and health and see
 * that the events go out. The leaves talk to each other through named values in the agent's state,
 * such as "bombs_count" and "charging_done". The agent, its state and the blackboard must be in
 * place before a tree is built.
 */
#include "game/ai/AttackRun.h"
#include "game/ai/AIBoss_Daar.h"

#include <algorithm>
#include <limits>
#include <string>

#include <glm/geometric.hpp>
#include <json/value.h>

#include "engine/controller/EngineController.h"
#include "engine/core/Random.h"
#include "engine/core/TimeManager.h"
#include "engine/scene/SceneGraphComponentProcessor.h"
#include "engine/world/TagComponentProcessor.h"
#include "engine/world/World.h"
#include "game/ai/AIDataKeys.h"
#include "game/ai/AIState_ApproachToTarget.h"
#include "game/ai/AIState_AttackCurrentTarget.h"
#include "game/ai/AIState_AttackLaser.h"
#include "game/ai/AIState_MoveToPoint.h"
#include "game/ai/AIState_Wait.h"
#include "game/ai/FacingWindow.h"
#include "game/ai/ShieldBeam.h"
#include "game/ai/tree/AIBuilderNode.h"
#include "game/ai/tree/AIState_Callback.h"
#include "game/ai/tree/Blackboard.h"
#include "game/app/Geometry.h"
#include "game/app/GameServices.h"
#include "game/app/LenientJson.h"
#include "game/app/Pacing.h"
#include "game/gameplay/AIAgentState.h"
#include "game/gameplay/EngineAccess.h"
#include "game/gameplay/HealthComponentProcessor.h"
#include "game/gameplay/LoaderReports.h"
#include "game/gameplay/MissileLauncherComponentProcessor.h"
#include "game/gameplay/WeaponComponentProcessor.h"

namespace zorva {

namespace {

using Status = BrainTree::Node::Status;

// The charging tree clears these two values by their string names and its guards read them through
// these ids, so the spellings must stay alike in both places.
constexpr grelt::Id kChargingDone{"charging_done"};
constexpr grelt::Id kDronesSpawned{"drones_spawned"};
constexpr grelt::Id kBulletGroup{"enemy_bullet"};
// Fractions of full health. Stage 1 ends below 0.5, the first charging lifts the boss to 0.8,
// stage 2 runs from there to below 0.3, and the second charging lifts it to 0.5 for the last
// stage.
constexpr float kFirstChargingHealth = 0.5f;
constexpr float kSecondChargingHealth = 0.3f;
constexpr float kHealthAfterFirstCharging = 0.8f;
constexpr float kHealthAfterSecondCharging = 0.5f;
constexpr float kChargerDistance = 80.0f;
constexpr float kChargeSeconds = 3.0f;
constexpr float kDronesDelaySeconds = 2.0f;
constexpr float kSupportDroneInterval = 8.0f;
// Compared with "<=" before a launch, so with two drones alive a third still comes, and with three
// the stream waits.
constexpr std::int32_t kMostSupportDrones = 2;
// A breakaway of 300 at a speed of 50 takes 6 s; at a speed of 10 it would take 30 s and is cut to
// 12.
constexpr float kLongestBreakAway = 12.0f;
constexpr float kRestingBreakAway = 1.0f;

// Posts the launch of one drone for the next time-manager update: an enemy
// ship from the settings' file where the boss is, tagged, kicked, off until
// its delay has passed. Nothing is launched for a boss that is gone, now or
// when the launch runs.
void SpawnDrone(grelt::World& world, grelt::Entity boss, const AIBoss_Daar::SpawnDronesSettings& settings,
                grelt::Id tag) {
    if (!world.alive(boss)) {
        return;
    }
    // Place and random values are drawn now, though the launch runs later, so the drone starts
    // from where the boss was when its timeout ran out.
    const glm::vec3 position = world.sceneGraph<grelt::SceneGraphComponentProcessor>().getWorldPosition(boss);
    const DroneLaunch launch = drawDroneLaunch(settings, position);
    grelt::World* home = &world;
    // The closure holds copies, not the settings, because those belong to a leaf that a change of
    // stage may delete before the launch runs.
    world.timeManager().enqueueForNextUpdate([home, boss, launch, tag] {
        if (!home->alive(boss)) {
            return;
        }
        const grelt::Entity drone = launchDrone(*home, launch);
        if (home->alive(drone)) {
            // The tag is what the leaves count by, so a drone posted in this update is not in
            // their counts until the launch has run.
            home->tags<grelt::TagComponentProcessor>().add(drone, tag);
        }
    });
}

// Bursts of 1 to 3 bombs every 1 to 1.5 s of game time while "bombs_count"
// lasts (a burst is not cut to the bombs left). Each interval counts from
// the moment the burst before it was due, and a burst is dropped where the
// boss was at that moment, so the bursts keep their pace and their places at
// any frame time. Never finishes by itself.
class AIState_DaarBossDropBombs final : public BrainTree::Leaf {
public:
    explicit AIState_DaarBossDropBombs(const AIBoss_Daar::DropBombsSettings& settings) : m_settings(settings) {}

    void initialize() override {
        // Read once per breakaway: the pass writes the count just before this leaf starts, and the
        // leaf counts down its own copy.
        m_bombsLeft = agentStateOf(blackboard).getInt(ai_keys::bombs_count, 0);
        m_toBurst.start(grelt::utils::randFloatRange(kBurstInterval.x, kBurstInterval.y));
    }

    Status update() override {
        // Still Running when the bombs are out, so that an empty bay does not count as a result in
        // the breakaway's parallel node.
        if (m_bombsLeft <= 0) {
            return Status::Running;
        }
        AIAgent& agent = agentOf(blackboard);
        m_toBurst.run(agent.getFrameTime());
        // A long frame may hold several bursts, and each pass of the loop handles one that fell
        // due.
        while (m_toBurst.due() && m_bombsLeft > 0) {
            const std::int32_t burst = grelt::utils::randIntRange(kBurstSize[0], kBurstSize[1]);
            const AIAgentState& state = *agent.getState();
            // Goes back along the present velocity to the moment the burst was due: at a speed of
            // 40 and 0.05 s overdue, the bombs fall 2 units behind the boss.
            const glm::vec3 where = state.position - state.velocity * m_toBurst.overdue();
            for (std::int32_t i = 0; i < burst; ++i) {
                dropOne(agent, where);
            }
            m_toBurst.rearm(grelt::utils::randFloatRange(kBurstInterval.x, kBurstInterval.y));
            // May go below zero, as when a burst of 3 meets 2 bombs left and gives -1; hence the
            // tests against zero and not for equality.
            m_bombsLeft -= burst;
        }
        return Status::Running;
    }

private:
    static constexpr glm::vec2 kBurstInterval{1.0f, 1.5f};
    static constexpr std::int32_t kBurstSize[2] = {1, 3};

    void dropOne(AIAgent& agent, const glm::vec3& where) {
        grelt::World* world = agent.getWorld();
        // With no bomb file the bursts are still timed and counted, but nothing is dropped.
        if (world != nullptr && !m_settings.bombEntity.empty()) {
            dropBomb(*world, m_settings.bombEntity, where, m_settings.autoDestruct);
        }
    }

    AIBoss_Daar::DropBombsSettings m_settings;
    std::int32_t m_bombsLeft = 0;
    utils::Countdown m_toBurst;
};

// One missile volley per attack pass, once the boss faces its live target
// within about 8 degrees (but not dead on) at any moment of a frame: a boss
// that turns through that cone within one long frame fires as it would
// over several short ones.
class AIState_DaarBossFireRockets final : public BrainTree::Leaf {
public:
    // Runs at the start of each attack, which gives every pass its one volley and a window with no
    // memory of the last pass.
    void initialize() override {
        m_fired = false;
        m_window.reset();
    }

    Status update() override {
        AIAgent& agent = agentOf(blackboard);
        const AIAgentState& state = *agent.getState();
        grelt::World* world = agent.getWorld();
        if (m_fired || world == nullptr || !m_window.met(state) || !world->alive(state.target)) {
            return Status::Running;
        }
        auto* launchers = world->findProcessor<MissileLauncherComponentProcessor>();
        if (launchers != nullptr && launchers->has(state.self)) {
            // A launcher that refuses leaves the flag false, so the volley is tried again in a
            // later update of the same attack that meets the window.
            m_fired = launchers->fire(state.self, state.target);
        }
        // Running in every case: the leaf waits beside the laser and the approach and does not
        // decide when the attack ends.
        return Status::Running;
    }

private:
    // The bounds are cosines of the angle to the target: 0.99 is about 8.1 degrees off, 1.0 is
    // dead on.
    FacingWindow m_window{0.99f, 1.0f};
    bool m_fired = false;
};

// The charge at a station: engines off, the station's beam on the boss's
// shield, at least 3 s and until no charging drone is left.
class AIState_DaarBossCharge final : public BrainTree::Leaf {
public:
    // Keeps a reference to the boss and not to its shield, because the shield is made after the
    // tree that holds this leaf. The boss owns that tree, so the reference holds as long as the
    // leaf does.
    AIState_DaarBossCharge(grelt::Entity charger, const AIBoss_Daar& boss) : m_charger(charger), m_owner(boss) {}
    // A tree can be dropped in the middle of a charge, when the boss goes, and the beam has to go
    // with it.
    ~AIState_DaarBossCharge() override { m_beam.destroy(); }

    void initialize() override {
        AIAgent& agent = agentOf(blackboard);
        m_boss = agent.getEntity();
        // Clears the beam of an earlier run before a new one takes its place.
        m_beam.destroy();
        if (grelt::World* world = agent.getWorld()) {
            const AIBoss_Daar::ChargingParams& params = m_owner.getChargingParams();
            m_beam = ShieldBeam(*world, params.rayMtlLib, params.rayMtlId, params.impactMesh, glm::vec3(5.0f, 5.0f, 1.0f));
        }
        updateRayOrientation(agent);
        m_remaining = kChargeSeconds;
    }

    Status update() override {
        AIAgent& agent = agentOf(blackboard);
        agent.setThrust(0.0f);
        updateRayOrientation(agent);
        // Held at zero once the time is up, since the leaf may go on waiting for the drones long
        // after that.
        m_remaining = std::max(m_remaining - agent.getFrameTime(), 0.0f);
        if (m_remaining > 0.0f) {
            return Status::Running;
        }
        // The count covers the whole world. Drones not yet launched are not in it, so the charge
        // can end before the spawning branch has; the tree therefore waits for both branches.
        grelt::World* world = agent.getWorld();
        if (world != nullptr &&
            world->tags<grelt::TagComponentProcessor>().getCountByTag(grelt::Id(AIBoss_Daar::kChargingDroneTag)) > 0) {
            return Status::Running;
        }
        // Closes the guard above this branch, so the approach and the charge do not start over
        // while the drones' branch still runs.
        agent.getState()->setBool(kChargingDone, true);
        return Status::Success;
    }

private:
    // Places the beam from the station to the boss anew in each update, as either may move.
    // Without a shield or a live station the beam stays where it was.
    void updateRayOrientation(AIAgent& agent) {
        const AIBoss_Daar::ChargingShield* shield = m_owner.getChargingShield();
        grelt::World* world = agent.getWorld();
        if (shield == nullptr || world == nullptr || !world->alive(m_charger)) {
            return;
        }
        auto& sceneGraph = world->sceneGraph<grelt::SceneGraphComponentProcessor>();
        m_beam.place(sceneGraph.getWorldPosition(m_charger), sceneGraph.getWorldPosition(m_boss),
                     sceneGraph.getWorldUp(m_charger), shield->getShieldEntity());
    }

    grelt::Entity m_charger;
    grelt::Entity m_boss;
    ShieldBeam m_beam;
    const AIBoss_Daar& m_owner;
    float m_remaining = 0.0f;
};

// The charging drones: a drawn number of them, one spawn timeout apart.
class AIState_DaarBossSpawnDrones final : public BrainTree::Leaf {
public:
    explicit AIState_DaarBossSpawnDrones(const AIBoss_Daar::SpawnDronesSettings& settings) : m_settings(settings) {}

    // The first drone also waits for a timeout. A drawn number of 0 ends the leaf in its first
    // update.
    void initialize() override {
        m_launched = 0;
        m_toLaunch = grelt::utils::randIntRange(m_settings.spawnCountMin, m_settings.spawnCountMax);
        m_toNext.start(nextTimeout());
    }

    Status update() override {
        AIAgent& agent = agentOf(blackboard);
        // Checked at the top, so the leaf succeeds in the update after the last launch. The flag
        // then closes the guard on this branch, which would otherwise send out a second set.
        if (m_launched >= m_toLaunch) {
            agent.getState()->setBool(kDronesSpawned, true);
            return Status::Success;
        }
        // Every launch due within the frame, each timeout counted from the
        // launch before it.
        m_toNext.run(agent.getFrameTime());
        // With timeouts of 0.5 s and a frame of 1.2 s, the loop launches two drones and carries
        // the 0.2 s left over into the next timeout.
        while (m_toNext.due() && m_launched < m_toLaunch) {
            if (grelt::World* world = agent.getWorld()) {
                SpawnDrone(*world, agent.getEntity(), m_settings, grelt::Id(AIBoss_Daar::kChargingDroneTag));
            }
            m_toNext.rearm(nextTimeout());
            ++m_launched;
        }
        return Status::Running;
    }

private:
    // A timeout of nothing launches a drone every tuned frame.
    float nextTimeout() const {
        // Without this floor a timeout of 0 would stay due after each rearm, and the loop above
        // would launch the whole number in a single frame.
        return std::max(grelt::utils::randFloatRange(m_settings.spawnTimeout.x, m_settings.spawnTimeout.y),
                        utils::kTunedFrameTime);
    }

    AIBoss_Daar::SpawnDronesSettings m_settings;
    std::int32_t m_launched = 0;
    std::int32_t m_toLaunch = 0;
    utils::Countdown m_toNext;
};

// The stage-2 support stream: a drone every 8 s at the earliest, while at
// most two of its drones live. Ticked by the boss beside its tree.
class AIState_DaarBossSpawnDronesStage2 final : public BrainTree::Leaf {
public:
    AIState_DaarBossSpawnDronesStage2(const AIBoss_Daar::SpawnDronesSettings& settings, grelt::Id tag)
        : m_settings(settings), m_tag(tag) {}

    // Called directly and not through a tree, so there is no initialize() and the time adds up
    // from the moment stage 2 begins.
    Status update() override {
        AIAgent& agent = agentOf(blackboard);
        m_elapsed += agent.getFrameTime();
        grelt::World* world = agent.getWorld();
        // Both conditions must hold. The time goes on adding up while too many drones live, so a
        // replacement comes as soon as the count drops. With frames of 0.1 s, a launch at 8.04 s
        // leaves 0.04 on the clock; one held back until 20 s leaves 0.1 and not 12, which would
        // have sent the next drone at once.
        if (world != nullptr && m_elapsed >= kSupportDroneInterval &&
            world->tags<grelt::TagComponentProcessor>().getCountByTag(m_tag) <= kMostSupportDrones) {
            SpawnDrone(*world, agent.getEntity(), m_settings, m_tag);
            // The next interval counts from when this one was due, within
            // the frame; one held back by the drones alive counts from now.
            m_elapsed = std::min(m_elapsed - kSupportDroneInterval, agent.getFrameTime());
        }
        // The status has no reader: AIBoss_Daar::update() drops it, and the stream ends when the
        // spawner is reset.
        return Status::Invalid;
    }

private:
    AIBoss_Daar::SpawnDronesSettings m_settings;
    float m_elapsed = 0.0f;
    grelt::Id m_tag;
};

} // namespace

// These factories are the way to the leaf classes above, which have internal linkage; callers see
// plain tree nodes.
BrainTree::NodePtr AIBoss_Daar::makeDropBombs(const DropBombsSettings& settings) {
    return std::make_shared<AIState_DaarBossDropBombs>(settings);
}

BrainTree::NodePtr AIBoss_Daar::makeFireRockets() { return std::make_shared<AIState_DaarBossFireRockets>(); }

BrainTree::NodePtr AIBoss_Daar::makeCharge(grelt::Entity charger, const AIBoss_Daar& boss) {
    return std::make_shared<AIState_DaarBossCharge>(charger, boss);
}

BrainTree::NodePtr AIBoss_Daar::makeSpawnDrones(const SpawnDronesSettings& settings) {
    return std::make_shared<AIState_DaarBossSpawnDrones>(settings);
}

// Returned as a sole owner because the boss holds this node itself, outside the tree, and drops it
// with the stage.
std::unique_ptr<BrainTree::Node> AIBoss_Daar::makeSupportSpawner(const SpawnDronesSettings& settings, grelt::Id tag) {
    return std::make_unique<AIState_DaarBossSpawnDronesStage2>(settings, tag);
}

AIBoss_Daar::ChargingShield::ChargingShield(grelt::World& world, grelt::Entity boss, const ChargingParams& params)
    : m_world(world), m_boss(boss) {
    m_shield = spawnShield(world, boss, params.shieldMesh, params.shieldScale);
}

// The stage ends inside the AI's update: the shield is gone at once and
// removed at the world's safe point.
AIBoss_Daar::ChargingShield::~ChargingShield() { m_world.destroyWhenSafe(m_shield, true); }

// Copies the boss's world pose to the shield. It has to be called in each update, after the tree
// has run, to keep the two together.
void AIBoss_Daar::ChargingShield::follow() {
    if (!m_world.alive(m_boss) || !m_world.alive(m_shield)) {
        return;
    }
    auto& sceneGraph = m_world.sceneGraph<grelt::SceneGraphComponentProcessor>();
    sceneGraph.setPosition(m_shield, sceneGraph.getWorldPosition(m_boss));
    sceneGraph.setOrientation(m_shield, sceneGraph.getWorldOrientation(m_boss));
}

AIBoss_Daar::AIBoss_Daar() = default;

// The tree goes first: a charge in progress removes its beam through the
// world the shield record also needs.
AIBoss_Daar::~AIBoss_Daar() {
    m_tree.setRoot(nullptr);
    // The spawner holds a pointer to the tree's blackboard, so it is dropped while the tree object
    // still exists.
    m_supportSpawner.reset();
    m_chargingShield.reset();
}

void AIBoss_Daar::init(AIAgentState* state, const Json::Value& json) {
    m_stage = STAGE_1;
    m_world = state != nullptr ? state->world : nullptr;
    // Anything but an object is replaced by an empty one, so the reads below find no keys and use
    // their defaults. The value is const on purpose: looking up a missing key then gives null and
    // adds nothing.
    const Json::Value data = json.isObject() ? json : Json::Value(Json::objectValue);
    m_fight.distWhenShoot = lenient::readRange(data, "distWhenShoot");
    m_fight.breakaway = lenient::readRange(data, "breakaway");
    m_fight.shootTime = lenient::readRange(data, "shootTime");
    m_fight.tooNearTarget = lenient::readFloat(data, "tooNearTarget", 0.0f);
    m_fight.tooNearPoint = lenient::readFloat(data, "tooNearPoint", 0.0f);
    m_fight.thrustMultiplierWhenBreakingAway = lenient::readFloat(data, "thrustMultiplierWhenBreakingAway", 0.0f);
    m_fight.faceCoeff = lenient::readFloat(data, "faceCoeff", 0.0f);
    const Json::Value& charging = data["charging_data"];
    // Without this block the charging parameters keep the values they were declared with.
    if (charging.isObject()) {
        m_charging.tooNearCharger = lenient::readFloat(charging, "tooNearCharger", 0.0f);
        m_charging.shieldScale = lenient::readNumbers<3>(charging, "shield_scale", m_charging.shieldScale);
        m_charging.shieldMesh = lenient::readId(charging, "shield_mesh");
        m_charging.rayMtlLib = lenient::readId(charging, "shield_rayMtlLib");
        m_charging.rayMtlId = lenient::readId(charging, "shield_rayMtlID");
        m_charging.impactMesh = lenient::readId(charging, "shield_impact");
    }
    m_drones = SpawnDronesSettings(data["spawner_data"], "ai", m_world);
    const Json::Value& bombs = data["bomb_data"];
    if (bombs.isObject()) {
        const Json::Value& file = bombs["bomb_entity"];
        m_bombs.bombEntity =
            checkedEntityFile(m_world, file.isString() ? file.asString() : std::string(), "ai", "\"bomb_entity\"");
        const glm::vec2 count = lenient::readRange(bombs, "bomb_count");
        // The range is read as floats and cut towards zero: 2.9 becomes 2.
        m_bombs.bombCountMin = static_cast<std::int32_t>(count.x);
        m_bombs.bombCountMax = static_cast<std::int32_t>(count.y);
        m_bombs.autoDestruct = lenient::readRange(bombs, "bomb_auto_destruct");
        m_bombs.maxTimesCanDrop = lenient::readInt(bombs, "max_times_can_drop", 0);
    }
    // Must come before setRoot() below, since building a stage reads the agent's state and hands
    // the blackboard to the new tree.
    m_agent.setState(state);
    m_tree.getBlackboard().setAgent(&m_agent);
    m_boss = state != nullptr ? state->self : grelt::Entity();
    if (m_world != nullptr) {
        if (auto* launchers = m_world->findProcessor<MissileLauncherComponentProcessor>();
            launchers != nullptr && launchers->has(m_boss)) {
            launchers->setMissilesLeft(m_boss, lenient::readInt(data, "max_missile_shots", 1));
        }
    }
    setRoot(initBehaviourStage1());
    if (auto* health = m_world != nullptr ? m_world->findProcessor<HealthComponentProcessor>() : nullptr;
        health != nullptr && health->has(m_boss)) {
        // The boss must not die before its last stage, or one heavy hit in stage 1 would skip both
        // chargings. endCharging() lifts both settings when stage 3 begins.
        health->setDestroyWhenNoHealth(m_boss, false);
        health->setUnkillable(m_boss, true);
    }
}

void AIBoss_Daar::update(float dt) {
    AIAgentState* state = m_agent.getState();
    if (state == nullptr || m_world == nullptr || !m_world->alive(m_boss)) {
        return;
    }
    // Set before the tick, because the leaves take their time step from the agent and not from an
    // argument.
    m_agent.setFrameTime(dt);
    // The status is kept for the stage checks below; with no root there is nothing to judge, hence
    // Invalid.
    m_treeStatus = m_tree.getRoot() ? m_tree.update() : Status::Invalid;
    if (m_supportSpawner) {
        m_supportSpawner->update();
    }
    // The tree or the spawner may have brought about the boss's end, and a dead boss must not
    // change stage.
    if (!m_world->alive(m_boss)) {
        return;
    }
    // At most one change of stage per update. A hit that takes the boss from 0.6 to 0.2 in stage 1
    // still leads to the first charging, because the second threshold counts in stage 2 alone. The
    // end of a tree matters only while charging; the fighting stages just run their tree again.
    if (m_stage == STAGE_1 && state->health < kFirstChargingHealth) {
        m_chargingIndex = 0;
        enterCharging(grelt::Id("charger_1"));
    } else if (m_stage == STAGE_2 && state->health < kSecondChargingHealth) {
        m_chargingIndex = 1;
        enterCharging(grelt::Id("charger_2"));
    } else if (m_stage == CHARGING && (m_treeStatus == Status::Success || m_treeStatus == Status::Failure)) {
        endCharging();
    }
    // Comes last, so the shield takes the pose the boss has after the tick, and one made in this
    // update is placed at once. The boss is checked again because the changes above publish
    // events.
    if (m_chargingShield && m_world->alive(m_boss)) {
        m_chargingShield->follow();
    }
}

void AIBoss_Daar::enterCharging(grelt::Id chargerName) {
    m_stage = CHARGING;
    // Forgets the result of the fighting tree, which must not be taken for the end of the
    // charging.
    m_treeStatus = Status::Invalid;
    m_supportSpawner.reset();
    const grelt::Entity charger = m_world->sceneGraph<grelt::SceneGraphComponentProcessor>().getByName(chargerName);
    // Stands in for the whole phase: the "enters charging" event is published by hand, because the
    // tree that normally does so is not built, and endCharging() then sends the "done" event.
    // Listeners get the same pair in the same order, and the boss gets its health and next stage.
    if (!m_world->alive(charger)) {
        // Without its station the charging is skipped as if it had run.
        reportLoaderProblem("ai", "no charging station for the Daar boss; its charging is skipped");
        setRoot(nullptr);
        m_chargingShield.reset();
        publish(std::string(events::string_event::DAAR_BOSS_ENTERS_CHARGING));
        // A listener to the event may have removed the boss, and then there is no stage left to
        // begin.
        if (m_world->alive(m_boss)) {
            endCharging();
        }
        return;
    }
    // The new tree replaces the old one before the shield exists. That works because nothing ticks
    // in between and the charge leaf asks for the shield each time it needs it.
    setRoot(initBehaviourStageCharging(chargerName));
    m_chargingShield = std::make_unique<ChargingShield>(*m_world, m_boss, m_charging);
}

void AIBoss_Daar::endCharging() {
    m_treeStatus = Status::Invalid;
    // The shield is dropped before the next stage is set up; the beam goes with the charging tree
    // when setRoot() replaces it.
    m_chargingShield.reset();
    auto* health = m_world->findProcessor<HealthComponentProcessor>();
    const bool hasHealth = health != nullptr && health->has(m_boss);
    // The index set on entering charging picks the stage that follows: 0 leads to stage 2, 1 to
    // stage 3.
    if (m_chargingIndex == 1) {
        m_stage = STAGE_3;
        m_supportSpawner.reset();
        // Stage 3 counts its bombing passes from zero, whatever stage 1 had reached.
        m_passCounter = 0;
        setRoot(initBehaviourStage3());
        if (hasHealth) {
            // Health is raised before the protection is lifted, because an unkillable boss may
            // have been shot down to nothing by now.
            health->setHealthPercent(m_boss, kHealthAfterSecondCharging);
            health->setDestroyWhenNoHealth(m_boss, true);
            health->setUnkillable(m_boss, false);
        }
        // Published last, so that listeners find the boss already in its new stage, with its new
        // tree and health.
        publish(std::string(events::string_event::DAAR_BOSS_DONE_CHARGING));
    } else if (m_chargingIndex == 0) {
        m_stage = STAGE_2;
        m_supportSpawner = makeSupportSpawner(m_drones, grelt::Id(kSupportDroneTag));
        // The spawner is not part of the tree and gets the blackboard by hand; its update() finds
        // the agent through it.
        m_supportSpawner->setBlackboard(&m_tree.getBlackboard());
        if (auto* weapons = m_world->findProcessor<WeaponComponentProcessor>();
            weapons != nullptr && weapons->has(m_boss)) {
            // Clears weapons 0 and 1 before lasers take their places, to match the laser leaf in
            // the stage 2 tree. Stage 3 uses the same leaf and leaves the weapons alone, so the
            // lasers carry over.
            weapons->removeWeapon(m_boss, 0);
            weapons->removeWeapon(m_boss, 1);
            weapons->setWeapon(m_boss, grelt::Id(kLaser), 0, kBulletGroup, 0);
            weapons->setWeapon(m_boss, grelt::Id(kLaser), 1, kBulletGroup, 0);
        }
        setRoot(initBehaviourStage2());
        if (hasHealth) {
            health->setHealthPercent(m_boss, kHealthAfterFirstCharging);
        }
        publish(std::string(events::string_event::DAAR_BOSS_DONE_CHARGING));
    }
}

void AIBoss_Daar::setRoot(BrainTree::NodePtr root) { m_tree.setRoot(std::move(root)); }

// In stage 1 bombs fall on even passes up to the limit: with a limit of 4, passes 0, 2 and 4 have
// them, 1 and 3 do not, and from 5 on there are none. In stage 3 the first four passes, 0 to 3,
// get half a draw, rounded down: 5 gives 2, and 1 gives 0.
std::int32_t AIBoss_Daar::bombCount() const {
    if (m_stage == STAGE_1) {
        if (m_passCounter % 2 != 0 || m_passCounter > m_bombs.maxTimesCanDrop) {
            return 0;
        }
        return grelt::utils::randIntRange(m_bombs.bombCountMin, m_bombs.bombCountMax);
    }
    if (m_stage == STAGE_3 && m_passCounter <= 3) {
        return grelt::utils::randIntRange(m_bombs.bombCountMin, m_bombs.bombCountMax) / 2;
    }
    return 0;
}

// Builds the pass shared by the fighting stages: set the attack's values, run the attack leaves
// side by side, set the breakaway's values, then fly off, with bombs if asked. The nodes run in
// the order they are added, so values must be added before the node that reads them.
BrainTree::NodePtr AIBoss_Daar::buildStageTree(std::initializer_list<BrainTree::NodePtr> attackLeaves,
                                               bool withBombs) {
    AIAgentState& state = *m_agent.getState();
    const FightParams& f = m_fight;
    AIBuilderNode attack = AIParallelSequence();
    for (const BrainTree::NodePtr& leaf : attackLeaves) {
        attack.addChild(AILeafNode(leaf));
    }
    // The wait limits the breakaway in time and the move limits it in distance; both run together.
    AIBuilderNode breakaway = AIParallelSequence().addChildren({
        AILeafNode(std::make_shared<AIState_Wait>()),
        AILeafNode(std::make_shared<AIState_MoveToPoint>()),
    });
    AIBuilderNode pass = AISequence();
    addAttackRunData(pass, {drawFrom(f.distWhenShoot), drawFrom(f.shootTime), f.tooNearTarget, f.tooNearTarget,
                            f.faceCoeff, std::nullopt});
    pass.addChild(attack);
    // The breakaway lasts the time to cover its distance at the present
    // speed, at most 12 s; a boss at rest breaks away for 1 s.
    addBreakawayData(pass, state,
                     {f.breakaway, f.tooNearPoint, f.thrustMultiplierWhenBreakingAway, f.faceCoeff,
                      BreakawaySettings::Heading::AHEAD, kLongestBreakAway, kRestingBreakAway});
    if (withBombs) {
        // Evaluated when the pass gets here and not while building, so it sees the stage and pass
        // number of that moment.
        pass.addChild(AISetData<std::int32_t>("bombs_count", [this] { return bombCount(); }));
        // Has to follow the draw above: the first pass is then number 0, which is even and drops
        // bombs. Counting first would make it number 1 and leave it without any.
        pass.addChild(AILeafNode(std::make_shared<AIState_Callback>([this] { ++m_passCounter; })));
        breakaway.addChild(AILeafNode(makeDropBombs(m_bombs)));
    }
    pass.addChild(breakaway);
    BrainTree::NodePtr root =
        AISelector().addChild(AIGuard([this] { return m_agent.isAlive(m_agent.getState()->target); }).addChild(pass)).node;
    root->setBlackboard(&m_tree.getBlackboard());
    return root;
}

BrainTree::NodePtr AIBoss_Daar::initBehaviourStage1() {
    return buildStageTree({std::make_shared<AIState_AttackCurrentTarget>(), std::make_shared<AIState_ApproachToTarget>()},
                          true);
}

// Without bombs the pass counter is not advanced either; the support drones take over the pressure
// in this stage.
BrainTree::NodePtr AIBoss_Daar::initBehaviourStage2() {
    return buildStageTree({std::make_shared<AIState_AttackLaser>(), std::make_shared<AIState_ApproachToTarget>()}, false);
}

// Adds the rocket leaf beside the laser and the approach, so the volley goes out during the same
// attack and not as a step of its own.
BrainTree::NodePtr AIBoss_Daar::initBehaviourStage3() {
    return buildStageTree({makeFireRockets(), std::make_shared<AIState_AttackLaser>(),
                           std::make_shared<AIState_ApproachToTarget>()},
                          true);
}

// Expects a live station of this name; enterCharging() checks for one before it calls.
BrainTree::NodePtr AIBoss_Daar::initBehaviourStageCharging(grelt::Id chargerName) {
    auto& sceneGraph = m_world->sceneGraph<grelt::SceneGraphComponentProcessor>();
    const grelt::Entity charger = sceneGraph.getByName(chargerName);
    // The goal lies 80 units behind the station along its own direction: a station at z = 100
    // facing +z puts it at z = 20.
    const glm::vec3 approach =
        sceneGraph.getWorldPosition(charger) - kChargerDistance * sceneGraph.getWorldDirection(charger);
    // The guards hold this state by reference and read the flags anew whenever they are asked, so
    // the state must live as long as the tree.
    AIAgentState& state = *m_agent.getState();
    // Both flags are cleared first, because the second charging runs on the same state and would
    // otherwise find its branches already closed by the first. After the event, two branches run
    // side by side: one flies to the goal and charges, the other waits 2 s and sends out the
    // drones. The node around them asks for two results, one from each branch, so neither ends the
    // phase alone. update() takes Success and Failure alike as the end.
    BrainTree::NodePtr root =
        AISequence()
            .addChildren({
                AISetData<float>("MoveToPoint_tooNearThreshold", m_charging.tooNearCharger),
                AISetData<float>("MoveToPoint_thrustMult", m_fight.thrustMultiplierWhenBreakingAway),
                AISetData<float>("MoveToPoint_facingCoeff", m_fight.faceCoeff),
                AISetData<glm::vec3>("MoveToPoint_toPos", approach),
                AISetData<bool>("drones_spawned", false),
                AISetData<bool>("charging_done", false),
                AILeafNode(std::make_shared<AIState_Callback>([] { publish(std::string(events::string_event::DAAR_BOSS_ENTERS_CHARGING)); })),
                AIParallelSequence(2, 2).addChildren({
                    AIGuard([&state] { return !state.getBool(kChargingDone, false); })
                        .addChild(AISequence().addChildren({
                            AILeafNode(std::make_shared<AIState_MoveToPoint>()),
                            AILeafNode(makeCharge(charger, *this)),
                        })),
                    AIGuard([&state] { return !state.getBool(kDronesSpawned, false); })
                        .addChild(AISequence().addChildren({
                            AISetData<float>("Wait_waitTime", kDronesDelaySeconds),
                            AILeafNode(std::make_shared<AIState_Wait>()),
                            AILeafNode(makeSpawnDrones(m_drones)),
                        })),
                }),
            })
            .node;
    root->setBlackboard(&m_tree.getBlackboard());
    return root;
}

} // namespace zorva

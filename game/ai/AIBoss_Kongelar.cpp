/*
 * Runs a boss that alternates between an attack phase and a break-away, and can be teleported out
 * of the latter. The tree writes the current phase into the agent state; onEvent reads it there
 * when a hit arrives and decides whether to raise a teleport request. update grants or refuses
 * that request, then ticks the tree, so a teleport takes effect on the tree in the same call. The
 * rocket leaf keeps its own count of activations to decide which attack phases may launch a
 * volley.
 */
#include "game/ai/AttackRun.h"
#include "game/ai/AIBoss_Kongelar.h"

#include <memory>

#include <json/value.h>

#include "engine/core/Random.h"
#include "engine/world/World.h"
#include "game/ai/AIDataKeys.h"
#include "game/ai/AIState_ApproachToTarget.h"
#include "game/ai/AIState_AttackCurrentTarget.h"
#include "game/ai/AIState_MoveToPoint.h"
#include "game/ai/AIState_Wait.h"
#include "game/ai/AiParamReader.h"
#include "game/ai/BossTeleport.h"
#include "game/ai/FacingWindow.h"
#include "game/ai/tree/AIBuilderNode.h"
#include "game/ai/tree/Blackboard.h"
#include "game/app/Geometry.h"
#include "game/gameplay/IAIAgentBehaviour.h"
#include "game/gameplay/AIAgentState.h"
#include "game/gameplay/LoaderReports.h"
#include "game/gameplay/MissileLauncherComponentProcessor.h"

namespace zorva {

namespace {

// The AISetData nodes in initBehaviour spell this key and "discard_breakaway" out as text; the
// spellings must stay equal, or onEvent and the discard leaf would read keys that the tree does
// not write.
constexpr grelt::Id kKongelarState{"boss_4_state"};
constexpr grelt::Id kKongelarAttack{"attack"};
constexpr grelt::Id kKongelarBreakaway{"breakaway"};
constexpr grelt::Id kKongelarDiscardBreakaway{"discard_breakaway"};
constexpr float kKongelarLongestWait = 12.0f;
constexpr float kKongelarRocketWindow = 3.0f;
// Rockets go only with the boss pointing at the target almost exactly.
constexpr float kKongelarRocketFacingMin = 0.99f;
constexpr float kKongelarRocketFacingMax = 1.0f;

// The rocket volley of an attack phase, on the activations the schedule
// allows: within 3 s of game time, once the boss faces its target closely
// at any moment of a frame (the window's last frame included). Succeeds when
// the volley left or the time ran out; fails when the launcher had nothing
// to fire or the target is gone.
class KongelarBossFireRockets final : public BrainTree::Leaf {
public:
    Status update() override;
    void initialize() override;

private:
    FacingWindow m_window{kKongelarRocketFacingMin, kKongelarRocketFacingMax};
    // Not cleared by initialize, so it counts attack phases for as long as the leaf exists.
    std::int32_t m_activationCount = 0;
    float m_timeLeft = 0.0f;
    bool m_mayFire = false;
};

void KongelarBossFireRockets::initialize() {
    // Asked before the count goes up: the first activation passes 0 and may not fire, the third
    // passes 2 and may.
    m_mayFire = AIBoss_Kongelar::mayFireAfter(m_activationCount);
    m_activationCount += 1;
    m_timeLeft = kKongelarRocketWindow;
    m_window.reset();
}

BrainTree::Node::Status KongelarBossFireRockets::update() {
    AIAgent& agent = agentOf(blackboard);
    const AIAgentState& state = *agent.getState();
    // Evaluated before the clock is looked at, so a boss that comes to face its target in the
    // frame the time runs out still fires.
    const bool facing = m_window.met(state);
    m_timeLeft -= agent.getFrameTime();
    if (!m_mayFire || !facing) {
        // An activation without a volley also lasts the full window: at 0.5 s a frame, the sixth
        // update brings the time to 0 and succeeds.
        return m_timeLeft <= 0.0f ? Status::Success : Status::Running;
    }
    // The one attempt is used up here, whether or not the launcher then fires.
    m_mayFire = false;
    if (!agent.isAlive(state.target)) {
        return Status::Failure;
    }
    grelt::World* world = agent.getWorld();
    auto* launchers = world != nullptr ? world->findProcessor<MissileLauncherComponentProcessor>() : nullptr;
    // A boss without a launcher has nothing to fire, like one that ran out.
    const bool fired = launchers != nullptr && launchers->fire(state.self, state.target);
    return fired ? Status::Success : Status::Failure;
}

// Ends the break-away once a teleport has discarded it.
class KongelarBossCheckDiscardBreakaway final : public BrainTree::Leaf {
public:
    // Never succeeds: it stays Running until update sets the flag, and then fails.
    Status update() override {
        return agentStateOf(blackboard).getBool(kKongelarDiscardBreakaway, false) ? Status::Failure : Status::Running;
    }
};

} // namespace

// Activations 4, 6, 8 and 9 get no volley: with 8 before it the ninth fails the "> 8" test, while
// the tenth, with 9, passes.
bool AIBoss_Kongelar::mayFireAfter(std::int32_t activationsBefore) {
    switch (activationsBefore) {
    case 2:
    case 4:
    case 6:
        return true;
    default:
        return activationsBefore > 8;
    }
}

AIBoss_Kongelar::AIBoss_Kongelar() = default;

AIBoss_Kongelar::~AIBoss_Kongelar() = default;

void AIBoss_Kongelar::onEvent(grelt::Id event) {
    const AIAgentState* state = m_agent.getState();
    if (event != IAIAgentBehaviour::kTakingFire || state == nullptr) {
        return;
    }
    // Hits in the attack phase, or with the target at 20 or nearer, raise no request here; the
    // low-health rule below can still do so.
    if (state->getId(kKongelarState, grelt::Id()) == kKongelarBreakaway && state->distanceToTarget > kNearestTeleportDistance) {
        m_teleportRequested = true;
    }
    // Reached only when no request is pending, so a hit that already asked through the rule above
    // leaves the count alone even at low health. Setting the count to 0 makes the next request
    // taken a granted one.
    if (!m_teleportRequested && m_lowHealthTeleportArmed && state->health < kLowHealth) {
        // Disarming does not stop the current hit: it still raises its request, and later ones no
        // longer pass this test.
        if (m_teleportCount >= 4) {
            m_lowHealthTeleportArmed = false;
        }
        m_teleportRequested = true;
        m_teleportRequests = 0;
    }
    // This alone enforces the limit. It is enough because requests are raised nowhere but in this
    // method, so update never finds one after the seventh teleport.
    if (m_teleportCount >= kMostTeleports) {
        m_teleportRequested = false;
    }
}

void AIBoss_Kongelar::init(AIAgentState* state, const Json::Value& data) {
    const AiParamReader read(data);
    m_params.shootTime = read.range("shoot_time");
    m_params.breakaway = read.range("breakaway");
    m_params.tooNearShoot = read.number("toonear_shoot");
    m_params.tooNearBreakaway = read.number("toonear_breakaway");
    m_params.breakawayThrust = read.number("breakaway_thrust");
    m_params.faceCoeff = read.number("face_coeff");
    const std::int32_t missileShots = read.integer("max_missile_shots", 1);
    m_agent.setState(state);
    m_tree.getBlackboard().setAgent(&m_agent);
    if (state == nullptr) {
        return;
    }
    loadBossMissiles(m_agent.getWorld(), state->self, missileShots, "Kongelar");
    m_tree.setRoot(initBehaviour());
}

// The cadence is asked to the left of the &&, so it receives the time of every frame, including
// those without a request.
void AIBoss_Kongelar::update(float dt) {
    AIAgentState* state = m_agent.getState();
    if (state == nullptr) {
        return;
    }
    m_agent.setFrameTime(dt);
    // Requests are taken once a tuned frame of game time: the hits of a
    // beam, one a frame, ask as often at any frame rate.
    if (m_requestCadence.due(dt) && m_teleportRequested) {
        // Counts the requests taken so far: 0 and 3 are granted, 1 and 2 refused, which makes the
        // 1st and 4th succeed.
        const std::int32_t n = m_teleportRequests;
        if (n % 3 == 0) {
            // Must come before the move, since the effects belong at the position the boss is
            // leaving.
            animateTeleportation();
            if (grelt::World* world = m_agent.getWorld()) {
                BossTeleport::moveAroundOrigin(*world, state->self, kTeleportRadius);
            }
            // Set ahead of the tree's tick, so the discard leaf can see it in this same update. If
            // the boss was attacking, the next break-away clears the flag as it starts and is
            // flown as usual.
            state->setBool(kKongelarDiscardBreakaway, true);
            m_teleportCount += 1;
        }
        // A refused request is dropped as well, but still counts towards the next grant.
        m_teleportRequested = false;
        m_teleportRequests = n + 1;
    }
    m_tree.update();
}

void AIBoss_Kongelar::animateTeleportation() {
    if (grelt::World* world = m_agent.getWorld()) {
        BossTeleport::departFrom(*world, m_agent.getState()->position);
    }
}

BrainTree::NodePtr AIBoss_Kongelar::initBehaviour() {
    const Params& p = m_params;
    AIAgentState& state = *m_agent.getState();
    AIBuilderNode pass = AISequence();
    // The shooting distance is a constant here, not a draw from a range, and one near limit serves
    // both shooting and approach.
    addAttackRunData(pass, {[] { return kShootingDistance; }, drawFrom(p.shootTime), p.tooNearShoot, p.tooNearShoot,
                            p.faceCoeff, std::nullopt});
    pass.addChildren({
        AISetData<grelt::Id>("boss_4_state", kKongelarAttack),
        AIParallelSequence(2, 2).addChildren({
            AILeafNode(std::make_shared<KongelarBossFireRockets>()),
            AILeafNode(std::make_shared<AIState_AttackCurrentTarget>()),
            AILeafNode(std::make_shared<AIState_ApproachToTarget>()),
        }),
    });
    addBreakawayData(pass, state,
                     {p.breakaway, p.tooNearBreakaway, p.breakawayThrust, p.faceCoeff, BreakawaySettings::Heading::ANY,
                      kKongelarLongestWait, kKongelarLongestWait});
    pass.addChildren({
        AISetData<grelt::Id>("boss_4_state", kKongelarBreakaway),
        AISetData<bool>("discard_breakaway", false),
        AIParallelSequence().addChildren({
            AILeafNode(std::make_shared<AIState_Wait>()),
            AILeafNode(std::make_shared<AIState_MoveToPoint>()),
            AILeafNode(std::make_shared<KongelarBossCheckDiscardBreakaway>()),
        }),
    });
    // The guard looks the target up each time it is asked, so a change of target after the tree
    // was built is noticed.
    BrainTree::NodePtr root =
        AISequence()
            .addChildren({
                AIGuard([this] { return m_agent.isAlive(m_agent.getState()->target); }).addChild(pass),
            })
            .node;
    root->setBlackboard(&m_tree.getBlackboard());
    return root;
}

} // namespace zorva

/*
 * Runs the boss's fight as a sequence of two leaves, an attack pass and a break-away, behind a
 * guard that requires a live target. Each leaf drives ready-made movement and shooting leaves held
 * as members, and passes them their parameters as named values in the agent's state. init() reads
 * the settings, ties agent, state and blackboard together and builds the tree; update() hands over
 * the frame time and then ticks it. Counters kept in the two leaves carry the volley schedule and
 * the teleport limit from one pass to the next.
 */
#include "game/ai/AIBoss_Atria.h"

#include <memory>

#include <json/value.h>

#include "engine/core/Random.h"
#include "engine/world/World.h"
#include "game/ai/AIDataKeys.h"
#include "game/ai/AIState_ApproachToTarget.h"
#include "game/ai/AIState_AttackCurrentTarget.h"
#include "game/ai/AIState_MaintainTargetUp.h"
#include "game/ai/AIState_MoveToPoint.h"
#include "game/ai/AIState_Wait.h"
#include "game/ai/AiParamReader.h"
#include "game/ai/BossTeleport.h"
#include "game/ai/FacingWindow.h"
#include "game/ai/tree/AIBuilderNode.h"
#include "game/ai/tree/Blackboard.h"
#include "game/app/Geometry.h"
#include "game/gameplay/AIAgentState.h"
#include "game/gameplay/LoaderReports.h"
#include "game/gameplay/MissileLauncherComponentProcessor.h"

namespace zorva {

namespace {

constexpr float kAtriaLongestWait = 12.0f;
constexpr float kAtriaVolleyHealth = 0.5f;
// A volley needs the boss facing the target closely, but not dead on, at
// some moment of a frame.
constexpr float kAtriaVolleyFacingMin = 0.7f;
constexpr float kAtriaVolleyFacingMax = 1.0f;

// One attack pass. It drives its own approach, attack and maintain-up
// leaves directly; only the approach decides when the pass ends.
class AIBossAtria_StateAttack final : public BrainTree::Leaf {
public:
    explicit AIBossAtria_StateAttack(const AIBoss_Atria::Settings& settings) : m_settings(settings) {}

    Status update() override;
    void initialize() override;

private:
    AIBoss_Atria::Settings m_settings;
    AIState_AttackCurrentTarget m_attack;
    AIState_ApproachToTarget m_approach;
    AIState_MaintainTargetUp m_maintainUp;
    FacingWindow m_volleyWindow{kAtriaVolleyFacingMin, kAtriaVolleyFacingMax};
    // Counts the passes begun at half health or less. It is not reset between passes, so the
    // schedule runs on through the fight.
    std::int32_t m_attackCounter = 0;
    // Set when an armed pass begins and cleared when the facing window is met. A volley not fired
    // by then is lost if the next pass, begun at half health or less, is unarmed.
    bool m_missile = false;
};

// The three inner leaves are members, not children in the tree, so they are given the blackboard
// by hand.
void AIBossAtria_StateAttack::initialize() {
    m_attack.setBlackboard(blackboard);
    m_approach.setBlackboard(blackboard);
    m_maintainUp.setBlackboard(blackboard);
    AIAgentState& state = agentStateOf(blackboard);
    if (state.health <= kAtriaVolleyHealth) {
        // Uses the count before raising it: the first such pass sees 0 and arms a volley, the
        // second sees 1 and does not.
        m_missile = AIBoss_Atria::armsVolley(m_attackCounter);
        m_attackCounter += 1;
    }
    // The parameters go into the state before the inner leaves are initialized; a leaf reading
    // them in its initialize() would otherwise find those of the previous pass.
    state.setFloat(ai_keys::AttackCurrentTarget_distWhenStartShoot, AIBoss_Atria::kShootingDistance);
    state.setFloat(ai_keys::AttackCurrentTarget_shootTime,
                   grelt::utils::randFloatRange(m_settings.shootTime.x, m_settings.shootTime.y));
    state.setFloat(ai_keys::AttackCurrentTarget_minShootingDist, m_settings.shootTooNear);
    state.setFloat(ai_keys::ApproachToTarget_tooNearThreshold, m_settings.shootTooNear);
    // The divisor of 30 to 40 gives a coefficient between 0.025 and about 0.033, drawn anew for
    // each pass.
    state.setFloat(ai_keys::ApproachToTarget_thrustCoeff, 1.0f / grelt::utils::randFloatRange(30.0f, 40.0f));
    state.setFloat(ai_keys::ApproachToTarget_facingCoeff, m_settings.faceCoeff);
    state.setFloat(ai_keys::MaintainTargetUp_coeff, m_settings.maintainUp);
    m_attack.initialize();
    m_approach.initialize();
    m_maintainUp.initialize();
    m_volleyWindow.reset();
}

BrainTree::Node::Status AIBossAtria_StateAttack::update() {
    const Status approach = m_approach.update();
    m_attack.update();
    m_maintainUp.update();
    AIAgent& agent = agentOf(blackboard);
    const AIAgentState& state = *agent.getState();
    // The facing is swept over the frame: a boss that turns through the
    // window within one long frame fires as over several short ones.
    const bool facing = m_volleyWindow.met(state);
    // The window is sampled before this test, on every frame, so the sweep has no gaps while no
    // volley is armed. Health is checked again because it may have risen since the pass began; the
    // volley then stays armed.
    if (m_missile && facing && state.health <= kAtriaVolleyHealth) {
        // The launcher refuses a dead target or a boss without a launcher;
        // the armed volley is spent either way.
        grelt::World* world = agent.getWorld();
        auto* launchers = world != nullptr ? world->findProcessor<MissileLauncherComponentProcessor>() : nullptr;
        if (launchers != nullptr && agent.isAlive(state.target)) {
            launchers->fire(state.self, state.target);
        }
        m_missile = false;
    }
    // A failed approach also counts as running, so the pass goes on until the approach succeeds.
    return approach == Status::Success ? Status::Success : Status::Running;
}

// One break-away: to a random point nearby, or for as long as the flight
// there would take; or, when armed, a teleport 2 to 3 s in.
class AIBossAtria_StateBreakaway final : public BrainTree::Leaf {
public:
    explicit AIBossAtria_StateBreakaway(const AIBoss_Atria::Settings& settings)
        : m_settings(settings), m_wait(grelt::Id()) {}

    Status update() override;
    void initialize() override;

    std::int32_t getTeleportCount() const { return m_teleportCount; }

private:
    void animateTeleportation(AIAgent& agent);

    AIBoss_Atria::Settings m_settings;
    AIState_MoveToPoint m_move;
    AIState_Wait m_wait;
    // Left alone by initialize(), so the limit covers all break-aways of this leaf and not each
    // one.
    std::int32_t m_teleportCount = 0;
    float m_teleportTime = 0.0f;
    bool m_teleportArmed = false;
    float m_elapsed = 0.0f;
};

void AIBossAtria_StateBreakaway::initialize() {
    AIAgentState& state = agentStateOf(blackboard);
    // One distance serves both the destination and the waiting time, which keeps the two in step:
    // a draw of 150 puts the point 150 units from the present position and times a flight of 150.
    const float m = grelt::utils::randFloatRange(m_settings.breakaway.x, m_settings.breakaway.y);
    state.setFloat(ai_keys::MoveToPoint_tooNearThreshold, m_settings.breakawayTooNear);
    state.setFloat(ai_keys::MoveToPoint_thrustMult, m_settings.breakawayThrustMult);
    state.setFloat(ai_keys::MoveToPoint_facingCoeff, m_settings.faceCoeff);
    state.setVec3(ai_keys::MoveToPoint_toPos, state.position + m * utils::randomUnitVector());
    state.setFloat(ai_keys::Wait_waitTime, flightTime(m, state.velocity, kAtriaLongestWait, kAtriaLongestWait));
    m_move.setBlackboard(blackboard);
    m_wait.setBlackboard(blackboard);
    m_move.initialize();
    m_wait.initialize();
    m_teleportTime = grelt::utils::randFloatRange(2.0f, 3.0f);
    // Drawn afresh each time, so a teleport armed in a break-away that ended early is not carried
    // over as such.
    m_teleportArmed = grelt::utils::randFloatRange(0.0f, 1.0f) < 0.5f;
    m_elapsed = 0.0f;
}

BrainTree::Node::Status AIBossAtria_StateBreakaway::update() {
    const Status wait = m_wait.update();
    const Status move = m_move.update();
    AIAgent& agent = agentOf(blackboard);
    m_elapsed += agent.getFrameTime();
    // Tested before the results of the move and the wait, so a teleport that falls due on the
    // frame either of them finishes still takes place.
    if (m_teleportCount < AIBoss_Atria::kMostTeleports && m_teleportArmed && m_elapsed >= m_teleportTime) {
        animateTeleportation(agent);
        return Status::Success;
    }
    // The wait bounds the break-away: a boss that never reaches its point still returns to the
    // attack when the time is up.
    return move == Status::Success || wait == Status::Success ? Status::Success : Status::Running;
}

// The teleport is disarmed and counted first, so it uses up one of the allowed ones even without a
// world. The departure is marked at the snapshot's position before the boss is moved.
void AIBossAtria_StateBreakaway::animateTeleportation(AIAgent& agent) {
    m_teleportArmed = false;
    m_teleportCount += 1;
    grelt::World* world = agent.getWorld();
    if (world == nullptr) {
        return;
    }
    const AIAgentState& state = *agent.getState();
    BossTeleport::departFrom(*world, state.position);
    BossTeleport::moveAroundOrigin(*world, state.self, AIBoss_Atria::kTeleportRadius);
}

} // namespace

// Counts 7 and 8 both give false, since 8 reaches the default and is not above 8; from 9 on the
// answer is true.
bool AIBoss_Atria::armsVolley(std::int32_t passesBefore) {
    switch (passesBefore) {
    case 0:
    case 2:
    case 4:
    case 6:
        return true;
    default:
        return passesBefore > 8;
    }
}

AIBoss_Atria::AIBoss_Atria() = default;

AIBoss_Atria::~AIBoss_Atria() = default;

// The order matters. The settings are complete before the tree is built, because each leaf copies
// them when made, and the agent has its state before getWorld() is asked, because the state may
// supply the world. With a null state no missiles are loaded and no tree is built.
void AIBoss_Atria::init(AIAgentState* state, const Json::Value& data) {
    const AiParamReader read(data);
    m_settings.shootTime = read.range("shoot_time");
    m_settings.breakaway = read.range("breakaway");
    m_settings.shootTooNear = read.number("shoot_too_near");
    m_settings.breakawayTooNear = read.number("breakaway_too_near");
    m_settings.breakawayThrustMult = read.number("breakaway_thrust_mult");
    m_settings.faceCoeff = read.number("face_coeff");
    m_settings.maintainUp = read.number("maintain_up");
    const std::int32_t missileShots = read.integer("max_missile_shots", 1);
    m_agent.setState(state);
    m_tree.getBlackboard().setAgent(&m_agent);
    if (state == nullptr) {
        return;
    }
    loadBossMissiles(m_agent.getWorld(), state->self, missileShots, "Atria");
    m_tree.setRoot(initBehaviour());
}

void AIBoss_Atria::update(float dt) {
    // The guard in the tree dereferences the state without a test and relies on this return.
    if (m_agent.getState() == nullptr) {
        return;
    }
    m_agent.setFrameTime(dt);
    m_tree.update();
}

std::int32_t AIBoss_Atria::getTeleportCount() const {
    // The cast holds because initBehaviour() is the one place that sets the pointer, and it stores
    // this very type. Before that it is null and the count is 0.
    const auto* breakaway = static_cast<const AIBossAtria_StateBreakaway*>(m_breakaway);
    return breakaway != nullptr ? breakaway->getTeleportCount() : 0;
}

BrainTree::NodePtr AIBoss_Atria::initBehaviour() {
    auto breakaway = std::make_shared<AIBossAtria_StateBreakaway>(m_settings);
    // A plain pointer, valid as long as the tree keeps the leaf it shares ownership of.
    m_breakaway = breakaway.get();
    BrainTree::NodePtr root =
        AISequence()
            .addChildren({
                AIGuard([this] { return m_agent.isAlive(m_agent.getState()->target); })
                    .addChild(AISequence().addChildren({
                        AILeafNode(std::make_shared<AIBossAtria_StateAttack>(m_settings)),
                        AILeafNode(breakaway),
                    })),
            })
            .node;
    // The leaves find the agent through this blackboard, which init() has already given it.
    root->setBlackboard(&m_tree.getBlackboard());
    return root;
}

} // namespace zorva

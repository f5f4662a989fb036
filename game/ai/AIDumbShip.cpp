/*
 * Builds and ticks the behaviour tree of a fighter: attack passes while it has a live target, and
 * a dash out of the fight once the player has hurt it enough. init reads the tuning and builds the
 * tree from it, onEvent merely raises a request, and update lets the tree act on that request. The
 * nodes talk through the agent's AI data: setter nodes write values under string keys and the
 * leaves behind them read those values, so a setter has to stay ahead of its reader. The attack
 * pass is static, so another behaviour can build its own tree around it.
 */
#include "game/ai/AIDumbShip.h"

#include <algorithm>
#include <limits>
#include <string>

#include <glm/geometric.hpp>
#include <json/value.h>

#include "engine/core/Random.h"
#include "game/ai/AIDataKeys.h"
#include "game/ai/AttackRun.h"
#include "game/ai/AiParamReader.h"
#include "game/ai/AIState_ApproachToTarget.h"
#include "game/ai/AIState_AttackCurrentTarget.h"
#include "game/ai/AIState_DoBarrelRoll.h"
#include "game/ai/AIState_MaintainTargetUp.h"
#include "game/ai/AIState_MoveToPoint.h"
#include "game/ai/AIState_Wait.h"
#include "game/ai/tree/AIBuilderNode.h"
#include "game/ai/tree/AIState_Callback.h"
#include "game/ai/tree/Blackboard.h"
#include "game/app/Geometry.h"
#include "game/app/LenientJson.h"
#include "game/gameplay/IAIAgentBehaviour.h"
#include "game/gameplay/AIAgentState.h"
#include "game/gameplay/LoaderReports.h"

namespace zorva {

namespace {

// The evasion sequence in initBehaviour writes escape_chance to escape_barrellImpulse under these
// same spellings. A key renamed on one side alone would leave the leaf with its fallback of 0.
constexpr grelt::Id kEscapeChance{"escape_chance"};
constexpr grelt::Id kEscapeMagnitude{"escape_magn"};
constexpr grelt::Id kEscapeFacing{"escape_faceCoeff"};
constexpr grelt::Id kEscapeThrust{"escape_thrust"};
constexpr grelt::Id kEscapeTooNear{"escape_tooNear"};
constexpr grelt::Id kEscapeRollImpulse{"escape_barrellImpulse"};
constexpr grelt::Id kEscapeTimeout{"escape_wait_timeout"};
constexpr grelt::Id kTimesEscaped{"times_escaped"};
constexpr grelt::Id kEscaping{"ai_escaping"};

// A break-away waits at most this long for its point, an escape this long.
constexpr float kBreakAwayLongestWait = 12.0f;
constexpr float kEscapeLongestWait = 10.0f;
// Shared by the roll of the break-away and the roll of the escape.
constexpr float kRollSeconds = 0.5f;

// The dash up or down relative to the target, flown once in the agent's
// life (the count is kept in its AI data) and only with the chance the tree
// wrote before it. While it flies, the agent's data says it is escaping,
// which hides its HUD marker.
class AIDumb_TryEscape final : public BrainTree::Leaf {
public:
    explicit AIDumb_TryEscape(std::int32_t maxEscapes) : m_maxEscapes(maxEscapes) {}

    Status update() override;
    void initialize() override;
    void terminate(Status status) override;

private:
    // Set when a run has nothing to fly; initialize clears it at the start of a run.
    bool m_done = false;
    std::int32_t m_maxEscapes;
    // Null until a dash is first begun, and built afresh for each dash.
    std::shared_ptr<BrainTree::ParallelSequence> m_escapeTree;
};

// Decides whether this run flies a dash and, if so, builds a small tree for it. Both refusals, the
// count used up and the draw lost, leave through m_done, which makes update report Success at
// once.
void AIDumb_TryEscape::initialize() {
    AIAgent& agent = agentOf(blackboard);
    AIAgentState& state = *agent.getState();
    m_done = false;
    const std::int32_t escapes = state.getInt(kTimesEscaped, 0);
    if (escapes >= m_maxEscapes) {
        m_done = true;
        return;
    }
    // Counted before the chance is drawn, so a lost draw spends the escape too. With a limit of 1
    // and a chance of 0.3, a ship that draws 0.6 flies no dash now, and its next run finds 1 >= 1
    // and stops above.
    state.setInt(kTimesEscaped, escapes + 1);
    const float chance = state.getFloat(kEscapeChance, 0.0f);
    const float magnitude = state.getFloat(kEscapeMagnitude, 0.0f);
    const float facing = state.getFloat(kEscapeFacing, 0.0f);
    const float thrust = state.getFloat(kEscapeThrust, 0.0f);
    const float tooNear = state.getFloat(kEscapeTooNear, 0.0f);
    if (grelt::utils::randFloatRange(0.0f, 1.0f) >= chance) {
        m_done = true;
        return;
    }
    // Up or down with even odds. From position (10, 0, 0) with a magnitude of 200 and targetUp (0,
    // 1, 0), the point is (10, 200, 0) or (10, -200, 0).
    const glm::vec3 direction = grelt::utils::randFloatRange(0.0f, 1.0f) < 0.5f ? -state.targetUp : state.targetUp;
    const glm::vec3 point = state.position + magnitude * direction;

    m_escapeTree = std::make_shared<BrainTree::ParallelSequence>(1, 1, false);
    state.setFloat(ai_keys::MoveToPoint_tooNearThreshold, tooNear);
    state.setVec3(ai_keys::MoveToPoint_toPos, point);
    state.setFloat(ai_keys::MoveToPoint_facingCoeff, facing);
    state.setFloat(ai_keys::MoveToPoint_thrustMult, thrust);
    // The magnitude stands for the distance to fly, which holds as long as targetUp has unit
    // length. The result is stored under the escape's own key, which is handed to the Wait leaf
    // below.
    state.setFloat(kEscapeTimeout, flightTime(magnitude, state.velocity, kEscapeLongestWait, kEscapeLongestWait));
    state.setVec3(ai_keys::DoBarrelRoll_destPos, point);
    // The escape asks for its roll with probability 1 whatever doesBarrelRoll and barrelRollProb
    // say. attackPass writes its own roll values again before its next roll, so these do not carry
    // over.
    state.setFloat(ai_keys::DoBarrelRoll_probability, 1.0f);
    state.setFloat(ai_keys::DoBarrelRoll_impulseMagnZ, state.getFloat(kEscapeRollImpulse, 0.0f));
    m_escapeTree->addChild(std::make_shared<AIState_MoveToPoint>());
    m_escapeTree->addChild(std::make_shared<AIState_Wait>(kEscapeTimeout));
    m_escapeTree->addChild(std::make_shared<AIState_DoBarrelRoll>(kRollSeconds));
    // This tree hangs outside the main one, so it has to be given the blackboard here; leaves find
    // their agent through it.
    m_escapeTree->setBlackboard(blackboard);
    agent.setDataBool(kEscaping, true);
}

BrainTree::Node::Status AIDumb_TryEscape::update() {
    // m_done has to be tested as well as the pointer: after a dash the old tree is still held, and
    // a later refused run must not tick it again.
    if (m_done || !m_escapeTree) {
        return Status::Success;
    }
    return m_escapeTree->update();
}

// Clears the flag whatever status the leaf ended with, also after a run that flew nothing.
void AIDumb_TryEscape::terminate(Status) { agentOf(blackboard).setDataBool(kEscaping, false); }

} // namespace

AIDumbShip::Params::Params(const Json::Value& data) {
    if (!data.isObject()) {
        return;
    }
    const auto wrongType = [](const char* key) {
        reportLoaderProblem("ai", std::string("\"") + key + "\" is of the wrong type; its default stays");
    };
    // The field's present value goes in as the default, so the initialisers in the header are the
    // one place where defaults are kept: without "barrelRollMagn" the field stays at 1.
    const auto number = [&](const char* key, float& field) { field = lenient::readFloat(data, key, field, wrongType); };
    const auto flag = [&](const char* key, bool& field) { field = lenient::readBool(data, key, field, wrongType); };
    number("hpWhenStartEvade_min", hpWhenStartEvade_min);
    number("hpWhenStartEvade_max", hpWhenStartEvade_max);
    number("breakAwayMagnitude_min", breakAwayMagnitude_min);
    number("breakAwayMagnitude_max", breakAwayMagnitude_max);
    number("evadeMagnitude_min", evadeMagnitude_min);
    number("evadeMagnitude_max", evadeMagnitude_max);
    number("distWhenStartShoot_min", distWhenStartShoot_min);
    number("distWhenStartShoot_max", distWhenStartShoot_max);
    number("shootTime_min", shootTime_min);
    number("shootTime_max", shootTime_max);
    number("barrelRollMagn", barrelRollMagn);
    number("barrelRollProb", barrelRollProb);
    number("tooNearDistToTarget", tooNearDistToTarget);
    number("tooNearDistToPoint", tooNearDistToPoint);
    number("thrustMultiplierWhenEvade", thrustMultiplierWhenEvade);
    number("thrustMultiplierWhenBreakingAway", thrustMultiplierWhenBreakingAway);
    number("face_coeff", face_coeff);
    number("startWithAttackProbability", startWithAttackProbability);
    number("evadeChance", evadeChance);
    number("maintainTargetUpCoeff", maintainTargetUpCoeff);
    flag("doesBarrelRoll", doesBarrelRoll);
    flag("maintainTargetUp", maintainTargetUp);
}

AIDumbShip::AIDumbShip() = default;

AIDumbShip::~AIDumbShip() = default;

void AIDumbShip::onEvent(grelt::Id event) {
    const AIAgentState* state = m_agent.getState();
    if (event != IAIAgentBehaviour::kTakingFire || state == nullptr) {
        return;
    }
    // Strictly below the share: when neither health key is given the share is 0, and a ship with
    // 0.1 health left does not ask to evade. Further hits before the next tick change nothing, as
    // the request is a plain flag.
    if (state->lastHitByPlayer && state->health < m_evadeHealth) {
        m_evadeRequested = true;
    }
}

// The order matters: initBehaviour dereferences the agent's state and copies numbers out of
// m_params, so both must be in place before the tree is built. The state must not be null.
void AIDumbShip::init(AIAgentState* state, const Json::Value& data) {
    m_agent.setState(state);
    m_params = Params(data);
    m_tree.getBlackboard().setAgent(&m_agent);
    m_tree.setRoot(initBehaviour());
    // With a probability of 0.25, a draw of 0.1 attacks at once, while a draw of 0.6 sets
    // forceSuccess and the first attack run is skipped.
    const bool attackAtOnce = grelt::utils::randFloatRange(0.0f, 1.0f) < m_params.startWithAttackProbability;
    state->setBool(ai_keys::AttackCurrentTarget_forceSuccess, !attackAtOnce);
    // Drawn once, so the share stays the same for the life of the ship instead of changing with
    // each hit.
    m_evadeHealth = grelt::utils::randFloatRange(m_params.hpWhenStartEvade_min, m_params.hpWhenStartEvade_max);
}

void AIDumbShip::update(float dt) {
    AIAgentState* state = m_agent.getState();
    if (state == nullptr) {
        return;
    }
    // Set before the tree runs, because leaves take their time step from the agent.
    m_agent.setFrameTime(dt);
    m_tree.update();
    // Only the first attack run may be skipped.
    state->setBool(ai_keys::AttackCurrentTarget_forceSuccess, false);
}

// Dereferences the state without a test; the guard that calls it runs inside update, which has
// already returned if there is none.
bool AIDumbShip::mayAttack() const {
    const AIAgentState& state = *m_agent.getState();
    return m_agent.isAlive(state.target) && !m_evadeRequested;
}

BrainTree::NodePtr AIDumbShip::attackPass(const Params& p, AIAgentState& state) {
    // The roll leaf stays in the tree even for ships that do not roll; switching doesBarrelRoll
    // off turns the default chance of 0.5 into 0.
    const float rollChance = p.doesBarrelRoll ? p.barrelRollProb : 0.0f;
    AIBuilderNode pass = AISequence();
    addAttackRunData(pass, {drawFrom({p.distWhenStartShoot_min, p.distWhenStartShoot_max}),
                            drawFrom({p.shootTime_min, p.shootTime_max}), p.tooNearDistToTarget, p.tooNearDistToTarget,
                            p.face_coeff, p.maintainTargetUpCoeff});
    // Shooting, closing in and keeping the target's up direction run side by side, on the run data
    // added just before.
    pass.addChild(AIParallelSequence().addChildren({
        AILeafNode(std::make_shared<AIState_AttackCurrentTarget>()),
        AILeafNode(std::make_shared<AIState_ApproachToTarget>()),
        AILeafNode(std::make_shared<AIState_MaintainTargetUp>()),
    }));
    addBreakawayData(pass, state,
                     {{p.breakAwayMagnitude_min, p.breakAwayMagnitude_max}, p.tooNearDistToPoint,
                      p.thrustMultiplierWhenBreakingAway, p.face_coeff, BreakawaySettings::Heading::AHEAD,
                      kBreakAwayLongestWait, kBreakAwayLongestWait});
    // The roll's destination is a callback, not a value, because the break-away point is chosen
    // while the tree runs and is unknown when it is built. The roll thus aims at the same point as
    // the flight.
    return pass
        .addChildren({
            AISetData<glm::vec3>(
                "DoBarrelRoll_destPos",
                [&state] { return state.getVec3(ai_keys::MoveToPoint_toPos, glm::vec3(0.0f)); }),
            AISetData<float>("DoBarrelRoll_probability", rollChance),
            AISetData<float>("DoBarrelRoll_impulseMagnZ", p.barrelRollMagn),
            AIParallelSequence().addChildren({
                AILeafNode(std::make_shared<AIState_Wait>()),
                AILeafNode(std::make_shared<AIState_MoveToPoint>()),
                AILeafNode(std::make_shared<AIState_DoBarrelRoll>(kRollSeconds)),
            }),
        })
        .node;
}

BrainTree::NodePtr AIDumbShip::initBehaviour() {
    const Params& p = m_params;
    AIAgentState& state = *m_agent.getState();
    // A plain number fixed while the tree is built, unlike the ranges handed to drawFrom in
    // attackPass.
    const float escapeMagnitude = grelt::utils::randFloatRange(p.evadeMagnitude_min, p.evadeMagnitude_max);

    // With a live target and no request, the guard lets the attack pass run. A request or a lost
    // target closes the guard and the selector falls to the evasion sequence. That sequence clears
    // the request first, so the guard can open again once the escape is over.
    BrainTree::NodePtr root =
        AISelector()
            .addChildren({
                AISelector().addChildren({
                    AIGuard([this] { return mayAttack(); }).addChild(AIBuilderNode(attackPass(p, state))),
                    AISequence().addChildren({
                        AILeafNode(std::make_shared<AIState_Callback>([this] { m_evadeRequested = false; })),
                        AISetData<float>("escape_chance", p.evadeChance),
                        AISetData<float>("escape_magn", escapeMagnitude),
                        AISetData<float>("escape_faceCoeff", p.face_coeff),
                        AISetData<float>("escape_thrust", p.thrustMultiplierWhenEvade),
                        AISetData<float>("escape_tooNear", p.tooNearDistToPoint),
                        AISetData<float>("escape_barrellImpulse", p.barrelRollMagn),
                        AILeafNode(std::make_shared<AIDumb_TryEscape>(1)),
                    }),
                }),
                // Wandering without a target: the combat selector above never
                // fails (its evasion sequence always succeeds or runs), so this
                // branch is never reached and a fighter without a target stays
                // where its last flight left it.
                AIGuard([this] { return !m_agent.isAlive(m_agent.getState()->target); })
                    .addChild(AISequence().addChildren({
                        AISetData<float>("MoveToPoint_tooNearThreshold", p.tooNearDistToPoint),
                        AISetData<float>("MoveToPoint_thrustMult", p.thrustMultiplierWhenBreakingAway),
                        AISetData<float>("MoveToPoint_facingCoeff", p.face_coeff),
                        AISetData<glm::vec3>("MoveToPoint_toPos",
                                             [&state, low = p.breakAwayMagnitude_min, high = p.breakAwayMagnitude_max] {
                                                 // Drawn one after the other, as every build draws them.
                                                 const float magnitude = grelt::utils::randFloatRange(low, high);
                                                 // Inside one expression the language leaves the
                                                 // order of the two draws open, so the same random
                                                 // sequence could give different points.
                                                 return state.position + magnitude * utils::randomUnitVector();
                                             }),
                        AILeafNode(std::make_shared<AIState_MoveToPoint>()),
                    })),
            })
            .node;
    // Done last, when the whole tree hangs under the root, since the leaves reach the agent
    // through the blackboard.
    root->setBlackboard(&m_tree.getBlackboard());
    return root;
}

} // namespace zorva

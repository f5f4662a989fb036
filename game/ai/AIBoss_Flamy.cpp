/*
 * Reads the fight's numbers from JSON, builds a behaviour tree from them and ticks it once per
 * update. The tree runs an attack phase and then a break-away. Between the two, planBreakaway runs
 * as a leaf and writes thrust, destination and wait into the agent state for the leaves that
 * follow. init has to come first, as update does nothing while the agent has no state.
 */
#include "game/ai/AttackRun.h"
#include "game/ai/AIBoss_Flamy.h"

#include <memory>

#include <glm/geometric.hpp>
#include <json/value.h>

#include "engine/core/Random.h"
#include "game/ai/AIDataKeys.h"
#include "game/ai/AIState_ApproachToTarget.h"
#include "game/ai/AIState_AttackCurrentTarget.h"
#include "game/ai/AIState_MaintainTargetUp.h"
#include "game/ai/AIState_MoveToPoint.h"
#include "game/ai/AIState_Wait.h"
#include "game/ai/AiParamReader.h"
#include "game/ai/tree/AIBuilderNode.h"
#include "game/ai/tree/AIState_Callback.h"
#include "game/ai/tree/Blackboard.h"
#include "game/app/Events.h"
#include "game/app/GameServices.h"
#include "game/app/Geometry.h"
#include "game/gameplay/AIAgentState.h"

namespace zorva {

AIBoss_Flamy::Params::Params(const Json::Value& data) {
    const AiParamReader read(data);
    distWhenStartShoot = read.range("distWhenStartShoot");
    shootTime = read.range("shootTime");
    breakaway = read.range("breakaway");
    tooNear = read.number("tooNear");
    tooNearApproach = read.number("tooNearApproach");
    tooNearBreakAway = read.number("tooNearBreakAway");
    thrustMoveToPoint = read.number("thrust_MoveToPoint");
    thrustRam = read.number("thrust_Ram");
    faceToTargetAttack = read.number("faceToTargetAttack");
    faceToTargetMove = read.number("faceToTargetMove");
    maintainUp = read.number("maintainUp");
}

AIBoss_Flamy::AIBoss_Flamy() = default;

AIBoss_Flamy::~AIBoss_Flamy() = default;

void AIBoss_Flamy::init(AIAgentState* state, const Json::Value& data) {
    m_params = Params(data);
    m_agent.setState(state);
    m_tree.getBlackboard().setAgent(&m_agent);
    // Without a state the tree gets no root, and update returns before it would tick one.
    if (state != nullptr) {
        m_tree.setRoot(initBehaviour());
    }
}

void AIBoss_Flamy::update(float dt) {
    if (m_agent.getState() == nullptr) {
        return;
    }
    // Set before the tick, so a leaf that asks the agent for the frame time gets this frame's
    // value.
    m_agent.setFrameTime(dt);
    m_tree.update();
}

void AIBoss_Flamy::planBreakaway() {
    AIAgentState& state = *m_agent.getState();
    const float m = grelt::utils::randFloatRange(m_params.breakaway.x, m_params.breakaway.y);
    // Health is tested apart from the flag, so below 0.4 the flag cannot prevent a ram. Above that
    // the flag starts true and flips each time: ram, ordinary, ram.
    const bool ram = state.health < kRamBelowHealth || m_ramNext;
    m_ramNext = !ram;
    // Doubling toTarget limits the scatter: if toTarget has length 1, the random unit vector turns
    // the heading by at most 30 degrees, as the sine of the widest angle is 1/2.
    const glm::vec3 direction = ram ? state.toTarget : 2.0f * state.toTarget + utils::randomUnitVector();
    state.setFloat(ai_keys::MoveToPoint_thrustMult, ram ? m_params.thrustRam : m_params.thrustMoveToPoint);
    // A target on the boss itself gives no line: the point is the boss's own.
    const float length = glm::length(direction);
    const glm::vec3 unit = length > 0.0f ? direction / length : glm::vec3(0.0f);
    // The distance counts from the boss, not from the target: with m at 200 and the target 50
    // ahead, a ram ends 150 beyond it.
    state.setVec3(ai_keys::MoveToPoint_toPos, state.position + unit * m);
    state.setFloat(ai_keys::Wait_waitTime, flightTime(m, state.velocity, kLongestWait, kLongestWait));
}

BrainTree::NodePtr AIBoss_Flamy::initBehaviour() {
    const Params& p = m_params;
    AIBuilderNode attack = AISequence();
    addAttackRunData(attack, {drawFrom(p.distWhenStartShoot), drawFrom(p.shootTime), p.tooNear, p.tooNearApproach,
                              p.faceToTargetAttack, p.maintainUp});
    attack.addChild(AIParallelSequence().addChildren({
        AILeafNode(std::make_shared<AIState_AttackCurrentTarget>()),
        AILeafNode(std::make_shared<AIState_ApproachToTarget>()),
        AILeafNode(std::make_shared<AIState_MaintainTargetUp>()),
    }));
    // The planning callback must stay ahead of the parallel node, or the wait and the flight would
    // start on the previous break-away's values.
    BrainTree::NodePtr root =
        AISequence()
            .addChildren({
                attack,
                AISequence().addChildren({
                    AISetData<float>("MoveToPoint_tooNearThreshold", p.tooNearBreakAway),
                    AISetData<float>("MoveToPoint_facingCoeff", p.faceToTargetMove),
                    AILeafNode(std::make_shared<AIState_Callback>([this] { planBreakaway(); })),
                    AIParallelSequence().addChildren({
                        AILeafNode(std::make_shared<AIState_Wait>()),
                        AILeafNode(std::make_shared<AIState_MoveToPoint>()),
                    }),
                    AILeafNode(std::make_shared<AIState_Callback>(
                        [] { publish(events::SimpleEvent{events::simple_event::BOSS_ENGINE_BOOST}); })),
                }),
            })
            .node;
    root->setBlackboard(&m_tree.getBlackboard());
    return root;
}

} // namespace zorva

/*
 * Fires at the target on each tick that finds it in range and inside the aiming cone, and pays for
 * those ticks out of a budget of shooting time. The tuning values are copied once per run;
 * distance and facing are taken afresh. Ticks out of position cost nothing, so a run can last far
 * longer than its budget.
 */
#include "game/ai/AIState_AttackCurrentTarget.h"

#include "engine/core/Random.h"
#include "game/ai/AIAgent.h"
#include "game/ai/AIDataKeys.h"
#include "game/gameplay/AIAgentState.h"

namespace zorva {

namespace {

// A boosting player is that much harder to hit squarely.
constexpr float kBoostingAccuracyShare = 0.25f;

} // namespace

void AIState_AttackCurrentTarget::initialize() {
    AIAgent& agent = agentOf(blackboard);
    const AIAgentState& state = *agent.getState();
    m_accuracy = agent.getDataFloat(ai_keys::accuracy, 0.0f);
    m_dotAccuracy = agent.getDataFloat(ai_keys::dotAccuracy, ai_keys::kDefaultDotAccuracy);
    m_distWhenStartShoot = state.getFloat(ai_keys::AttackCurrentTarget_distWhenStartShoot, 0.0f);
    m_shootTime = state.getFloat(ai_keys::AttackCurrentTarget_shootTime, 0.0f);
    m_minShootingDist = state.getFloat(ai_keys::AttackCurrentTarget_minShootingDist, 0.0f);
    m_forceSuccess = state.getBool(ai_keys::AttackCurrentTarget_forceSuccess, false);
    m_shootingTime = 0.0f;
}

BrainTree::Node::Status AIState_AttackCurrentTarget::update() {
    if (m_forceSuccess) {
        return Status::Success;
    }
    AIAgent& agent = agentOf(blackboard);
    const AIAgentState& state = *agent.getState();
    const bool inRange = state.distanceToTarget < m_distWhenStartShoot && state.distanceToTarget >= m_minShootingDist;
    const bool inCone = state.facingTarget < 1.0f && state.facingTarget > m_dotAccuracy;
    if (inRange && inCone) {
        const float chance = state.targetIsBoostingPlayer ? m_accuracy * kBoostingAccuracyShare : m_accuracy;
        // The draw is repeated each tick, so aimed and near shots mix within a run: an accuracy of
        // 0.8 gives a chance of 0.8, or 0.2 against a boosting player.
        if (grelt::utils::randFloatRange(0.0f, 1.0f) < chance) {
            agent.fireAtTarget();
        } else {
            agent.fireNearTarget();
        }
        const float dt = agent.getFrameTime();
        m_shootingTime += dt;
        m_shootTime -= dt;
    }
    // Also tested out of position, so a shoot time of 0 succeeds on the first tick.
    return m_shootTime <= 0.0f ? Status::Success : Status::Running;
}

} // namespace zorva

/*
 * Flies the agent to a fixed point, normally nose first at constant thrust. Each tick update asks
 * steer whether the velocity leads round the point, and adds up how long that has lasted close by;
 * only after long enough does it take over the aim and thrust that steer proposes.
 */
#include "game/ai/AIState_MoveToPoint.h"

#include <glm/common.hpp>
#include <glm/geometric.hpp>

#include "game/ai/AIAgent.h"
#include "game/ai/AIDataKeys.h"
#include "game/gameplay/AIAgentState.h"

namespace zorva {

AIState_MoveToPoint::Steering AIState_MoveToPoint::steer(const glm::vec3& toPoint, const glm::vec3& velocity,
                                                         const glm::vec3& direction) {
    const float distance = glm::length(toPoint);
    const float speed = glm::length(velocity);
    // Written as negated comparisons so that NaN lengths leave here too, before either length is
    // used as a divisor.
    if (!(distance > 0.0f) || !(speed > kSteadyCourse)) {
        return {toPoint, 1.0f, false};
    }
    const glm::vec3 towards = toPoint / distance;
    // A cosine of 0.5 is 60 degrees: a velocity within that angle of the point counts as closing
    // in.
    if (glm::dot(velocity / speed, towards) >= kClosingCosine) {
        return {toPoint, 1.0f, false};
    }
    // Rounding the point: aim where the velocity has to change to head
    // straight for it, and thrust only as the nose comes onto that aim.
    const glm::vec3 aimed = glm::normalize(towards * speed - velocity);
    // With the point along x and a velocity of 10 along y, the aim is (0.71, -0.71, 0); a nose
    // along x then has a facing of 0.71, which is above 0.5 and gives full thrust.
    const float facing = glm::length(direction) > 0.0f ? glm::dot(glm::normalize(direction), aimed) : 1.0f;
    return {aimed * distance, glm::clamp(facing / kFullThrustFacing, 0.0f, 1.0f), true};
}

void AIState_MoveToPoint::initialize() {
    const AIAgentState& state = agentStateOf(blackboard);
    m_toPos = state.getVec3(ai_keys::MoveToPoint_toPos, glm::vec3(0.0f));
    m_tooNearThreshold = state.getFloat(ai_keys::MoveToPoint_tooNearThreshold, 0.0f);
    m_thrustMult = state.getFloat(ai_keys::MoveToPoint_thrustMult, 0.0f);
    m_facingCoeff = state.getFloat(ai_keys::MoveToPoint_facingCoeff, 0.0f);
    m_roundingSeconds = 0.0f;
}

BrainTree::Node::Status AIState_MoveToPoint::update() {
    AIAgent& agent = agentOf(blackboard);
    const AIAgentState& state = *agent.getState();
    if (m_tooNearThreshold > glm::length(m_toPos - state.position)) {
        return Status::Success;
    }
    const glm::vec3 toPoint = m_toPos - state.position;
    const Steering steering = steer(toPoint, state.velocity, state.direction);
    const bool near = glm::length(toPoint) < m_tooNearThreshold * kNearThresholds;
    // A single tick that closes in or lies outside the near range sets the count back to zero, so
    // the rounding has to be unbroken.
    m_roundingSeconds = steering.rounding && near ? m_roundingSeconds + agent.getFrameTime() : 0.0f;
    if (m_roundingSeconds >= kRoundingSeconds) {
        agent.setThrust(state.defaultThrust * m_thrustMult * steering.thrust);
        // toFace is an offset from the ship, while faceToPoint is given a world position.
        agent.faceToPoint(state.position + steering.toFace, m_facingCoeff);
    } else {
        agent.setThrust(state.defaultThrust * m_thrustMult);
        agent.faceToPoint(m_toPos, m_facingCoeff);
    }
    return Status::Running;
}

void AIState_MoveToPoint::terminate(Status) { agentOf(blackboard).setThrust(0.0f); }

} // namespace zorva

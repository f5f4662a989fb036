#include "game/ai/AIState_MoveToPoint.h"

#include <glm/common.hpp>
#include <glm/geometric.hpp>

#include "game/ai/AIAgent.h"
#include "game/ai/AIDataKeys.h"
#include "game/gameplay/AIAgentState.h"

namespace zorva {

glm::vec3 AIState_MoveToPoint::aim(const glm::vec3& toPoint, const glm::vec3& velocity) {
    const float distance = glm::length(toPoint);
    if (!(distance > 0.0f)) {
        return glm::vec3(0.0f);
    }
    const glm::vec3 towards = toPoint / distance;
    const glm::vec3 change = towards * glm::length(velocity) - velocity;
    const float size = glm::length(change);
    return size > kSteadyCourse ? change / size : towards;
}

float AIState_MoveToPoint::thrustFactor(const glm::vec3& direction, const glm::vec3& aimed) {
    if (!(glm::length(direction) > 0.0f) || !(glm::length(aimed) > 0.0f)) {
        return 1.0f;
    }
    const float facing = glm::dot(glm::normalize(direction), glm::normalize(aimed));
    return glm::clamp(facing / kFullThrustFacing, 0.0f, 1.0f);
}

void AIState_MoveToPoint::initialize() {
    const AIAgentState& state = agentStateOf(blackboard);
    m_toPos = state.getVec3(ai_keys::MoveToPoint_toPos, glm::vec3(0.0f));
    m_tooNearThreshold = state.getFloat(ai_keys::MoveToPoint_tooNearThreshold, 0.0f);
    m_thrustMult = state.getFloat(ai_keys::MoveToPoint_thrustMult, 0.0f);
    m_facingCoeff = state.getFloat(ai_keys::MoveToPoint_facingCoeff, 0.0f);
}

BrainTree::Node::Status AIState_MoveToPoint::update() {
    AIAgent& agent = agentOf(blackboard);
    const AIAgentState& state = *agent.getState();
    if (m_tooNearThreshold > glm::length(m_toPos - state.position)) {
        return Status::Success;
    }
    const glm::vec3 toPoint = m_toPos - state.position;
    const glm::vec3 aimed = aim(toPoint, state.velocity);
    agent.setThrust(state.defaultThrust * m_thrustMult * thrustFactor(state.direction, aimed));
    agent.faceToPoint(state.position + aimed * glm::length(toPoint), m_facingCoeff);
    return Status::Running;
}

void AIState_MoveToPoint::terminate(Status) { agentOf(blackboard).setThrust(0.0f); }

} // namespace zorva

/*
 * Turns a behaviour's wishes into calls on the world's movement, weapon and data processors,
 * naming the ship by the entity in the current state. The processor pointers are looked up when a
 * world is bound and reused for every later call, so a state or a world has to be set before
 * anything takes effect. Turning is worked out by two static functions that depend on their
 * arguments alone, and faceToPoint() feeds them from the scene graph. Tree leaves reach the agent
 * through agentOf().
 */
#include "game/ai/AIAgent.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <stdexcept>

#include <glm/geometric.hpp>

#include "engine/world/World.h"
#include "game/ai/tree/Blackboard.h"
#include "game/app/DataComponentProcessor.h"
#include "game/app/Geometry.h"
#include "game/gameplay/AIAgentState.h"
#include "game/gameplay/EngineAccess.h"
#include "game/gameplay/ShipMovementComponentProcessor.h"
#include "game/gameplay/WeaponComponentProcessor.h"

namespace zorva {

namespace {

constexpr float kTinyLength = std::numeric_limits<float>::epsilon();
constexpr float kFacingTolerance = 0.001f;
constexpr float kDegreesPerRadian = 57.29578f;
// The gain law's steepness: exp((a / 180 - 1) * 2.1).
constexpr float kGainSlope = 2.1f;
constexpr float kNearMissShare = 0.25f;
constexpr float kNearMissMax = 70.0f;

} // namespace

AIAgent::AIAgent(grelt::World* world) { bindWorld(world); }

// Replaces all the cached processors together, so they belong to one world. A processor the world
// gains after this call is not noticed until the next bind.
void AIAgent::bindWorld(grelt::World* world) {
    m_world = world;
    m_movement = world != nullptr ? world->findProcessor<ShipMovementComponentProcessor>() : nullptr;
    m_weapons = world != nullptr ? world->findProcessor<WeaponComponentProcessor>() : nullptr;
    m_values = world != nullptr ? world->findProcessor<DataComponentProcessor>() : nullptr;
}

// A state that names no world leaves the agent where it is. A null state clears only the state:
// the world and its processors stay bound, and getEntity() gives the null entity from then on.
void AIAgent::setState(AIAgentState* agentState) {
    m_state = agentState;
    if (agentState != nullptr && agentState->world != nullptr && agentState->world != m_world) {
        bindWorld(agentState->world);
    }
}

grelt::Entity AIAgent::getEntity() const { return m_state != nullptr ? m_state->self : grelt::Entity(); }

void AIAgent::setThrust(float thrust) {
    if (m_movement != nullptr) {
        m_movement->setThrust(getEntity(), thrust);
    }
}

void AIAgent::applyTorque(const glm::vec3& torque) {
    if (m_movement != nullptr) {
        m_movement->applyWorldTorque(getEntity(), torque);
    }
}

void AIAgent::applyLocalTorqueImpulse(const glm::vec3& impulse) {
    if (m_movement != nullptr) {
        m_movement->applyLocalTorqueImpulse(getEntity(), impulse);
    }
}

void AIAgent::applyForce(const glm::vec3& force) {
    if (m_movement != nullptr) {
        m_movement->applyCentralForce(getEntity(), force);
    }
}

void AIAgent::fireAtTarget() {
    if (m_weapons != nullptr && m_state != nullptr && isAlive(m_state->target)) {
        m_weapons->fireAtTarget(getEntity(), m_state->target);
    }
}

void AIAgent::fireNearTarget() {
    if (m_weapons == nullptr || m_state == nullptr) {
        return;
    }
    const AIAgentState& state = *m_state;
    if (!isAlive(state.target)) {
        m_weapons->fire(getEntity(), state.direction);
        return;
    }
    // A target 100 units away gives a spread of 25, one 400 units away gives 70 rather than 100.
    const float spread = std::min(state.distanceToTarget * kNearMissShare, kNearMissMax);
    const glm::vec3 aim = state.targetPosition + utils::randomUnitVector() * spread;
    const glm::vec3 line = aim - state.position;
    const float length = glm::length(line);
    // A target on top of the ship leaves no line to fire along.
    m_weapons->fire(getEntity(), length > kTinyLength ? line / length : state.direction);
}

void AIAgent::fireSlot(const glm::vec3& direction, std::int32_t slot) {
    if (m_weapons != nullptr) {
        m_weapons->fireSlot(getEntity(), direction, slot);
    }
}

std::int32_t AIAgent::getWeaponsCount() const {
    return m_weapons != nullptr ? m_weapons->getWeaponsCount(getEntity()) : 0;
}

glm::vec3 AIAgent::getSlotPosition(std::int32_t slot) const {
    return m_weapons != nullptr ? m_weapons->getSlotPosition(getEntity(), slot) : glm::vec3(0.0f);
}

// Position and axes come from the scene graph rather than from the state's snapshot. The ship must
// have a physics body, since the result is applied as a torque.
void AIAgent::faceToPoint(const glm::vec3& point, float coeff) {
    if (m_world == nullptr || m_state == nullptr) {
        return;
    }
    const grelt::Entity self = getEntity();
    grelt::PhysicsComponentProcessor* physics = physicsOf(*m_world);
    grelt::SceneGraphComponentProcessor* sceneGraph = sceneGraphOf(*m_world);
    if (physics == nullptr || sceneGraph == nullptr || physics->getBody(self) == nullptr) {
        return;
    }
    const glm::vec3 toPoint = point - sceneGraph->getWorldPosition(self);
    const float distance = glm::length(toPoint);
    // Leaves before the division by distance below, which would give no usable direction at zero
    // length.
    if (distance <= kTinyLength) {
        return;
    }
    // A point straight behind turns the ship about its own up axis.
    const glm::vec3 torque =
        turningTorque(sceneGraph->getWorldDirection(self), toPoint / distance, sceneGraph->getWorldUp(self), coeff);
    if (torque != glm::vec3(0.0f)) {
        applyTorque(torque);
    }
}

float AIAgent::getDistanceToTarget() const { return m_state != nullptr ? m_state->distanceToTarget : 0.0f; }

bool AIAgent::isAlive(grelt::Entity entity) const { return m_world != nullptr && m_world->alive(entity); }

float AIAgent::getDataFloat(grelt::Id key, float fallback) const {
    return m_values != nullptr ? m_values->getFloat(getEntity(), key, fallback) : fallback;
}

void AIAgent::setDataBool(grelt::Id key, bool value) {
    if (m_values != nullptr && m_state != nullptr) {
        m_values->setBool(getEntity(), key, value);
    }
}

float AIAgent::turningGain(float cosine) {
    // Rounding can push the dot product of two unit vectors just past 1 or -1, where acos gives
    // NaN.
    const float c = std::clamp(cosine, -1.0f, 1.0f);
    if (std::fabs(c - 1.0f) < kFacingTolerance) {
        return 0.0f;
    }
    // At 90 degrees the exponent is (0.5 - 1) * 2.1 = -1.05, a gain of about 0.35.
    const float degrees = std::fabs(std::acos(c) * kDegreesPerRadian);
    return std::exp((degrees / 180.0f - 1.0f) * kGainSlope);
}

// The cross product supplies only the axis; the strength is coeff times the gain. For opposite
// vectors the gain is 1, so the torque is coeff about the fallback axis.
glm::vec3 AIAgent::turningTorque(const glm::vec3& from, const glm::vec3& to, const glm::vec3& fallbackAxis,
                                 float coeff) {
    // Written as a negated comparison so that a NaN length is turned away too; the axis tests
    // below work the same way.
    if (!(glm::length(to) > kTinyLength)) {
        return glm::vec3(0.0f);
    }
    const float gain = turningGain(glm::dot(from, to));
    // An exact comparison is enough: turningGain() returns a literal 0 within the tolerance and at
    // least exp(-2.1), about 0.12, outside it.
    if (gain == 0.0f) {
        return glm::vec3(0.0f);
    }
    glm::vec3 axis = glm::cross(from, to);
    // Vectors that already agree have left with zero gain, so unit vectors with no cross product
    // here are opposite ones.
    if (!(glm::length(axis) > kTinyLength)) {
        axis = fallbackAxis;
        if (!(glm::length(axis) > kTinyLength)) {
            return glm::vec3(0.0f);
        }
    }
    const glm::vec3 torque = glm::normalize(axis) * coeff * gain;
    // Catches a coeff that is infinite or NaN, which would otherwise reach the physics body.
    return std::isfinite(torque.x) && std::isfinite(torque.y) && std::isfinite(torque.z) ? torque : glm::vec3(0.0f);
}

// Checks the state as well as the agent, so callers may dereference getState() on the result
// without a test of their own.
AIAgent& agentOf(const BrainTree::Blackboard* blackboard) {
    AIAgent* agent = blackboard != nullptr ? blackboard->getAgent() : nullptr;
    if (agent == nullptr || agent->getState() == nullptr) {
        throw std::logic_error("an AI leaf ran without its agent");
    }
    return *agent;
}

AIAgentState& agentStateOf(const BrainTree::Blackboard* blackboard) { return *agentOf(blackboard).getState(); }

} // namespace zorva

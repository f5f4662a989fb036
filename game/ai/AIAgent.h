#pragma once

#include <cstdint>

#include <glm/vec3.hpp>

#include "engine/core/Entity.h"
#include "engine/core/Id.h"

namespace grelt {
class World;
}

namespace BrainTree {
class Blackboard;
}

namespace zorva {

class AIAgentState;
class DataComponentProcessor;
class ShipMovementComponentProcessor;
class WeaponComponentProcessor;

// The handle through which a behaviour and the leaves of its tree act on
// their ship: thrust, forces and torques, turning towards a point, firing,
// and the ship's named data values. It reads the agent's state (the
// snapshot the AI driver refreshes before every tick) and forwards to the
// world's ship-movement and weapon processors; every operation does nothing
// while there is no state or the ship lacks the component it needs.
//
// One per behaviour, made with it. Leaves take the frame time from here:
// the behaviour stores the time its update was given before it ticks.
class AIAgent {
public:
    // On no world until a state that names one is set: a behaviour's agent
    // takes the world its state is handed by the AI component. Without one
    // every operation does nothing.
    AIAgent() = default;
    explicit AIAgent(grelt::World* world);

    // A state naming another world than the agent's moves the agent there.
    void setState(AIAgentState* agentState);
    AIAgentState* getState() const { return m_state; }
    // The state's entity; null without a state.
    grelt::Entity getEntity() const;
    grelt::World* getWorld() const { return m_world; }

    void setFrameTime(float seconds) { m_frameTime = seconds; }
    float getFrameTime() const { return m_frameTime; }

    void setThrust(float thrust);
    // World frame.
    void applyTorque(const glm::vec3& torque);
    // The ship's own frame.
    void applyLocalTorqueImpulse(const glm::vec3& impulse);
    void applyForce(const glm::vec3& force);

    // Every weapon at the state's target, each aiming for itself; nothing
    // when the target is not alive.
    void fireAtTarget();
    // Every weapon along the line to a random point within
    // min(distance / 4, 70) of the target; straight ahead without a live
    // target.
    void fireNearTarget();
    void fireSlot(const glm::vec3& direction, std::int32_t slot);
    std::int32_t getWeaponsCount() const;
    glm::vec3 getSlotPosition(std::int32_t slot) const;

    // A torque turning the ship's nose towards the point, strongest when the
    // point is straight behind.
    void faceToPoint(const glm::vec3& point, float coeff);
    float getDistanceToTarget() const;
    bool isAlive(grelt::Entity entity) const;

    // The ship's named data values.
    float getDataFloat(grelt::Id key, float fallback) const;
    void setDataBool(grelt::Id key, bool value);

    // How hard to turn for the cosine of the angle to go: 1 at 180 degrees,
    // about 0.14 at 10, 0 within 0.001 of the cosine 1 (about 2.56 degrees).
    static float turningGain(float cosine);
    // The torque turning the unit vector `from` onto the unit vector `to`
    // with strength coeff x gain. Opposite vectors turn about
    // `fallbackAxis`; a `to` of no length gives no torque. Always finite.
    static glm::vec3 turningTorque(const glm::vec3& from, const glm::vec3& to, const glm::vec3& fallbackAxis,
                                   float coeff);

private:
    void bindWorld(grelt::World* world);

    grelt::World* m_world = nullptr;
    ShipMovementComponentProcessor* m_movement = nullptr;
    WeaponComponentProcessor* m_weapons = nullptr;
    DataComponentProcessor* m_values = nullptr;
    AIAgentState* m_state = nullptr;
    float m_frameTime = 0.0f;
};

// The agent of the tree a leaf belongs to. A leaf run outside a behaviour's
// tree (no blackboard, agent or state) throws std::logic_error, which the
// nearest selector or sequence turns into a failure.
AIAgent& agentOf(const BrainTree::Blackboard* blackboard);
AIAgentState& agentStateOf(const BrainTree::Blackboard* blackboard);

} // namespace zorva

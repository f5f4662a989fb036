#pragma once

#include <memory>

#include "engine/core/Id.h"
#include "game/app/RObject.h"

namespace Json {
class Value;
}

namespace zorva {

class AIAgentState;

// What drives one AI agent. The behaviours themselves live with the AI
// layer above the simulation, which registers their classes under their
// names in RObject's registry at start-up; the AI component only knows them
// through this interface.
class IAIAgentBehaviour : public RObject {
public:
    // The event the AI component sends an agent the player's shots hit.
    static constexpr grelt::Id kTakingFire{"AI_AGENT_TAKING_FIRE"};
    // A named event: script events and kTakingFire.
    virtual void onEvent(grelt::Id event) = 0;
    // Once, on the agent's first frame (active or not), with the agent's
    // state (which outlives the behaviour's use of it) and the component's
    // data object.
    virtual void init(AIAgentState* state, const Json::Value& data) = 0;
    // Every frame while the agent is active, with the frame time in seconds.
    virtual void update(float dt) = 0;
    // When the agent's active flag changes.
    virtual void setActive(bool) {}

    // A new behaviour of the class named by the component data's text
    // "behaviour"; empty when there is no such text, no class is registered
    // under it, or the class is not a behaviour.
    static std::shared_ptr<IAIAgentBehaviour> create(const Json::Value& componentData);
};

} // namespace zorva

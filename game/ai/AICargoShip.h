#pragma once

#include "game/ai/MountedTurrets.h"
#include "game/app/RObject.h"
#include "game/gameplay/IAIAgentBehaviour.h"

namespace zorva {

class ShipMovementComponentProcessor;

// A cargo or transport ship ("behaviour": "AICargoShip"): it flies straight
// on at its current thrust and hands its target to the gun turrets mounted
// on it (its direct children with a turret controller at init). The thrust
// starts at the ship's "default_thrust" (0 without); the AI events
// "AI_USE_0_THRUST" and "AI_USE_DEFAULT_THRUST" switch it to 0 and back, and
// a script sets any value with setThrust. It neither sets its turrets up nor
// minds their losses.
class AICargoShip final : public IAIAgentBehaviour {
public:
    static inline const RObject::TypeInfoOf<AICargoShip> MyTypeInfo{"AICargoShip"};

    AICargoShip();
    ~AICargoShip() override;

    const TypeInfo& getTypeInfo() const override { return MyTypeInfo; }
    void onEvent(grelt::Id event) override;
    void init(AIAgentState* state, const Json::Value& data) override;
    void update(float dt) override;
    // Off: the turrets hold fire; on changes nothing until the next update.
    void setActive(bool active) override;

    // The default stays, so "AI_USE_DEFAULT_THRUST" returns to it.
    void setThrust(float thrust) { m_currentThrust = thrust; }
    float getThrust() const { return m_currentThrust; }
    float getDefaultThrust() const { return m_defaultThrust; }

private:
    AIAgentState* m_state = nullptr;
    float m_defaultThrust = 0.0f;
    float m_currentThrust = 0.0f;
    ShipMovementComponentProcessor* m_movement = nullptr;
    MountedTurrets m_turrets;
};

} // namespace zorva

#pragma once

#include <cstddef>

#include "game/ai/MountedTurrets.h"
#include "game/app/RObject.h"
#include "game/gameplay/IAIAgentBehaviour.h"

namespace grelt {
class World;
}

namespace zorva {

class ShipMovementComponentProcessor;

// A large enemy ship ("behaviour": "AICapitalShip_Type1") that flies
// straight on at its "default_thrust" and fights only through the gun
// turrets mounted on it (its direct children with a turret controller). It
// sets the turrets up once ("turret_rotation_limits", "turret_hp" of each
// child; the component's "turret_tags" added to each), hands them its
// target every tick and gives up each turret that is lost, publishing
// Boss_2_TurretDestroyed for it and destroying its entity after the tick's
// other work. The ship has no health while a turret stands: it gets its
// "main_health" hit points (default 1) when the last one goes, or at once
// when it starts without any.
class AICapitalShip_Type1 : public IAIAgentBehaviour {
public:
    static inline const RObject::TypeInfoOf<AICapitalShip_Type1> MyTypeInfo{"AICapitalShip_Type1"};

    AICapitalShip_Type1();
    ~AICapitalShip_Type1() override;

    const TypeInfo& getTypeInfo() const override { return MyTypeInfo; }
    void onEvent(grelt::Id) override {}
    void init(AIAgentState* state, const Json::Value& data) override;
    void update(float dt) override;
    // Off: every turret holds fire. On changes nothing until the next
    // update hands the target back.
    void setActive(bool active) override;

    std::size_t getTurretsCount() const { return m_turrets.size(); }
    float getDefaultThrust() const { return m_defaultThrust; }
    float getMainHealth() const { return m_mainHealth; }

protected:
    // One tick of thrust, targets and losses; the count of turrets lost.
    std::size_t turretStep();
    // The ship's entity still lives (a listener of an event may have
    // destroyed it).
    bool shipAlive() const;

private:
    void giveHealth() const;

    AIAgentState* m_state = nullptr;
    grelt::World* m_world = nullptr;
    MountedTurrets m_turrets;
    float m_defaultThrust = 0.0f;
    ShipMovementComponentProcessor* m_movement = nullptr;
    float m_mainHealth = 1.0f;
};

} // namespace zorva

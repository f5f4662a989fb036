#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include <glm/vec2.hpp>
#include <glm/vec3.hpp>

#include "engine/core/Entity.h"
#include "engine/core/Id.h"
#include "game/app/RObject.h"
#include "game/gameplay/IAIAgentBehaviour.h"

namespace grelt {
class World;
}

namespace zorva {

class ShipMovementComponentProcessor;

// A large enemy ship that protects itself in stages ("behaviour":
// "AIDroneCarrier"). It flies straight on at its "default_thrust" (scripts
// switch it with "AI_USE_0_THRUST" and "AI_USE_DEFAULT_THRUST"). Each time
// its health falls to the next of "enable_shield_at_hp" it stops, turns
// invulnerable at exactly that health, raises a static shield around itself
// and launches a group of defender drones that beam onto the shield. When
// the last of them is gone the shield drops and the carrier flies on; after
// the last stage it can be destroyed. The mission hears
// "drone_carrier_enable_shield" and "drone_carrier_disable_shield".
//
// The thresholds are taken highest first whatever their order in the data
// (one report when they were not), and a stage never starts while another is
// up, so the carrier is never left invulnerable without a shield. A carrier
// without "shield_data" has no stages and dies as any ship does.
class AIDroneCarrier final : public IAIAgentBehaviour {
public:
    static inline const RObject::TypeInfoOf<AIDroneCarrier> MyTypeInfo{"AIDroneCarrier"};


    // "shield_data"; a missing or mistyped key keeps its default.
    struct ShieldData {
        ShieldData() = default;
        explicit ShieldData(const Json::Value& data);

        glm::vec3 scale{0.0f};
        std::string droneId;
        grelt::Id shieldMesh;
        glm::vec2 droneImpulse{0.0f};
        glm::vec2 droneTorque{0.0f};
        glm::vec2 droneWait{0.0f};
        std::int32_t dronesToSpawn = 0;
        std::vector<float> enableShieldAtHp;
    };

    // One shield stage: the shield entity and the drones of the stage still
    // alive. Destroying it destroys the shield and the drones left.
    class Shield {
    public:
        // At least about 37 degrees between the launch directions of a stage,
        // when 64 draws find one.
        static constexpr float kMaxDirectionDot = 0.8f;
        static constexpr int kDirectionDraws = 64;

        Shield(grelt::World& world, const ShieldData& data, grelt::Entity carrier);
        ~Shield();
        Shield(const Shield&) = delete;
        Shield& operator=(const Shield&) = delete;

        void removeDeadDrones();
        grelt::Entity getShieldEntity() const { return m_shieldEntity; }
        const std::vector<grelt::Entity>& getDrones() const { return m_drones; }
        // Every launch direction of the stage, in launch order.
        const std::vector<glm::vec3>& getLaunchDirections() const { return m_used; }

    private:
        void spawnDrones(std::int32_t count);
        glm::vec3 pickDirection();

        grelt::World& m_world;
        grelt::Entity m_carrier;
        grelt::Entity m_shieldEntity;
        ShieldData m_data;
        std::vector<grelt::Entity> m_drones;
        std::vector<glm::vec3> m_used;
    };

    AIDroneCarrier();
    ~AIDroneCarrier() override;

    const TypeInfo& getTypeInfo() const override { return MyTypeInfo; }
    void onEvent(grelt::Id event) override;
    void init(AIAgentState* state, const Json::Value& data) override;
    void update(float dt) override;

    const ShieldData& getShieldData() const { return m_shieldData; }
    const Shield* getShield() const { return m_shield.get(); }
    float getCurrentThrust() const { return m_currentThrust; }
    std::int32_t getNextThreshold() const { return m_nextThreshold; }

private:
    void endStage();

    ShieldData m_shieldData;
    AIAgentState* m_state = nullptr;
    grelt::World* m_world = nullptr;
    float m_defaultThrust = 0.0f;
    float m_currentThrust = 0.0f;
    ShipMovementComponentProcessor* m_movement = nullptr;
    std::int32_t m_nextThreshold = 0;
    std::unique_ptr<Shield> m_shield;
};

} // namespace zorva

#pragma once

#include <functional>
#include <vector>

#include <glm/vec3.hpp>

#include "engine/core/Entity.h"
#include "engine/core/Id.h"
#include "game/gameplay/Visuals.h"

namespace Json {
class Value;
}

namespace grelt {
class World;
}

namespace zorva {

// A large NPC ship whose whole death comes from its visuals component
// (visuals id "generic_big_ship"):
//
//   "dying_data": {"initial_timeout": 1.0, "torque": 2, "timeout_between_explosions": [0.5, 0.8],
//                  "vfx_id": "data/vfx/explosions/expl_flame_01.vfx", "scale_modifier": [3, 5],
//                  "points": [[0, 0, -2], [1, 0, 1]]},
//   "died_data":  {"debris_size": 1, "debris_force": 1, "debris_torque": 1, "debris_lifetime": 20,
//                  "timeout_between_explosions": 0.3, "expl_scale": 4, "points": [[0, 0, 0]]},
//   "vfx_to_disable": ["engines"]
//
// START_DYING puts out the listed effects, shows the damaged materials and a
// glow, spins the ship, cuts its thrust and bursts its dying points over
// time, at the same moments as in order (the first at "initial_timeout",
// each next one a gap later) but in a random order; it is over once every
// point has burst and burnt out. EXPLODE throws debris at every died point
// at once and sets off explosions there 0.01 s later and a gap apart, which
// outlive the ship: its completion runs at once. ENGINES_ON and ENGINES_OFF
// light and put out the listed effects. Missing blocks and keys are 0,
// (0, 0), no effect and no points.
class NpcShipVisuals_BigShip final : public Visuals {
public:
    struct DyingData {
        float scaleMin = 0.0f;
        float scaleMax = 0.0f;
        grelt::Id effect;
        std::vector<glm::vec3> points;
        float initialTimeout = 0.0f;
        float torque = 0.0f;
        float gapMin = 0.0f;
        float gapMax = 0.0f;
    };
    struct DiedData {
        std::vector<glm::vec3> points;
        float debrisSize = 0.0f;
        float debrisForce = 0.0f;
        float debrisTorque = 0.0f;
        float debrisLifetime = 0.0f;
        float gap = 0.0f;
        float explosionScale = 0.0f;
    };

    // The hull's dying explosions; made with its own copy of the data.
    class DyingAnimation final : public HardcodedAnimation {
    public:
        DyingAnimation(grelt::World& world, const DyingData& data, grelt::Entity entity);
        bool isFinished() const override;
        void update(float dt) override;

    private:
        struct Record {
            glm::vec3 position{0.0f};
            grelt::Entity explosion;
            grelt::Id effect;
            float scale = 0.0f;
            float remaining = 0.0f;
            bool fired = false;
        };
        std::vector<Record> m_records;
        grelt::World& m_world;
        grelt::Entity m_entity;
    };

    // The delay of the first died explosion.
    static constexpr float kFirstDiedExplosion = 0.01f;

    NpcShipVisuals_BigShip(grelt::World& world, grelt::Entity entity, const Json::Value& component);

    void setEnginesEnabled(bool) override {}
    void update(float) override {}
    void onEvent(VisualsEvent event, std::function<void()> onDone) override;

    const DyingData& dyingData() const { return m_dying; }
    const DiedData& diedData() const { return m_died; }

private:
    void switchEffects(bool on);
    void explode();

    grelt::World& m_world;
    grelt::Entity m_entity;
    DyingData m_dying;
    DiedData m_died;
    std::vector<grelt::Id> m_effectsToDisable;
};

} // namespace zorva

#pragma once

#include <functional>

#include "engine/core/Entity.h"
#include "game/gameplay/Visuals.h"

namespace Json {
class Value;
}

namespace grelt {
class World;
}

namespace zorva {

// A drone that simply bursts: START_DYING is over at once; EXPLODE blows
// it up with the component's "expl_scale" (0 by default, as the drones'
// data has always had it) and throws debris from its mesh. It has no
// engines to show and nothing to do per frame. The two drones below differ
// only in their effect and their debris.
class NpcVisualsDrone : public Visuals {
public:
    struct Debris {
        float scale = 0.0f;
        float speed = 0.0f;
        float spin = 0.0f;
        float lifetime = 0.0f;
    };

    void setEnginesEnabled(bool) override {}
    void update(float) override {}
    void onEvent(VisualsEvent event, std::function<void()> onDone) override;

protected:
    // A null effect path leaves the choice to the explosion manager.
    NpcVisualsDrone(grelt::World& world, grelt::Entity entity, const Json::Value& component, const char* effectPath,
                    Debris debris);

private:
    grelt::World& m_world;
    grelt::Entity m_entity;
    float m_explosionScale = 0.0f;
    const char* m_effectPath;
    Debris m_debris;
};

// The turret drone (visuals id "drone_turret").
class NpcVisualsTurretDrone final : public NpcVisualsDrone {
public:
    NpcVisualsTurretDrone(grelt::World& world, grelt::Entity entity, const Json::Value& component);
};

// The fifth boss's defender drone (visuals id "boss5_guard").
class NpcVisualsBoss5DefenderDrone final : public NpcVisualsDrone {
public:
    NpcVisualsBoss5DefenderDrone(grelt::World& world, grelt::Entity entity, const Json::Value& component);
};

} // namespace zorva

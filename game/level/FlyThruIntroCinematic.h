#pragma once

#include <memory>

#include "engine/core/Entity.h"
#include "game/app/CinematicBars.h"
#include "game/level/MissionCinematic.h"

namespace grelt {
class World;
}

namespace zorva {

class LevelScene;
class PlayerShipCamera;

// The intro of a long camera flight toward the ship, 10 s of game time
// under the letterbox bars, watching the world's origin; taps do nothing.
// The ship and the follow camera come back when it is destroyed. It plays in
// the world it is given, which its owner keeps until it is destroyed.
class FlyThruIntroCinematic : public MissionCinematic {
public:
    static constexpr float kSeconds = 10.0f;

    FlyThruIntroCinematic(grelt::World& world, LevelScene* scene);
    ~FlyThruIntroCinematic() override;

    void update(float dt) override;
    bool isCompleted() const override { return m_remaining <= 0.0f; }

private:
    grelt::World& m_world;
    std::shared_ptr<PlayerShipCamera> m_shipCamera;
    grelt::Entity m_ship;
    float m_remaining = kSeconds;
    std::unique_ptr<utils::CinematicBars> m_bars;
};

} // namespace zorva

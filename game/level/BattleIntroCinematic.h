#pragma once

#include <memory>
#include <string>

#include "engine/core/Entity.h"
#include "game/app/CinematicBars.h"
#include "game/app/TimedStepList.h"
#include "game/level/MissionCinematic.h"

namespace grelt {
class SceneGraphComponentProcessor;
class World;
} // namespace grelt

namespace Sqrat {
class Object;
}

namespace zorva {

class LevelScene;
class PlayerShipCamera;

// The battle intro: the ship arrives by warp jump while a camera flies in on
// it from "from" ("left", "right" or "back"; anything else flies from the
// world's origin) and lands on the follow camera; 3.2 s under the letterbox
// bars. A second tap skips it. The follow camera, the effects and the ship
// come back when it is destroyed. It plays in the world it is given, which
// its owner keeps until it is destroyed.
class BattleIntroCinematic : public MissionCinematic {
public:
    static constexpr float kWarpSeconds = 3.4f;
    static constexpr const char* kWarmupEffect = "data/vfx/warp_jump_warmup.vfx";
    static constexpr const char* kWarpEffect = "data/vfx/warp_jump.vfx";

    BattleIntroCinematic(grelt::World& world, const Sqrat::Object& intro, LevelScene* scene);
    BattleIntroCinematic(grelt::World& world, const std::string& from, LevelScene* scene);
    ~BattleIntroCinematic() override;

    void update(float dt) override;
    bool isCompleted() const override { return m_completed; }

    utils::CinematicBars& getBars() { return *m_bars; }
    grelt::Entity getWarpEffect() const { return m_warp; }

private:
    grelt::SceneGraphComponentProcessor& graph();
    void setPlayerVisible(bool visible);
    void skip();

    grelt::World& m_world;
    std::shared_ptr<PlayerShipCamera> m_shipCamera;
    grelt::Entity m_ship;
    grelt::Entity m_warp;
    grelt::Entity m_warmup;
    TimedStepList m_steps;
    bool m_completed = false;
    float m_warpCountdown = kWarpSeconds;
    std::unique_ptr<utils::CinematicBars> m_bars;
};

} // namespace zorva

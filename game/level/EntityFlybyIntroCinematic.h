#pragma once

#include <memory>

#include "engine/core/Entity.h"
#include "game/app/CinematicBars.h"
#include "game/app/ScreenFade.h"
#include "game/level/MissionCinematic.h"

namespace grelt {
class Camera;
class World;
} // namespace grelt

namespace Sqrat {
class Object;
}

namespace zorva {

class LevelScene;

// The intro in which a camera flies past a named entity ("entity_name")
// along "pt1", "pt2", "pt3" for "len" seconds, under letterbox bars, with
// the space dust off. A second tap skips; either way the ship and the
// camera come back and a short fade from black ends it. Destroyed before
// that, it still gives both back. It plays in the world it is given, which
// its owner keeps until it is destroyed.
class EntityFlybyIntroCinematic : public MissionCinematic {
public:
    EntityFlybyIntroCinematic(grelt::World& world, const Sqrat::Object& intro, LevelScene* scene);
    ~EntityFlybyIntroCinematic() override;

    void update(float dt) override;
    bool isCompleted() const override { return m_state == COMPLETED; }
    // Ends the flight: fade from black, ship and camera given back.
    void finish();

    grelt::Entity getTarget() const { return m_target; }
    utils::CinematicBars& getBars() { return *m_bars; }

private:
    enum State : int { FLYING = 0, FINISHING = 1, COMPLETED = 2 };

    void setSpaceParticles(bool enabled);

    grelt::World& m_world;
    int m_state = FLYING;
    std::shared_ptr<grelt::Camera> m_previousCamera;
    std::unique_ptr<utils::ScreenFade> m_fade;
    grelt::Entity m_ship;
    grelt::Entity m_target;
    float m_length = 0.0f;
    float m_elapsed = 0.0f;
    std::unique_ptr<utils::CinematicBars> m_bars;
    LevelScene* m_scene;
};

} // namespace zorva

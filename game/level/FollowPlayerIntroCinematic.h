#pragma once

#include <memory>

#include "game/app/ScreenFade.h"
#include "game/level/MissionCinematic.h"

namespace grelt {
class World;
}

namespace Sqrat {
class Object;
}

namespace zorva {

// The intro in which the ship flies ahead at thrust 10 under the player's
// own camera while the screen clears from black: "fade_time" seconds of
// fade, "time" seconds in all (missing numbers read 0). The ship gets its
// controls back when the intro is destroyed. It plays in the world it is
// given, which its owner keeps until it is destroyed.
class FollowPlayerIntroCinematic : public MissionCinematic {
public:
    FollowPlayerIntroCinematic(grelt::World& world, const Sqrat::Object& intro);
    FollowPlayerIntroCinematic(grelt::World& world, float fadeSeconds, float seconds);
    ~FollowPlayerIntroCinematic() override;

    void update(float dt) override;
    bool isCompleted() const override { return m_remaining <= 0.0f; }

    const utils::ScreenFade* getFade() const { return m_fade.get(); }

private:
    grelt::World& m_world;
    float m_remaining = 0.0f;
    std::unique_ptr<utils::ScreenFade> m_fade;
};

} // namespace zorva

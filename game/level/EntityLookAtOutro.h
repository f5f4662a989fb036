#pragma once

#include <memory>

#include "engine/core/Entity.h"
#include "game/app/ScreenFade.h"
#include "game/level/MissionCinematic.h"

namespace grelt {
class World;
}

namespace Sqrat {
class Object;
}

namespace zorva {

class LevelScene;

// The outro that watches a named entity ("entity_name") from
// "initial_pos" while the camera backs away at "cam_vel" for "len" seconds;
// the player's ship is moved far away and the space dust stays off. Its up
// is the target's own unless "use_target_up" is false, then (0, 1, 0). A
// target that is gone fades the screen to black over the time left. It plays
// in the world it is given, which its owner keeps until it is destroyed.
class EntityLookAtOutro : public MissionCinematic {
public:
    EntityLookAtOutro(grelt::World& world, LevelScene* scene, const Sqrat::Object& outro);
    ~EntityLookAtOutro() override;

    void update(float dt) override;
    bool isCompleted() const override { return m_completed; }

    bool usesTargetUp() const { return m_useTargetUp; }
    grelt::Entity getTarget() const { return m_target; }

private:
    grelt::World& m_world;
    bool m_completed = false;
    float m_remaining = 0.0f;
    float m_length = 0.0f;
    grelt::Entity m_target;
    float m_cameraSpeed = 0.0f;
    std::unique_ptr<utils::ScreenFade> m_fade;
    bool m_useTargetUp = true;
};

} // namespace zorva

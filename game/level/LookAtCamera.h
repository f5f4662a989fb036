#pragma once

#include <glm/vec3.hpp>

#include "engine/core/Entity.h"
#include "engine/core/ITimeListener.h"
#include "engine/scene/Camera.h"

namespace grelt {
class World;
}

namespace zorva {

// A camera that stays where it is put and keeps turning towards an entity:
// each world update it turns 5.5 x the game frame time of the way from its
// orientation to the one that looks at the target (keeping its up). The
// respawn's wreck view and the failure outro use it. Listens to the world's
// time manager from construction to destruction.
// The world it is made for holds it (and drops it before that world's time
// manager); the cinematics that hold it too go before their world.
class LookAtCamera : public grelt::Camera, public grelt::ITimeListener {
public:
    static constexpr float kTurnRate = 5.5f;

    LookAtCamera(grelt::World& world, grelt::Entity target, const glm::vec3& position, float fovDegrees,
                 float nearPlane, float farPlane);
    ~LookAtCamera() override;

    void onUpdate() override;
    // One turn step of dt seconds (the world update takes the game frame time).
    void turn(float dt);

private:
    grelt::World& m_world;
    grelt::Entity m_target;
};

} // namespace zorva

#pragma once

#include <glm/gtc/quaternion.hpp>
#include <glm/vec3.hpp>

#include "engine/core/Entity.h"

namespace grelt {

// Implemented by the physics processor (the world's physics slot) so that
// moving or turning an entity in the scene graph moves its rigid body too.
// The scene graph lives below physics and cannot name that processor.
class PhysicsBodySync {
public:
    virtual void teleportPosition(Entity entity, const glm::vec3& position) = 0;
    virtual void teleportOrientation(Entity entity, const glm::quat& orientation) = 0;

protected:
    ~PhysicsBodySync() = default;
};

}  // namespace grelt

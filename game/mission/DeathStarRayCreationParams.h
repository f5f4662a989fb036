#pragma once

#include <glm/gtc/quaternion.hpp>
#include <glm/vec3.hpp>

#include "engine/core/Id.h"

namespace zorva {

// What newDeathStarRay makes: a ray of segments along its -Z, scaled across
// by the two size factors, whose material scrolls by the force and repeats
// across by the texture scale.
struct DeathStarRayCreationParams {
    float len = 1.0f;
    float xSize = 1.0f;
    float ySize = 1.0f;
    glm::vec3 initialPos{0.0f};
    // glm keeps (w, x, y, z) in its constructor: this is the identity.
    glm::quat initialOrient{1.0f, 0.0f, 0.0f, 0.0f};
    int partsCount = 1;
    float uvShiftForce = 1.0f;
    float xTextureScale = 1.0f;
    grelt::Id mtlLib;
    grelt::Id mtlName;
};

} // namespace zorva

#pragma once

#include <glm/vec3.hpp>

namespace zorva {

// Where and after how long a lost player ship comes back, as a mission
// script gives it: the position, the orientation as Euler angles in
// degrees, and the countdown in seconds.
struct FreehuntRespawnParams {
    glm::vec3 respawnPosition{0.0f};
    glm::vec3 respawnOrientation{0.0f};
    float respawnTime = 0.0f;
};

} // namespace zorva

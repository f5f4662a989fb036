#pragma once

#include <glm/vec2.hpp>

namespace zorva {

// How a ship of the Daar fights its passes, as the boss and its elite read
// them from their "ai" data (each keeps its own values): the distance at
// which it opens fire, the breakaway's distance and the shooting time
// (ranges, drawn anew per pass), how near it comes to its target and to its
// breakaway point, its thrust while breaking away and how fast it turns.
struct DaarFightParams {
    glm::vec2 distWhenShoot{0.0f};
    glm::vec2 breakaway{0.0f};
    glm::vec2 shootTime{0.0f};
    float tooNearTarget = 0.0f;
    float tooNearPoint = 0.0f;
    float thrustMultiplierWhenBreakingAway = 0.0f;
    float faceCoeff = 0.0f;
};

} // namespace zorva

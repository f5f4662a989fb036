#pragma once

#include <cstdint>
#include <string>

#include <glm/vec4.hpp>

namespace zorva {

// How a missile's trail looks. Missile launchers carry one in their data
// table (script class "TrailsCreationParams"); the trails component draws it.
struct TrailsCreationParams {
    glm::vec4 startColor{0.0f};
    glm::vec4 endColor{0.0f};
    float startWidth = 1.0f;
    float endWidth = 0.0f;
    float emitNextAtDist = 1.0f;
    std::int32_t pointsCount = 10;
    std::string texturePath;
};

} // namespace zorva

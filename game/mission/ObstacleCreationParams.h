#pragma once

#include <string>

#include <glm/vec3.hpp>

#include "sqrat/Object.h"

namespace zorva {

// What newAsteroid makes. The mesh path is held by value: a script's string
// may be collected while the record lives on.
struct ObstacleCreationParams {
    std::string meshPath;
    glm::vec3 pos{0.0f};
    glm::vec3 scale{0.0f};
    // A rigid body, and with it the spin value and the mining data.
    bool hasPhysics = true;
    // Times the length of the scale, stored as "torque_magn"; with no
    // mining data and 0 here the asteroid is a static body.
    float torqueMagn = 0.0f;
    // The asteroid's mining table; null for an asteroid without ore.
    Sqrat::Object miningData;
};

} // namespace zorva

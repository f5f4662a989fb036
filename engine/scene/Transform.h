#pragma once

#include <glm/gtc/quaternion.hpp>
#include <glm/mat4x4.hpp>
#include <glm/vec3.hpp>

namespace grelt {

// An entity's placement: combined = translate x rotate x scale.
struct Transform {
    glm::mat4 combined{1.0f};
    glm::quat orientation{1.0f, 0.0f, 0.0f, 0.0f};  // identity; stored x, y, z, w
    glm::vec3 position{0.0f};
    glm::vec3 scale{1.0f};
};

}  // namespace grelt

#pragma once

#include <cstdint>

#include <glm/vec3.hpp>

#include "engine/core/Id.h"

namespace grelt {

// A scene light, copied by value into the render queue each frame.
struct Light {
    Light() = default;
    explicit Light(Id lightName) : name(lightName) {}

    // 0 is directional, the only kind world descriptions produce.
    std::int32_t kind = 0;
    glm::vec3 direction{0.0f, 0.0f, 0.0f};
    glm::vec3 color{1.0f, 1.0f, 1.0f};
    float intensity = 0.0f;
    Id name;
};

}  // namespace grelt

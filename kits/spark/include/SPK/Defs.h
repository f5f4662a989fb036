#pragma once
// Basic vocabulary shared by every particle-kit header.

#include <glm/vec3.hpp>

#include <cstddef>
#include <memory>

namespace SPK {

using Vector3D = glm::vec3;

// Kit objects are handed around by counted reference: effects share emitters,
// zones or renderers between groups, and the engine keeps systems alive in
// its component records.
template <class T> using Ref = std::shared_ptr<T>;

// Per-particle parameters. The numeric values are fixed: effect files and the
// engine refer to them by number.
enum Param {
    PARAM_SCALE = 0,
    PARAM_MASS = 1,
    PARAM_ANGLE = 2,
    PARAM_TEXTURE_INDEX = 3,
    PARAM_ROTATION_SPEED = 4,
};

constexpr std::size_t NB_PARAMS = 5;

// Value a particle reports for a parameter its group has not enabled:
// scale 1, mass 1, everything else 0.
constexpr float defaultParamValue(Param param) {
    return (param == PARAM_SCALE || param == PARAM_MASS) ? 1.0f : 0.0f;
}

} // namespace SPK

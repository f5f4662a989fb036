#pragma once
// Small vector helpers the kit's sources share.

#include "SPK/Defs.h"

#include <glm/geometric.hpp>

#include <cmath>

namespace SPK::detail {

constexpr float kEpsilon = 1e-4f;

inline bool isFinite(const Vector3D& v) { return std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z); }

// Normalised v, or false when v has no usable direction.
inline bool tryNormalize(const Vector3D& v, Vector3D& out) {
    const float len = glm::length(v);
    if (!(len > 1e-12f) || !std::isfinite(len)) return false;
    out = v / len;
    return true;
}

// Two unit vectors completing a unit n to an orthonormal basis.
inline void orthonormalBasis(const Vector3D& n, Vector3D& a, Vector3D& b) {
    const Vector3D helper = std::fabs(n.x) < 0.57f ? Vector3D(1, 0, 0) : Vector3D(0, 1, 0);
    a = glm::normalize(glm::cross(n, helper));
    b = glm::cross(n, a);
}

inline float clamp01(float x) { return x < 0.0f ? 0.0f : (x > 1.0f ? 1.0f : x); }

constexpr float kTwoPi = 6.28318530718f;

// Life ratio of a particle: age over life time in [0, 1]; 1 for a zero life time.
inline float lifeRatio(float age, float life) { return life > 0.0f ? clamp01(age / life) : 1.0f; }

} // namespace SPK::detail

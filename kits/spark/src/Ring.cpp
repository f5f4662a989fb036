/*
 * A flat ring zone between two radii around a normal. Both setters correct their input before
 * storing it, and generation and the containment test rely on a unit normal and on 0 <= minRadius_
 * <= maxRadius_.
 */
#include "SPK/Ring.h"

#include "SPK/Log.h"

#include "MathUtil.h"

#include <cmath>
#include <utility>

namespace SPK {

using detail::kEpsilon;

Ring::Ring(const Vector3D& position, const Vector3D& normal, float minRadius, float maxRadius) : Zone(position) {
    setNormal(normal);
    setRadius(minRadius, maxRadius);
}

void Ring::setNormal(const Vector3D& normal) {
    normal_ = checkedDirection(normal, Vector3D(0, 1, 0), "Ring::setNormal(const Vector3D&)");
}

void Ring::setRadius(float minRadius, float maxRadius) {
    if (minRadius < 0.0f || maxRadius < 0.0f) {
        logMessage(LogLevel::Warning,
                   "Ring::setRadius(float,float) - a radius is negative - the values are made positive");
        // Taking absolute values can upset the order, so the swap check has to come afterwards.
        minRadius = std::fabs(minRadius);
        maxRadius = std::fabs(maxRadius);
    }
    if (minRadius > maxRadius) {
        logMessage(LogLevel::Warning,
                   "Ring::setRadius(float,float) - minRadius is greater than maxRadius - Values are swapped");
        std::swap(minRadius, maxRadius);
    }
    minRadius_ = minRadius;
    maxRadius_ = maxRadius;
}

Vector3D Ring::generatePosition(bool full, Random& random) const {
    Vector3D a, b;
    detail::orthonormalBasis(normal_, a, b);
    const float angle = random.range(0.0f, 6.2831853f);
    // Without full, positions lie on the outer edge only.
    float r = maxRadius_;
    if (full) {
        const float r2min = minRadius_ * minRadius_, r2max = maxRadius_ * maxRadius_;
        // Interpolating squared radii spreads positions evenly by area; a linear radius would
        // crowd the inner edge. For radii 1 and 3, a draw of 0.5 gives sqrt(1 + 8 * 0.5), about
        // 2.24.
        r = std::sqrt(r2min + (r2max - r2min) * random.uniform());
    }
    return getPosition() + (a * std::cos(angle) + b * std::sin(angle)) * r;
}

Vector3D Ring::computeNormal(const Vector3D&, Random&) const { return normal_; }

bool Ring::contains(const Vector3D& point) const {
    const Vector3D d = point - getPosition();
    const float off = glm::dot(d, normal_);
    // The tolerance grows with the ring because rounding error does: at maxRadius_ 9 it is 0.001.
    if (std::fabs(off) > kEpsilon * (1.0f + maxRadius_)) return false;
    // Removing the part along the normal leaves the in-plane distance from the centre.
    const float r = glm::length(d - normal_ * off);
    return r >= minRadius_ * (1.0f - kEpsilon) - kEpsilon && r <= maxRadius_ * (1.0f + kEpsilon) + kEpsilon;
}

} // namespace SPK

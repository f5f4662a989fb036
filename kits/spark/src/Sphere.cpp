/*
 * Draws points in or on a sphere, gives outward normals and tests containment, all relative to the
 * zone's position.
 */
#include "SPK/Sphere.h"

#include "SPK/Log.h"

#include "MathUtil.h"

#include <cmath>
#include <utility>

namespace SPK {

using detail::kEpsilon;

Sphere::Sphere(const Vector3D& position, float radius) : Zone(position) { setRadius(radius); }

void Sphere::setRadius(float radius) {
    if (radius < 0.0f) {
        logMessage(LogLevel::Warning, "Sphere::setRadius(float) - the radius is negative - the value is made positive");
        radius = -radius;
    }
    radius_ = radius;
}

Vector3D Sphere::generatePosition(bool full, Random& random) const {
    const Vector3D dir = random.unitVector();
    // The cube root offsets volume growing with r cubed: a draw of 0.125 gives half the radius, so
    // points fill the ball evenly.
    const float r = full ? radius_ * std::cbrt(random.uniform()) : radius_;
    return getPosition() + dir * r;
}

Vector3D Sphere::computeNormal(const Vector3D& point, Random& random) const {
    Vector3D n;
    // No direction exists at the centre, so a random one stands in.
    if (detail::tryNormalize(point - getPosition(), n)) return n;
    return random.unitVector();
}

bool Sphere::contains(const Vector3D& point) const {
    return glm::length(point - getPosition()) <= radius_ * (1.0f + kEpsilon) + kEpsilon;
}

} // namespace SPK

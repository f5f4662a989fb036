/*
 * A zone bounded by an infinite plane, where the side the normal points away from counts as
 * inside.
 */
#include "SPK/Plane.h"

#include "SPK/Log.h"

#include "MathUtil.h"

#include <cmath>
#include <utility>

namespace SPK {

using detail::kEpsilon;

Plane::Plane(const Vector3D& position, const Vector3D& normal) : Zone(position) { setNormal(normal); }

void Plane::setNormal(const Vector3D& normal) {
    normal_ = checkedDirection(normal, Vector3D(0, 1, 0), "Plane::setNormal(const Vector3D&)");
}

Vector3D Plane::generatePosition(bool, Random&) const { return getPosition(); }

Vector3D Plane::computeNormal(const Vector3D&, Random&) const { return normal_; }

// The signed distance along the normal decides: with the plane at the origin and normal (0, 1, 0),
// (5, -3, 2) is inside and (0, 0.5, 0) is not.
bool Plane::contains(const Vector3D& point) const { return glm::dot(point - getPosition(), normal_) <= kEpsilon; }

} // namespace SPK

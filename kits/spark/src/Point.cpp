/*
 * A zone reduced to a single position; having no surface, it answers normal queries with a random
 * unit vector.
 */
#include "SPK/Point.h"

#include "SPK/Log.h"

#include "MathUtil.h"

#include <cmath>
#include <utility>

namespace SPK {

using detail::kEpsilon;

Vector3D Point::generatePosition(bool, Random&) const { return getPosition(); }

Vector3D Point::computeNormal(const Vector3D&, Random& random) const { return random.unitVector(); }

// An exact comparison would fail on rounding, hence the small tolerance radius.
bool Point::contains(const Vector3D& point) const { return glm::length(point - getPosition()) <= kEpsilon; }

} // namespace SPK

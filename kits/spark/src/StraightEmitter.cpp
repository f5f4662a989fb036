/*
 * Stores the one direction of a straight emitter. The constructor goes through the setter, so an
 * initial direction gets the same check as a later change.
 */
#include "SPK/StraightEmitter.h"

#include "SPK/Log.h"

#include "MathUtil.h"

#include <glm/mat3x3.hpp>

#include <algorithm>
#include <cmath>
#include <utility>

namespace SPK {

StraightEmitter::StraightEmitter(const Vector3D& direction, const Ref<Zone>& zone, bool full, int tank, float flow,
                                 float forceMin, float forceMax)
    : Emitter(zone, full, tank, flow, forceMin, forceMax) {
    setDirection(direction);
}

void StraightEmitter::setDirection(const Vector3D& direction) {
    direction_ = checkedDirection(direction, "StraightEmitter::setDirection(const Vector3D&)");
}

} // namespace SPK

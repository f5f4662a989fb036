/*
 * Derives a particle's emission direction from a zone's surface normal at the particle's position.
 */
#include "SPK/NormalEmitter.h"

#include "SPK/Log.h"

#include "MathUtil.h"

#include <glm/mat3x3.hpp>

#include <algorithm>
#include <cmath>
#include <utility>

namespace SPK {

Vector3D NormalEmitter::generateDirection(const Vector3D& position, Random& random) const {
    // A dedicated normal zone takes precedence over the zone the emitter emits from; with neither,
    // the direction is a random unit vector.
    const Zone* zone = normalZone_ ? normalZone_.get() : getZone().get();
    const Vector3D normal = zone ? zone->computeNormal(position, random) : random.unitVector();
    return inverted_ ? -normal : normal;
}

SPKObject* NormalEmitter::findByName(const std::string& name) {
    // The base emitter's search comes first, so its match wins over an equal name in the normal
    // zone.
    if (SPKObject* found = Emitter::findByName(name)) return found;
    return normalZone_ ? normalZone_->findByName(name) : nullptr;
}

} // namespace SPK

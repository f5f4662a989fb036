/*
 * Attracts a group's particles towards a point that moves with the group's transform.
 */
#include "SPK/PointMass.h"

#include "SPK/Group.h"
#include "SPK/Log.h"

#include "ParticleMass.h"

#include <algorithm>
#include <cmath>

namespace SPK {

PointMass::PointMass(const Vector3D& position, float mass, float offset) : position_(position), mass_(mass) {
    // Goes through the setter so that a negative offset is corrected at construction too.
    setOffset(offset);
}

void PointMass::setOffset(float offset) {
    if (offset < 0.0f) {
        logMessage(LogLevel::Warning, "PointMass::setOffset(float) - the offset is negative - the value is made positive");
        offset = -offset;
    }
    offset_ = offset;
}

void PointMass::modify(Group& group, DataSet*, float deltaTime) const {
    // position_ is local to the group; w = 1 makes the transform's translation apply.
    const Vector3D centre = Vector3D(group.getTransform() * glm::vec4(position_, 1.0f));
    const Vector3D* p = group.getPositionsNC();
    Vector3D* v = group.getVelocitiesNC();
    const detail::Masses mass(group);
    for (std::size_t i = 0; i < group.getNbParticles(); ++i) {
        const Vector3D d = centre - p[i];
        const float dist2 = glm::dot(d, d);
        // The offset limits the pull at close range: with mass_ 8, offset 4 and distance 2, the
        // acceleration is 8 / (4 + 4) = 1 instead of 2.
        const float denominator = (dist2 + offset_) * std::sqrt(dist2);
        if (!(denominator > 0.0f)) continue;
        v[i] += d * (mass_ * deltaTime / (mass[i] * denominator));
    }
}

} // namespace SPK

// The kit's modifiers.
#include "SPK/Friction.h"
#include "SPK/Gravity.h"
#include "SPK/Group.h"
#include "SPK/Log.h"
#include "SPK/PointMass.h"
#include "SPK/RandomForce.h"
#include "SPK/Rotator.h"

#include <algorithm>
#include <cmath>

namespace SPK {

namespace {

// Mass of particle i, 1 when the group has no mass parameter; never zero.
struct Masses {
    // Borrows the group's mass array, or holds null when PARAM_MASS is off. Nothing is owned, so
    // each modify() builds a fresh one.
    explicit Masses(const Group& group)
        : values(group.isEnabled(PARAM_MASS) ? group.getParamValues(PARAM_MASS).data() : nullptr) {}
    float operator[](std::size_t i) const {
        if (!values) return 1.0f;
        // Values within 1e-6 of zero, of either sign, and NaN become +1e-6 so the division stays
        // possible. Larger negative masses pass through and flip the sign of the result.
        const float m = values[i];
        return std::fabs(m) > 1e-6f ? m : 1e-6f;
    }
    const float* values;
};

} // namespace

void Gravity::modify(Group& group, DataSet*, float deltaTime) const {
    Vector3D* v = group.getVelocitiesNC();
    // One velocity change serves the whole group: value_ is an acceleration, so particle mass
    // plays no part.
    const Vector3D dv = value_ * deltaTime;
    for (std::size_t i = 0; i < group.getNbParticles(); ++i) v[i] += dv;
}

// Scales each velocity by 1 - value_ * deltaTime / mass. With value_ 0.5, deltaTime 0.1 and mass 2
// the factor is 0.975. It is held at zero because a long step or a light particle would otherwise
// reverse the motion.
void Friction::modify(Group& group, DataSet*, float deltaTime) const {
    Vector3D* v = group.getVelocitiesNC();
    const Masses mass(group);
    for (std::size_t i = 0; i < group.getNbParticles(); ++i)
        v[i] *= std::max(0.0f, 1.0f - value_ * deltaTime / mass[i]);
}

PointMass::PointMass(const Vector3D& position, float mass, float offset) : position_(position), mass_(mass) {
    setOffset(offset);
}

void PointMass::setOffset(float offset) {
    // modify() adds the offset to a squared distance, so a negative one could cancel it or turn
    // the pull around.
    if (offset < 0.0f) {
        logMessage(LogLevel::Warning, "PointMass::setOffset(float) - the offset is negative - the value is made positive");
        offset = -offset;
    }
    offset_ = offset;
}

// Pulls particles towards the centre with acceleration mass_ / (distance² + offset_), divided by
// particle mass. The extra square root in the denominator cancels the length of d. For mass_ 8,
// distance 2, offset 0, particle mass 1 and deltaTime 0.5, the speed changes by 8 / 4 * 0.5 = 1.
void PointMass::modify(Group& group, DataSet*, float deltaTime) const {
    const Vector3D centre = Vector3D(group.getTransform() * glm::vec4(position_, 1.0f));
    const Vector3D* p = group.getPositionsNC();
    Vector3D* v = group.getVelocitiesNC();
    const Masses mass(group);
    for (std::size_t i = 0; i < group.getNbParticles(); ++i) {
        const Vector3D d = centre - p[i];
        const float dist2 = glm::dot(d, d);
        const float denominator = (dist2 + offset_) * std::sqrt(dist2);
        // A particle exactly at the centre has no direction to be pulled in; the negated test
        // skips NaN as well.
        if (!(denominator > 0.0f)) continue;
        v[i] += d * (mass_ * deltaTime / (mass[i] * denominator));
    }
}

void Rotator::modify(Group& group, DataSet*, float deltaTime) const {
    if (!group.isEnabled(PARAM_ANGLE) || !group.isEnabled(PARAM_ROTATION_SPEED)) {
        // Logs once per run of failing calls rather than every step; a successful call rearms the
        // message.
        if (!reported_) {
            logMessage(LogLevel::Error, "Rotator::modify(Group&,DataSet*,float) - PARAM_ANGLE and "
                                        "PARAM_ROTATION_SPEED must be enabled to use a rotator");
            reported_ = true;
        }
        return;
    }
    reported_ = false;
    float* angle = group.getParamValuesNC(PARAM_ANGLE);
    const float* speed = group.getParamValuesNC(PARAM_ROTATION_SPEED);
    for (std::size_t i = 0; i < group.getNbParticles(); ++i) angle[i] += speed[i] * deltaTime;
}

RandomForce::RandomForce(const Vector3D& minForce, const Vector3D& maxForce, float minPeriod, float maxPeriod)
    : minForce_(minForce), maxForce_(maxForce) {
    setPeriod(minPeriod, maxPeriod);
}

void RandomForce::setPeriod(float minPeriod, float maxPeriod) {
    if (minPeriod < 0.0f || maxPeriod < 0.0f) {
        logMessage(LogLevel::Warning,
                   "RandomForce::setPeriod(float,float) - a period is negative - the values are made positive");
        minPeriod = std::fabs(minPeriod);
        maxPeriod = std::fabs(maxPeriod);
    }
    if (minPeriod > maxPeriod) {
        logMessage(LogLevel::Warning,
                   "RandomForce::setPeriod(float,float) - minPeriod is greater than maxPeriod - Values are swapped");
        std::swap(minPeriod, maxPeriod);
    }
    minPeriod_ = minPeriod;
    maxPeriod_ = maxPeriod;
}

// Fills one particle's record: slots 0 to 2 hold the force, slot 3 the time left until the next
// draw.
void RandomForce::draw(float* data, Random& random) const {
    data[0] = random.range(minForce_.x, maxForce_.x);
    data[1] = random.range(minForce_.y, maxForce_.y);
    data[2] = random.range(minForce_.z, maxForce_.z);
    data[3] = random.range(minPeriod_, maxPeriod_);
}

void RandomForce::init(float* data, Random& random) const { draw(data, random); }

// Applies each particle's stored force, then counts its timer down. A force drawn here first acts
// in the next step.
void RandomForce::modify(Group& group, DataSet* dataSet, float deltaTime) const {
    if (!dataSet) return;
    Vector3D* v = group.getVelocitiesNC();
    const Masses mass(group);
    Random& random = group.getRandom();
    for (std::size_t i = 0; i < group.getNbParticles(); ++i) {
        float* d = dataSet->at(i);
        v[i] += Vector3D(d[0], d[1], d[2]) * (deltaTime / mass[i]);
        d[3] -= deltaTime;
        if (d[3] <= 0.0f) draw(d, random);
    }
}

} // namespace SPK

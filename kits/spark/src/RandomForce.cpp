/*
 * Pushes each particle with its own random force and replaces that force when its random period
 * runs out. The per-particle state is a record of four floats in the data set: init() fills it,
 * modify() uses and refreshes it.
 */
#include "SPK/RandomForce.h"

#include "SPK/Group.h"
#include "SPK/Log.h"

#include "ParticleMass.h"

#include <algorithm>
#include <cmath>

namespace SPK {

RandomForce::RandomForce(const Vector3D& minForce, const Vector3D& maxForce, float minPeriod, float maxPeriod)
    : minForce_(minForce), maxForce_(maxForce) {
    setPeriod(minPeriod, maxPeriod);
}

void RandomForce::setPeriod(float minPeriod, float maxPeriod) {
    if (minPeriod < 0.0f || maxPeriod < 0.0f) {
        logMessage(LogLevel::Warning,
                   "RandomForce::setPeriod(float,float) - a period is negative - the values are made positive");
        // Signs are fixed before the order is checked, so (-3, 1) becomes (3, 1) and is then
        // swapped to (1, 3).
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

void RandomForce::draw(float* data, Random& random) const {
    data[0] = random.range(minForce_.x, maxForce_.x);
    data[1] = random.range(minForce_.y, maxForce_.y);
    data[2] = random.range(minForce_.z, maxForce_.z);
    data[3] = random.range(minPeriod_, maxPeriod_);
}

void RandomForce::init(float* data, Random& random) const { draw(data, random); }

void RandomForce::modify(Group& group, DataSet* dataSet, float deltaTime) const {
    // Without a data set there are no stored forces, so the call does nothing.
    if (!dataSet) return;
    Vector3D* v = group.getVelocitiesNC();
    const detail::Masses mass(group);
    Random& random = group.getRandom();
    for (std::size_t i = 0; i < group.getNbParticles(); ++i) {
        float* d = dataSet->at(i);
        v[i] += Vector3D(d[0], d[1], d[2]) * (deltaTime / mass[i]);
        d[3] -= deltaTime;
        // At most one redraw happens per step, and overshoot is not carried over: with 0.03 left
        // and a step of 0.05, the old force acts for the whole step and the new period starts in
        // full. A zero period redraws on each step with positive deltaTime.
        if (d[3] <= 0.0f) draw(d, random);
    }
}

} // namespace SPK

/*
 * Adds the same acceleration times dt to each velocity without regard to mass, so heavy and light
 * particles fall alike.
 */
#include "SPK/Gravity.h"

#include "SPK/Group.h"
#include "SPK/Log.h"

#include "ParticleMass.h"

#include <algorithm>
#include <cmath>

namespace SPK {

void Gravity::modify(Group& group, DataSet*, float deltaTime) const {
    Vector3D* v = group.getVelocitiesNC();
    const Vector3D dv = value_ * deltaTime;
    for (std::size_t i = 0; i < group.getNbParticles(); ++i) v[i] += dv;
}

} // namespace SPK

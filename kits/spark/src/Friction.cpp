/*
 * Damps each velocity by a factor of 1 minus value_ * dt / mass, held at 0 so that a long step
 * stops a particle instead of reversing it.
 */
#include "SPK/Friction.h"

#include "SPK/Group.h"
#include "SPK/Log.h"

#include "ParticleMass.h"

#include <algorithm>
#include <cmath>

namespace SPK {

void Friction::modify(Group& group, DataSet*, float deltaTime) const {
    Vector3D* v = group.getVelocitiesNC();
    const detail::Masses mass(group);
    for (std::size_t i = 0; i < group.getNbParticles(); ++i)
        v[i] *= std::max(0.0f, 1.0f - value_ * deltaTime / mass[i]);
}

} // namespace SPK

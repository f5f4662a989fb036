#pragma once
// Modifiers act on live particles every step, after ageing and before
// motion (see Group.h). Accelerations are world-space; positions given to
// modifiers (PointMass) are local to the system and placed with its
// transform, like zones. A particle's mass (PARAM_MASS, 1 when not enabled)
// divides forces, except Gravity which accelerates every mass equally.

#include "SPK/DataSet.h"
#include "SPK/Random.h"
#include "SPK/SPKObject.h"

#include <cstddef>

namespace SPK {

class Group;

class Modifier : public SPKObject {
public:
    // Floats the modifier keeps per particle in its group's data set.
    virtual std::size_t dataStride() const { return 0; }
    // Sets up the data of a newborn particle.
    virtual void init(float* data, Random& random) const {
        (void)data;
        (void)random;
    }
    // Acts on every live particle of the group for one step.
    virtual void modify(Group& group, DataSet* dataSet, float deltaTime) const = 0;
};

} // namespace SPK

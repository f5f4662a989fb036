/*
 * Advances each particle's angle by its rotation speed, provided the group has both parameters
 * enabled.
 */
#include "SPK/Rotator.h"

#include "SPK/Group.h"
#include "SPK/Log.h"

#include "ParticleMass.h"

#include <algorithm>
#include <cmath>

namespace SPK {

void Rotator::modify(Group& group, DataSet*, float deltaTime) const {
    if (!group.isEnabled(PARAM_ANGLE) || !group.isEnabled(PARAM_ROTATION_SPEED)) {
        // modify() may run every step, so the error is logged once and stays silent until a call
        // has succeeded again.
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
    // The angle accumulates without being wrapped to a full turn.
    for (std::size_t i = 0; i < group.getNbParticles(); ++i) angle[i] += speed[i] * deltaTime;
}

} // namespace SPK

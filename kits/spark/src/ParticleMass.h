#pragma once
// Particle masses as the modifiers divide by them.

#include "SPK/Group.h"

#include <cmath>

namespace SPK::detail {

// Mass of particle i: 1 when the group has no mass parameter; never zero.
struct Masses {
    explicit Masses(const Group& group)
        : values(group.isEnabled(PARAM_MASS) ? group.getParamValues(PARAM_MASS).data() : nullptr) {}
    float operator[](std::size_t i) const {
        if (!values) return 1.0f;
        const float m = values[i];
        return std::fabs(m) > 1e-6f ? m : 1e-6f;
    }
    const float* values;
};

} // namespace SPK::detail

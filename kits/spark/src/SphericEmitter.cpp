/*
 * Emits directions spread between two cones around an axis. The constructor runs both setters, so
 * generateDirection can rely on a checked axis and on ordered angles within [0, 2PI].
 */
#include "SPK/SphericEmitter.h"

#include "SPK/Log.h"

#include "MathUtil.h"

#include <glm/mat3x3.hpp>

#include <algorithm>
#include <cmath>
#include <utility>

namespace SPK {

SphericEmitter::SphericEmitter(const Vector3D& direction, float angleA, float angleB, const Ref<Zone>& zone,
                               bool full, int tank, float flow, float forceMin, float forceMax)
    : Emitter(zone, full, tank, flow, forceMin, forceMax) {
    setDirection(direction);
    setAngles(angleA, angleB);
}

void SphericEmitter::setDirection(const Vector3D& direction) {
    direction_ = checkedDirection(direction, "SphericEmitter::setDirection(const Vector3D&)");
}

void SphericEmitter::setAngles(float angleA, float angleB) {
    auto clampAngle = [](float a) {
        // Written as a negated test so that NaN also lands here; std::clamp would not turn NaN
        // into a number, hence the separate zero.
        if (!(a >= 0.0f) || a > detail::kTwoPi) {
            logMessage(LogLevel::Warning,
                       "SphericEmitter::setAngles(float,float) - an angle is outside [0,2PI] - it is clamped");
            return std::isnan(a) ? 0.0f : std::clamp(a, 0.0f, detail::kTwoPi);
        }
        return a;
    };
    angleA = clampAngle(angleA);
    angleB = clampAngle(angleB);
    if (angleA > angleB) {
        logMessage(LogLevel::Warning,
                   "SphericEmitter::setAngles(float,float) - angleA is greater than angleB - Values are swapped");
        std::swap(angleA, angleB);
    }
    angleA_ = angleA;
    angleB_ = angleB;
}

Vector3D SphericEmitter::generateDirection(const Vector3D&, Random& random) const {
    // The angles are full apertures, so half of each is measured from the axis. Cosine falls over
    // [0, PI], which makes the larger angle the lower bound: angles 0 and PI give z between 0 and
    // 1.
    const float cosInner = std::cos(angleA_ * 0.5f);
    const float cosOuter = std::cos(angleB_ * 0.5f);
    // A uniform z covers equal areas of the sphere, so directions do not crowd around the axis.
    const float z = random.range(cosOuter, cosInner);
    const float phi = random.range(0.0f, detail::kTwoPi);
    // Rounding may push z * z above 1; the max keeps sqrt from returning NaN.
    const float r = std::sqrt(std::max(0.0f, 1.0f - z * z));
    Vector3D a, b;
    detail::orthonormalBasis(direction_, a, b);
    return direction_ * z + (a * std::cos(phi) + b * std::sin(phi)) * r;
}

} // namespace SPK

/*
 * Places an oriented box in space from three perpendicular unit axes and full edge lengths. Points
 * are handled as offsets along those axes, and components 0, 1 and 2 mean side, up and front in
 * generation, normals and containment alike, so that order must stay the same in all of them.
 */
#include "SPK/Box.h"

#include "SPK/Log.h"

#include "MathUtil.h"

#include <cmath>
#include <utility>

namespace SPK {

using detail::kEpsilon;

Box::Box(const Vector3D& position, const Vector3D& dimensions, const Vector3D& front, const Vector3D& up)
    : Zone(position) {
    setDimensions(dimensions);
    setAxis(front, up);
}

void Box::setDimensions(const Vector3D& dimensions) {
    if (dimensions.x < 0.0f || dimensions.y < 0.0f || dimensions.z < 0.0f)
        logMessage(LogLevel::Warning,
                   "Box::setDimensions(const Vector3D&) - a dimension is negative - the values are made positive");
    dimensions_ = glm::abs(dimensions);
}

void Box::setAxis(const Vector3D& front, const Vector3D& up) {
    Vector3D f, u, s;
    // Works in locals so that a failed check leaves the old axes whole. Parallel vectors give a
    // null cross product, which the second normalisation rejects.
    if (!detail::isFinite(front) || !detail::isFinite(up) || !detail::tryNormalize(front, f) ||
        !detail::tryNormalize(glm::cross(up, f), s)) {
        logMessage(LogLevel::Warning, "Box::setAxis(const Vector3D&,const Vector3D&) - front and up are null or "
                                      "parallel - the previous axes are kept");
        return;
    }
    // f and s are perpendicular unit vectors, so u needs no normalising. The given up is tilted
    // until it is square with front, which keeps its direction.
    u = glm::cross(f, s);
    front_ = f;
    up_ = u;
    side_ = s;
}

Vector3D Box::generatePosition(bool full, Random& random) const {
    const Vector3D half = dimensions_ * 0.5f;
    Vector3D local(random.range(-half.x, half.x), random.range(-half.y, half.y), random.range(-half.z, half.z));
    if (!full) {
        // Pick a face with probability proportional to its area, then put the point on it.
        const float areas[3] = {dimensions_.y * dimensions_.z, dimensions_.x * dimensions_.z,
                                dimensions_.x * dimensions_.y};
        const float total = areas[0] + areas[1] + areas[2];
        // One face of each opposite pair is weighed. Dimensions 1, 2, 3 give areas 6, 3, 2 and a
        // total of 11; a pick of 7 leaves 1 after the first area, which is below 3, so axis 1 is
        // chosen.
        float pick = random.uniform() * total;
        int axis = 0;
        if (pick >= areas[0]) {
            pick -= areas[0];
            axis = pick >= areas[1] ? 2 : 1;
        }
        local[axis] = random.uniform() < 0.5f ? -half[axis] : half[axis];
    }
    return getPosition() + side_ * local.x + up_ * local.y + front_ * local.z;
}

Vector3D Box::computeNormal(const Vector3D& point, Random&) const {
    const Vector3D d = point - getPosition();
    const Vector3D axes[3] = {side_, up_, front_};
    int best = 0;
    float bestRatio = -1.0f;
    float sign = 1.0f;
    for (int i = 0; i < 3; ++i) {
        const float half = dimensions_[i] * 0.5f;
        const float c = glm::dot(d, axes[i]);
        // Offsets are compared in proportion to the half size: with halves 1 and 4, offsets 0.9
        // and 2 give 0.9 and 0.5, so the first axis wins. A zero half size must not be divided by.
        const float ratio = half > 0.0f ? std::fabs(c) / half : (c == 0.0f ? 0.0f : INFINITY);
        if (ratio > bestRatio) {
            bestRatio = ratio;
            best = i;
            sign = c < 0.0f ? -1.0f : 1.0f;
        }
    }
    return axes[best] * sign;
}

bool Box::contains(const Vector3D& point) const {
    const Vector3D d = point - getPosition();
    const Vector3D axes[3] = {side_, up_, front_};
    for (int i = 0; i < 3; ++i) {
        if (std::fabs(glm::dot(d, axes[i])) > dimensions_[i] * 0.5f * (1.0f + kEpsilon) + kEpsilon) return false;
    }
    return true;
}

} // namespace SPK

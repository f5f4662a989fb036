/*
 * Models a cylinder centred on its position, reaching half the height each way along its axis.
 * Points are split into a part along the axis and a part across it; border points and normals
 * concern the curved side, not the end caps.
 */
#include "SPK/Cylinder.h"

#include "SPK/Log.h"

#include "MathUtil.h"

#include <cmath>
#include <utility>

namespace SPK {

using detail::kEpsilon;

Cylinder::Cylinder(const Vector3D& position, const Vector3D& axis, float radius, float height) : Zone(position) {
    setAxis(axis);
    setDimensions(radius, height);
}

void Cylinder::setAxis(const Vector3D& axis) {
    axis_ = checkedDirection(axis, Vector3D(0, 1, 0), "Cylinder::setAxis(const Vector3D&)");
}

void Cylinder::setDimensions(float radius, float height) {
    if (radius < 0.0f || height < 0.0f)
        logMessage(LogLevel::Warning,
                   "Cylinder::setDimensions(float,float) - radius or height is negative - the values are made positive");
    radius_ = std::fabs(radius);
    height_ = std::fabs(height);
}

Vector3D Cylinder::generatePosition(bool full, Random& random) const {
    Vector3D a, b;
    detail::orthonormalBasis(axis_, a, b);
    const float angle = random.range(0.0f, 6.2831853f);
    // Area grows with the square of the radius, so the square root spreads points evenly over the
    // disc: a draw of 0.25 lands at half the radius. Without it they would crowd the axis.
    const float r = full ? radius_ * std::sqrt(random.uniform()) : radius_;
    const float h = random.range(-0.5f * height_, 0.5f * height_);
    return getPosition() + axis_ * h + (a * std::cos(angle) + b * std::sin(angle)) * r;
}

Vector3D Cylinder::computeNormal(const Vector3D& point, Random& random) const {
    const Vector3D d = point - getPosition();
    Vector3D n;
    // A point on the axis has no radial direction, so normalising fails and a random direction
    // perpendicular to the axis is used instead.
    if (detail::tryNormalize(d - axis_ * glm::dot(d, axis_), n)) return n;
    Vector3D a, b;
    detail::orthonormalBasis(axis_, a, b);
    const float angle = random.range(0.0f, 6.2831853f);
    return a * std::cos(angle) + b * std::sin(angle);
}

bool Cylinder::contains(const Vector3D& point) const {
    const Vector3D d = point - getPosition();
    const float along = glm::dot(d, axis_);
    if (std::fabs(along) > 0.5f * height_ * (1.0f + kEpsilon) + kEpsilon) return false;
    return glm::length(d - axis_ * along) <= radius_ * (1.0f + kEpsilon) + kEpsilon;
}

} // namespace SPK

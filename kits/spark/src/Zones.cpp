// Shapes of the kit's emission zones.
#include "SPK/Box.h"
#include "SPK/Cylinder.h"
#include "SPK/Log.h"
#include "SPK/Plane.h"
#include "SPK/Point.h"
#include "SPK/Ring.h"
#include "SPK/Sphere.h"

#include "MathUtil.h"

#include <cmath>
#include <utility>

namespace SPK {

using detail::kEpsilon;

// The finite test runs first, so tryNormalize does not receive NaN or infinity. The text in where
// names the setter at fault in the warning.
Vector3D Zone::checkedDirection(const Vector3D& v, const Vector3D& fallback, const char* where) {
    Vector3D n;
    if (detail::isFinite(v) && detail::tryNormalize(v, n)) return n;
    logMessage(LogLevel::Warning, std::string(where) + " - the vector is null - the default is used");
    return fallback;
}

// ---- Point

Vector3D Point::generatePosition(bool, Random&) const { return getPosition(); }

// A point has no surface to take a normal from, so each call draws a new direction.
Vector3D Point::computeNormal(const Vector3D&, Random& random) const { return random.unitVector(); }

bool Point::contains(const Vector3D& point) const { return glm::length(point - getPosition()) <= kEpsilon; }

// ---- Sphere

Sphere::Sphere(const Vector3D& position, float radius) : Zone(position) { setRadius(radius); }

void Sphere::setRadius(float radius) {
    if (radius < 0.0f) {
        logMessage(LogLevel::Warning, "Sphere::setRadius(float) - the radius is negative - the value is made positive");
        // Flipping the sign keeps the size, so -2 becomes 2, and the other methods need not handle
        // a negative radius.
        radius = -radius;
    }
    radius_ = radius;
}

Vector3D Sphere::generatePosition(bool full, Random& random) const {
    const Vector3D dir = random.unitVector();
    // A plain uniform radius would crowd points near the centre. With the cube root, a draw of 0.5
    // lands at about 0.79 of the radius, which encloses half the volume.
    const float r = full ? radius_ * std::cbrt(random.uniform()) : radius_;
    return getPosition() + dir * r;
}

Vector3D Sphere::computeNormal(const Vector3D& point, Random& random) const {
    Vector3D n;
    if (detail::tryNormalize(point - getPosition(), n)) return n;
    return random.unitVector();
}

bool Sphere::contains(const Vector3D& point) const {
    // The relative part of the tolerance scales with the radius; the absolute part still leaves
    // some margin when the radius is zero.
    return glm::length(point - getPosition()) <= radius_ * (1.0f + kEpsilon) + kEpsilon;
}

// ---- Box

Box::Box(const Vector3D& position, const Vector3D& dimensions, const Vector3D& front, const Vector3D& up)
    : Zone(position) {
    setDimensions(dimensions);
    setAxis(front, up);
}

void Box::setDimensions(const Vector3D& dimensions) {
    if (dimensions.x < 0.0f || dimensions.y < 0.0f || dimensions.z < 0.0f)
        logMessage(LogLevel::Warning,
                   "Box::setDimensions(const Vector3D&) - a dimension is negative - the values are made positive");
    // Applied to all components whether or not the warning was logged, so the half sizes used
    // below are not negative.
    dimensions_ = glm::abs(dimensions);
}

// Builds perpendicular unit axes. front keeps its direction, while up only fixes the roll and is
// straightened: front (0,0,1) with up (0,1,1) gives side (1,0,0) and up (0,1,0). The results stay
// in locals until both checks pass, so a refused pair leaves the old axes whole.
void Box::setAxis(const Vector3D& front, const Vector3D& up) {
    Vector3D f, u, s;
    if (!detail::isFinite(front) || !detail::isFinite(up) || !detail::tryNormalize(front, f) ||
        !detail::tryNormalize(glm::cross(up, f), s)) {
        logMessage(LogLevel::Warning, "Box::setAxis(const Vector3D&,const Vector3D&) - front and up are null or "
                                      "parallel - the previous axes are kept");
        return;
    }
    // f and s are perpendicular unit vectors, so their product already has length one.
    u = glm::cross(f, s);
    front_ = f;
    up_ = u;
    side_ = s;
}

Vector3D Box::generatePosition(bool full, Random& random) const {
    const Vector3D half = dimensions_ * 0.5f;
    // Local x, y and z run along side_, up_ and front_; the dimensions, the face areas and the
    // other methods use the same order.
    Vector3D local(random.range(-half.x, half.x), random.range(-half.y, half.y), random.range(-half.z, half.z));
    if (!full) {
        // Pick a face with probability proportional to its area, then put the point on it.
        const float areas[3] = {dimensions_.y * dimensions_.z, dimensions_.x * dimensions_.z,
                                dimensions_.x * dimensions_.y};
        const float total = areas[0] + areas[1] + areas[2];
        // For dimensions 1, 2, 3 the areas are 6, 3 and 2. A draw of 0.7 gives 7.7; less 6 that
        // leaves 1.7, which is below 3, so axis 1 is chosen.
        float pick = random.uniform() * total;
        int axis = 0;
        if (pick >= areas[0]) {
            pick -= areas[0];
            axis = pick >= areas[1] ? 2 : 1;
        }
        // Moves the point to one of the two opposite faces with equal chance; the other two
        // coordinates keep their uniform draw.
        local[axis] = random.uniform() < 0.5f ? -half[axis] : half[axis];
    }
    return getPosition() + side_ * local.x + up_ * local.y + front_ * local.z;
}

// Picks the face the point is nearest to relative to the box's size, with a ratio of 1 meaning on
// the face. With half sizes 1, 1, 5 and local offset (0.9, 0, 4), the ratios are 0.9, 0 and 0.8,
// so the side axis wins.
Vector3D Box::computeNormal(const Vector3D& point, Random&) const {
    const Vector3D d = point - getPosition();
    const Vector3D axes[3] = {side_, up_, front_};
    int best = 0;
    float bestRatio = -1.0f;
    float sign = 1.0f;
    for (int i = 0; i < 3; ++i) {
        const float half = dimensions_[i] * 0.5f;
        const float c = glm::dot(d, axes[i]);
        // Avoids dividing by zero on a flat axis: a point off that axis gets infinity and so takes
        // its normal from there.
        const float ratio = half > 0.0f ? std::fabs(c) / half : (c == 0.0f ? 0.0f : INFINITY);
        // The strict test keeps the earlier axis on a tie, so a point at the centre of the box
        // gets side_.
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
        // Projecting on each axis turns the test of a rotated box into three interval checks.
        if (std::fabs(glm::dot(d, axes[i])) > dimensions_[i] * 0.5f * (1.0f + kEpsilon) + kEpsilon) return false;
    }
    return true;
}

// ---- Cylinder

Cylinder::Cylinder(const Vector3D& position, const Vector3D& axis, float radius, float height) : Zone(position) {
    setAxis(axis);
    setDimensions(radius, height);
}

void Cylinder::setAxis(const Vector3D& axis) {
    // Later code projects on axis_ and builds a basis from it, so it must have unit length; a
    // rejected vector becomes +Y.
    axis_ = checkedDirection(axis, Vector3D(0, 1, 0), "Cylinder::setAxis(const Vector3D&)");
}

void Cylinder::setDimensions(float radius, float height) {
    if (radius < 0.0f || height < 0.0f)
        logMessage(LogLevel::Warning,
                   "Cylinder::setDimensions(float,float) - radius or height is negative - the values are made positive");
    radius_ = std::fabs(radius);
    height_ = std::fabs(height);
}

// Without full, points lie on the curved wall only, at any height; the end caps are not sampled as
// surfaces.
Vector3D Cylinder::generatePosition(bool full, Random& random) const {
    Vector3D a, b;
    detail::orthonormalBasis(axis_, a, b);
    const float angle = random.range(0.0f, 6.2831853f);
    // Disc area grows with r squared, so the square root spreads points evenly: a draw of 0.25
    // gives half the radius.
    const float r = full ? radius_ * std::sqrt(random.uniform()) : radius_;
    const float h = random.range(-0.5f * height_, 0.5f * height_);
    return getPosition() + axis_ * h + (a * std::cos(angle) + b * std::sin(angle)) * r;
}

Vector3D Cylinder::computeNormal(const Vector3D& point, Random& random) const {
    const Vector3D d = point - getPosition();
    Vector3D n;
    // Removing the part along the axis leaves a purely radial normal. On the axis nothing remains,
    // and a random radial direction is used.
    if (detail::tryNormalize(d - axis_ * glm::dot(d, axis_), n)) return n;
    Vector3D a, b;
    detail::orthonormalBasis(axis_, a, b);
    const float angle = random.range(0.0f, 6.2831853f);
    return a * std::cos(angle) + b * std::sin(angle);
}

bool Cylinder::contains(const Vector3D& point) const {
    const Vector3D d = point - getPosition();
    const float along = glm::dot(d, axis_);
    // Checks the height first, then the distance from the axis below.
    if (std::fabs(along) > 0.5f * height_ * (1.0f + kEpsilon) + kEpsilon) return false;
    return glm::length(d - axis_ * along) <= radius_ * (1.0f + kEpsilon) + kEpsilon;
}

// ---- Plane

Plane::Plane(const Vector3D& position, const Vector3D& normal) : Zone(position) { setNormal(normal); }

void Plane::setNormal(const Vector3D& normal) {
    normal_ = checkedDirection(normal, Vector3D(0, 1, 0), "Plane::setNormal(const Vector3D&)");
}

// Returns the anchor point whatever the value of full, and draws no random number.
Vector3D Plane::generatePosition(bool, Random&) const { return getPosition(); }

Vector3D Plane::computeNormal(const Vector3D&, Random&) const { return normal_; }

// Tests a signed distance, so the whole half-space behind the plane counts as inside. For a plane
// through the origin with normal +Y, y = -5 is contained and y = 1 is not.
bool Plane::contains(const Vector3D& point) const { return glm::dot(point - getPosition(), normal_) <= kEpsilon; }

// ---- Ring

Ring::Ring(const Vector3D& position, const Vector3D& normal, float minRadius, float maxRadius) : Zone(position) {
    setNormal(normal);
    setRadius(minRadius, maxRadius);
}

void Ring::setNormal(const Vector3D& normal) {
    normal_ = checkedDirection(normal, Vector3D(0, 1, 0), "Ring::setNormal(const Vector3D&)");
}

// Signs are fixed before the order is checked: (-3, 2) becomes (3, 2) and is then swapped to (2,
// 3). This keeps r2max - r2min from being negative in generatePosition.
void Ring::setRadius(float minRadius, float maxRadius) {
    if (minRadius < 0.0f || maxRadius < 0.0f) {
        logMessage(LogLevel::Warning,
                   "Ring::setRadius(float,float) - a radius is negative - the values are made positive");
        minRadius = std::fabs(minRadius);
        maxRadius = std::fabs(maxRadius);
    }
    if (minRadius > maxRadius) {
        logMessage(LogLevel::Warning,
                   "Ring::setRadius(float,float) - minRadius is greater than maxRadius - Values are swapped");
        std::swap(minRadius, maxRadius);
    }
    minRadius_ = minRadius;
    maxRadius_ = maxRadius;
}

Vector3D Ring::generatePosition(bool full, Random& random) const {
    Vector3D a, b;
    detail::orthonormalBasis(normal_, a, b);
    const float angle = random.range(0.0f, 6.2831853f);
    // Without full, points stay on the outer circle.
    float r = maxRadius_;
    if (full) {
        const float r2min = minRadius_ * minRadius_, r2max = maxRadius_ * maxRadius_;
        // Interpolates between squared radii for an even spread over the ring's area: radii 1 and
        // 3 with a draw of 0.5 give sqrt(5), about 2.24.
        r = std::sqrt(r2min + (r2max - r2min) * random.uniform());
    }
    return getPosition() + (a * std::cos(angle) + b * std::sin(angle)) * r;
}

Vector3D Ring::computeNormal(const Vector3D&, Random&) const { return normal_; }

bool Ring::contains(const Vector3D& point) const {
    const Vector3D d = point - getPosition();
    const float off = glm::dot(d, normal_);
    // The ring is flat, so only a thin slab around its plane is accepted; the slab widens with the
    // outer radius.
    if (std::fabs(off) > kEpsilon * (1.0f + maxRadius_)) return false;
    const float r = glm::length(d - normal_ * off);
    // With a minRadius_ of zero the lower bound falls below zero, so the centre is accepted.
    return r >= minRadius_ * (1.0f - kEpsilon) - kEpsilon && r <= maxRadius_ * (1.0f + kEpsilon) + kEpsilon;
}

} // namespace SPK

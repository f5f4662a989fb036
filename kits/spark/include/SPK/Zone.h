#pragma once
// Zones describe where particles are born. A zone is defined in the system's
// local space; the system transform places it in the world when particles
// are emitted.
//
// "Full" generation picks a point anywhere inside the zone; otherwise the
// point lies on the zone's border. Shapes without an inside (point, plane,
// ring) document what each mode means.

#include "SPK/Random.h"
#include "SPK/SPKObject.h"

namespace SPK {

class Zone : public SPKObject {
public:
    void setPosition(const Vector3D& position) { position_ = position; }
    const Vector3D& getPosition() const { return position_; }

    // A point of the zone, in local space.
    virtual Vector3D generatePosition(bool full, Random& random) const = 0;
    // Unit outward normal of the zone at (or nearest to) a local point.
    virtual Vector3D computeNormal(const Vector3D& point, Random& random) const = 0;
    // Whether a local point lies inside the zone (on the border counts).
    virtual bool contains(const Vector3D& point) const = 0;

protected:
    explicit Zone(const Vector3D& position = Vector3D(0.0f)) : position_(position) {}

    // Normalised v; `fallback` (with a message naming `where`) when v is null or not finite.
    static Vector3D checkedDirection(const Vector3D& v, const Vector3D& fallback, const char* where);

private:
    Vector3D position_;
};

} // namespace SPK

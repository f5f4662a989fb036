#pragma once

#include "SPK/Zone.h"

namespace SPK {

// A single point: every particle is born at it, full or not. Its normal is a
// random direction, so a normal emitter on a point sprays in all directions.
class Point : public Zone {
public:
    explicit Point(const Vector3D& position = Vector3D(0.0f)) : Zone(position) {}
    static Ref<Point> create(const Vector3D& position = Vector3D(0.0f)) { return std::make_shared<Point>(position); }

    Vector3D generatePosition(bool full, Random& random) const override;
    Vector3D computeNormal(const Vector3D& point, Random& random) const override;
    bool contains(const Vector3D& point) const override;

protected:
    Ref<SPKObject> cloneObject(CopyContext&) const override { return std::make_shared<Point>(*this); }
};

} // namespace SPK

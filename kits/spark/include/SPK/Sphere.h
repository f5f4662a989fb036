#pragma once

#include "SPK/Zone.h"

namespace SPK {

// A ball: full generation is uniform in its volume, border generation
// uniform on its surface. The normal points away from the centre.
class Sphere : public Zone {
public:
    explicit Sphere(const Vector3D& position = Vector3D(0.0f), float radius = 1.0f);
    static Ref<Sphere> create(const Vector3D& position = Vector3D(0.0f), float radius = 1.0f) {
        return std::make_shared<Sphere>(position, radius);
    }

    // Negative radii are made positive (with a message).
    void setRadius(float radius);
    float getRadius() const { return radius_; }

    Vector3D generatePosition(bool full, Random& random) const override;
    Vector3D computeNormal(const Vector3D& point, Random& random) const override;
    bool contains(const Vector3D& point) const override;

protected:
    Ref<SPKObject> cloneObject(CopyContext&) const override { return std::make_shared<Sphere>(*this); }

private:
    float radius_ = 1.0f;
};

} // namespace SPK

#pragma once

#include "SPK/Zone.h"

namespace SPK {

// An infinite plane through its position. An infinite plane cannot be
// sampled uniformly, so particles are born at its position in both modes;
// it is meant for normal emitters (its normal everywhere) and for tests of
// which side a point lies on: contains() is true on the plane and behind it
// (against the normal).
class Plane : public Zone {
public:
    explicit Plane(const Vector3D& position = Vector3D(0.0f), const Vector3D& normal = Vector3D(0.0f, 1.0f, 0.0f));
    static Ref<Plane> create(const Vector3D& position = Vector3D(0.0f),
                             const Vector3D& normal = Vector3D(0.0f, 1.0f, 0.0f)) {
        return std::make_shared<Plane>(position, normal);
    }

    // A null normal becomes (0, 1, 0) (with a message); the normal is normalised.
    void setNormal(const Vector3D& normal);
    const Vector3D& getNormal() const { return normal_; }

    Vector3D generatePosition(bool full, Random& random) const override;
    Vector3D computeNormal(const Vector3D& point, Random& random) const override;
    bool contains(const Vector3D& point) const override;

protected:
    Ref<SPKObject> cloneObject(CopyContext&) const override { return std::make_shared<Plane>(*this); }

private:
    Vector3D normal_{0.0f, 1.0f, 0.0f};
};

} // namespace SPK

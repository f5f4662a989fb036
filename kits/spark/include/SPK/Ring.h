#pragma once

#include "SPK/Zone.h"

namespace SPK {

// A flat annulus around its position, perpendicular to its normal, between
// the minimum and maximum radius. Full generation is uniform over the
// annulus area; border generation lies on the outer circle. The normal is
// the ring's normal everywhere.
class Ring : public Zone {
public:
    explicit Ring(const Vector3D& position = Vector3D(0.0f), const Vector3D& normal = Vector3D(0.0f, 1.0f, 0.0f),
                  float minRadius = 0.0f, float maxRadius = 1.0f);
    static Ref<Ring> create(const Vector3D& position = Vector3D(0.0f),
                            const Vector3D& normal = Vector3D(0.0f, 1.0f, 0.0f), float minRadius = 0.0f,
                            float maxRadius = 1.0f) {
        return std::make_shared<Ring>(position, normal, minRadius, maxRadius);
    }

    // A null normal becomes (0, 1, 0) (with a message); the normal is normalised.
    void setNormal(const Vector3D& normal);
    const Vector3D& getNormal() const { return normal_; }
    // Swapped bounds are put in order and negative ones made positive, each with a message.
    void setRadius(float minRadius, float maxRadius);
    float getMinRadius() const { return minRadius_; }
    float getMaxRadius() const { return maxRadius_; }

    Vector3D generatePosition(bool full, Random& random) const override;
    Vector3D computeNormal(const Vector3D& point, Random& random) const override;
    bool contains(const Vector3D& point) const override;

protected:
    Ref<SPKObject> cloneObject(CopyContext&) const override { return std::make_shared<Ring>(*this); }

private:
    Vector3D normal_{0.0f, 1.0f, 0.0f};
    float minRadius_ = 0.0f;
    float maxRadius_ = 1.0f;
};

} // namespace SPK

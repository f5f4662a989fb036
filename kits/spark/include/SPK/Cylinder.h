#pragma once

#include "SPK/Zone.h"

namespace SPK {

// A solid cylinder centred on its position, extending height / 2 both ways
// along its axis. Full generation is uniform in the volume; border
// generation is uniform on the curved side (the caps are not part of the
// border). The normal points away from the axis.
class Cylinder : public Zone {
public:
    explicit Cylinder(const Vector3D& position = Vector3D(0.0f), const Vector3D& axis = Vector3D(0.0f, 1.0f, 0.0f),
                      float radius = 1.0f, float height = 1.0f);
    static Ref<Cylinder> create(const Vector3D& position = Vector3D(0.0f),
                                const Vector3D& axis = Vector3D(0.0f, 1.0f, 0.0f), float radius = 1.0f,
                                float height = 1.0f) {
        return std::make_shared<Cylinder>(position, axis, radius, height);
    }

    // A null axis becomes (0, 1, 0) (with a message); the axis is normalised.
    void setAxis(const Vector3D& axis);
    const Vector3D& getAxis() const { return axis_; }
    // Negative values are made positive (with a message).
    void setDimensions(float radius, float height);
    float getRadius() const { return radius_; }
    float getHeight() const { return height_; }

    Vector3D generatePosition(bool full, Random& random) const override;
    Vector3D computeNormal(const Vector3D& point, Random& random) const override;
    bool contains(const Vector3D& point) const override;

protected:
    Ref<SPKObject> cloneObject(CopyContext&) const override { return std::make_shared<Cylinder>(*this); }

private:
    Vector3D axis_{0.0f, 1.0f, 0.0f};
    float radius_ = 1.0f;
    float height_ = 1.0f;
};

} // namespace SPK

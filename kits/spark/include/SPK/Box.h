#pragma once

#include "SPK/Zone.h"

namespace SPK {

// An oriented box centred on its position. "front" and "up" fix its axes
// (up is made perpendicular to front; side = up x front); the dimensions are
// the full extents along side, up and front. Full generation is uniform in
// the volume, border generation uniform over the six faces. The normal is
// that of the face nearest to the point.
class Box : public Zone {
public:
    explicit Box(const Vector3D& position = Vector3D(0.0f), const Vector3D& dimensions = Vector3D(1.0f),
                 const Vector3D& front = Vector3D(0.0f, 0.0f, 1.0f), const Vector3D& up = Vector3D(0.0f, 1.0f, 0.0f));
    static Ref<Box> create(const Vector3D& position = Vector3D(0.0f), const Vector3D& dimensions = Vector3D(1.0f),
                           const Vector3D& front = Vector3D(0.0f, 0.0f, 1.0f),
                           const Vector3D& up = Vector3D(0.0f, 1.0f, 0.0f)) {
        return std::make_shared<Box>(position, dimensions, front, up);
    }

    // Negative dimensions are made positive (with a message).
    void setDimensions(const Vector3D& dimensions);
    const Vector3D& getDimensions() const { return dimensions_; }
    // Null or parallel axes keep the previous axes (with a message).
    void setAxis(const Vector3D& front, const Vector3D& up);
    const Vector3D& getFront() const { return front_; }
    const Vector3D& getUp() const { return up_; }
    const Vector3D& getSide() const { return side_; }

    Vector3D generatePosition(bool full, Random& random) const override;
    Vector3D computeNormal(const Vector3D& point, Random& random) const override;
    bool contains(const Vector3D& point) const override;

protected:
    Ref<SPKObject> cloneObject(CopyContext&) const override { return std::make_shared<Box>(*this); }

private:
    Vector3D dimensions_{1.0f};
    Vector3D front_{0.0f, 0.0f, 1.0f};
    Vector3D up_{0.0f, 1.0f, 0.0f};
    Vector3D side_{1.0f, 0.0f, 0.0f};
};

} // namespace SPK

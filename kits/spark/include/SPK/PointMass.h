#pragma once

#include "SPK/Modifier.h"

namespace SPK {

// Attracts particles towards a point (repels with a negative mass). With d
// the distance to the point, the acceleration has magnitude
// mass / (d^2 + offset) / particle mass; the offset keeps it finite near the
// point, and a particle exactly on the point feels nothing.
class PointMass : public Modifier {
public:
    explicit PointMass(const Vector3D& position = Vector3D(0.0f), float mass = 1.0f, float offset = 0.01f);
    static Ref<PointMass> create(const Vector3D& position = Vector3D(0.0f), float mass = 1.0f,
                                 float offset = 0.01f) {
        return std::make_shared<PointMass>(position, mass, offset);
    }

    void setPosition(const Vector3D& position) { position_ = position; }
    const Vector3D& getPosition() const { return position_; }
    void setMass(float mass) { mass_ = mass; }
    float getMass() const { return mass_; }
    // Negative offsets are made positive (with a message).
    void setOffset(float offset);
    float getOffset() const { return offset_; }

    void modify(Group& group, DataSet* dataSet, float deltaTime) const override;

protected:
    Ref<SPKObject> cloneObject(CopyContext&) const override { return std::make_shared<PointMass>(*this); }

private:
    Vector3D position_;
    float mass_ = 1.0f;
    float offset_ = 0.01f;
};

} // namespace SPK

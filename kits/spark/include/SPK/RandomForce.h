#pragma once

#include "SPK/Modifier.h"

namespace SPK {

// Pushes each particle with a force drawn uniformly in the box
// [minForce, maxForce], held for a period drawn in [minPeriod, maxPeriod];
// when the period runs out a new force and period are drawn. Particles draw
// independently, starting at birth.
class RandomForce : public Modifier {
public:
    RandomForce(const Vector3D& minForce = Vector3D(0.0f), const Vector3D& maxForce = Vector3D(0.0f),
                float minPeriod = 1.0f, float maxPeriod = 1.0f);
    static Ref<RandomForce> create(const Vector3D& minForce = Vector3D(0.0f), const Vector3D& maxForce = Vector3D(0.0f),
                                   float minPeriod = 1.0f, float maxPeriod = 1.0f) {
        return std::make_shared<RandomForce>(minForce, maxForce, minPeriod, maxPeriod);
    }

    void setForce(const Vector3D& minForce, const Vector3D& maxForce) {
        minForce_ = minForce;
        maxForce_ = maxForce;
    }
    const Vector3D& getMinForce() const { return minForce_; }
    const Vector3D& getMaxForce() const { return maxForce_; }
    // Negative periods are made positive and swapped ones put in order, each with a message.
    void setPeriod(float minPeriod, float maxPeriod);
    float getMinPeriod() const { return minPeriod_; }
    float getMaxPeriod() const { return maxPeriod_; }

    std::size_t dataStride() const override { return 4; }
    void init(float* data, Random& random) const override;
    void modify(Group& group, DataSet* dataSet, float deltaTime) const override;

protected:
    Ref<SPKObject> cloneObject(CopyContext&) const override { return std::make_shared<RandomForce>(*this); }

private:
    void draw(float* data, Random& random) const;

    Vector3D minForce_;
    Vector3D maxForce_;
    float minPeriod_ = 1.0f;
    float maxPeriod_ = 1.0f;
};

} // namespace SPK

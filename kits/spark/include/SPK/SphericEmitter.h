#pragma once

#include "SPK/Emitter.h"

namespace SPK {

// Particles leave in a random direction between two cones around the
// emitter's direction. The angles are full apertures in radians, 0 to 2 pi:
// a direction makes an angle between angleA / 2 and angleB / 2 with the
// axis, uniformly over the sphere band. (0, 2 pi) is every direction;
// (0, 0) is the axis alone.
class SphericEmitter : public Emitter {
public:
    explicit SphericEmitter(const Vector3D& direction = Vector3D(0.0f, 0.0f, -1.0f), float angleA = 0.0f,
                            float angleB = 0.0f, const Ref<Zone>& zone = nullptr, bool full = true, int tank = -1,
                            float flow = 0.0f, float forceMin = 0.0f, float forceMax = 0.0f);
    static Ref<SphericEmitter> create(const Vector3D& direction = Vector3D(0.0f, 0.0f, -1.0f), float angleA = 0.0f,
                                      float angleB = 0.0f, const Ref<Zone>& zone = nullptr, bool full = true,
                                      int tank = -1, float flow = 0.0f, float forceMin = 0.0f,
                                      float forceMax = 0.0f) {
        return std::make_shared<SphericEmitter>(direction, angleA, angleB, zone, full, tank, flow, forceMin, forceMax);
    }

    // Normalised; a null direction becomes (0, 0, -1) (with a message).
    void setDirection(const Vector3D& direction);
    const Vector3D& getDirection() const { return direction_; }
    // Clamped to [0, 2 pi] and put in order, each with a message.
    void setAngles(float angleA, float angleB);
    float getAngleA() const { return angleA_; }
    float getAngleB() const { return angleB_; }

protected:
    Vector3D generateDirection(const Vector3D&, Random& random) const override;
    Ref<SPKObject> cloneObject(CopyContext& context) const override {
        auto c = std::make_shared<SphericEmitter>(*this);
        c->copyReferences(context);
        return c;
    }

private:
    Vector3D direction_{0.0f, 0.0f, -1.0f};
    float angleA_ = 0.0f;
    float angleB_ = 0.0f;
};

} // namespace SPK

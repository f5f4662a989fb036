/*
 * Supplies one stored direction to the emission code in Emitter, which places it with the system
 * transform and scales it by the drawn force. generateDirection ignores both the position and the
 * generator, so it uses up no random numbers.
 */
#pragma once

#include "SPK/Emitter.h"

namespace SPK {

// Every particle leaves along one direction.
class StraightEmitter : public Emitter {
public:
    explicit StraightEmitter(const Vector3D& direction = Vector3D(0.0f, 0.0f, -1.0f), const Ref<Zone>& zone = nullptr,
                             bool full = true, int tank = -1, float flow = 0.0f, float forceMin = 0.0f,
                             float forceMax = 0.0f);
    static Ref<StraightEmitter> create(const Vector3D& direction = Vector3D(0.0f, 0.0f, -1.0f),
                                       const Ref<Zone>& zone = nullptr, bool full = true, int tank = -1,
                                       float flow = 0.0f, float forceMin = 0.0f, float forceMax = 0.0f) {
        return std::make_shared<StraightEmitter>(direction, zone, full, tank, flow, forceMin, forceMax);
    }

    // Normalised; a null direction becomes (0, 0, -1) (with a message).
    void setDirection(const Vector3D& direction);
    const Vector3D& getDirection() const { return direction_; }

protected:
    Vector3D generateDirection(const Vector3D&, Random&) const override { return direction_; }
    Ref<SPKObject> cloneObject(CopyContext& context) const override {
        // The copy constructor leaves the new emitter holding the source's references;
        // copyReferences then takes them through the context, so objects shared by several
        // emitters stay shared among the copies.
        auto c = std::make_shared<StraightEmitter>(*this);
        c->copyReferences(context);
        return c;
    }

private:
    Vector3D direction_{0.0f, 0.0f, -1.0f};
};

} // namespace SPK

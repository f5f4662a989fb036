#pragma once

#include "SPK/Emitter.h"

namespace SPK {

// Particles are born at rest, whatever the force (which is kept only so
// every emitter kind takes the same settings).
class StaticEmitter : public Emitter {
public:
    explicit StaticEmitter(const Ref<Zone>& zone = nullptr, bool full = true, int tank = -1, float flow = 0.0f,
                           float forceMin = 0.0f, float forceMax = 0.0f)
        : Emitter(zone, full, tank, flow, forceMin, forceMax) {}
    static Ref<StaticEmitter> create(const Ref<Zone>& zone = nullptr, bool full = true, int tank = -1,
                                     float flow = 0.0f, float forceMin = 0.0f, float forceMax = 0.0f) {
        return std::make_shared<StaticEmitter>(zone, full, tank, flow, forceMin, forceMax);
    }

protected:
    Vector3D generateDirection(const Vector3D&, Random&) const override { return Vector3D(0.0f); }
    Ref<SPKObject> cloneObject(CopyContext& context) const override {
        auto c = std::make_shared<StaticEmitter>(*this);
        c->copyReferences(context);
        return c;
    }
};

} // namespace SPK

/*
 * Supplies an emitter whose launch direction ignores the birth position and is drawn from the
 * generator passed in, so it follows that generator's seed.
 */
#pragma once

#include "SPK/Emitter.h"

namespace SPK {

// Particles leave in a uniformly random direction.
class RandomEmitter : public Emitter {
public:
    explicit RandomEmitter(const Ref<Zone>& zone = nullptr, bool full = true, int tank = -1, float flow = 0.0f,
                           float forceMin = 0.0f, float forceMax = 0.0f)
        : Emitter(zone, full, tank, flow, forceMin, forceMax) {}
    static Ref<RandomEmitter> create(const Ref<Zone>& zone = nullptr, bool full = true, int tank = -1,
                                     float flow = 0.0f, float forceMin = 0.0f, float forceMax = 0.0f) {
        return std::make_shared<RandomEmitter>(zone, full, tank, flow, forceMin, forceMax);
    }

protected:
    Vector3D generateDirection(const Vector3D&, Random& random) const override { return random.unitVector(); }
    Ref<SPKObject> cloneObject(CopyContext& context) const override {
        auto c = std::make_shared<RandomEmitter>(*this);
        // The copy constructor duplicates the base's references as they stand, so this call has to
        // come after it, handing the new emitter the copy context.
        c->copyReferences(context);
        return c;
    }
};

} // namespace SPK

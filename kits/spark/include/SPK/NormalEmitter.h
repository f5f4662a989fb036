#pragma once

#include "SPK/Emitter.h"

namespace SPK {

// Particles leave along the normal of a zone at their birth point: the
// normal zone when one is set, else the emission zone (no zone at all gives
// random directions). Inverted emitters shoot against the normals.
class NormalEmitter : public Emitter {
public:
    explicit NormalEmitter(const Ref<Zone>& normalZone = nullptr, bool inverted = false,
                           const Ref<Zone>& zone = nullptr, bool full = true, int tank = -1, float flow = 0.0f,
                           float forceMin = 0.0f, float forceMax = 0.0f)
        : Emitter(zone, full, tank, flow, forceMin, forceMax), normalZone_(normalZone), inverted_(inverted) {}
    static Ref<NormalEmitter> create(const Ref<Zone>& normalZone = nullptr, bool inverted = false,
                                     const Ref<Zone>& zone = nullptr, bool full = true, int tank = -1,
                                     float flow = 0.0f, float forceMin = 0.0f, float forceMax = 0.0f) {
        return std::make_shared<NormalEmitter>(normalZone, inverted, zone, full, tank, flow, forceMin, forceMax);
    }

    void setNormalZone(const Ref<Zone>& zone) { normalZone_ = zone; }
    const Ref<Zone>& getNormalZone() const { return normalZone_; }
    void setInverted(bool inverted) { inverted_ = inverted; }
    bool isInverted() const { return inverted_; }

    SPKObject* findByName(const std::string& name) override;

protected:
    Vector3D generateDirection(const Vector3D& position, Random& random) const override;
    Ref<SPKObject> cloneObject(CopyContext& context) const override {
        auto c = std::make_shared<NormalEmitter>(*this);
        c->copyReferences(context);
        c->normalZone_ = context.copyOf(normalZone_);
        return c;
    }

private:
    Ref<Zone> normalZone_;
    bool inverted_ = false;
};

} // namespace SPK

/*
 * Keeps one coefficient and applies it to a group's velocities through the Modifier interface.
 */
#pragma once

#include "SPK/Modifier.h"

namespace SPK {

// Slows particles: each step velocity *= max(0, 1 - value * dt / mass).
class Friction : public Modifier {
public:
    explicit Friction(float value = 0.0f) : value_(value) {}
    static Ref<Friction> create(float value = 0.0f) { return std::make_shared<Friction>(value); }

    void setValue(float value) { value_ = value; }
    float getValue() const { return value_; }

    // With value 2 and mass 1, a dt of 0.1 keeps 0.8 of the velocity; 0.5 or more stops it.
    void modify(Group& group, DataSet* dataSet, float deltaTime) const override;

protected:
    Ref<SPKObject> cloneObject(CopyContext&) const override { return std::make_shared<Friction>(*this); }

private:
    float value_;
};

} // namespace SPK

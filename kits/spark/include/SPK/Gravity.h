/*
 * Keeps one acceleration vector and applies it to a group's particles through the Modifier
 * interface.
 */
#pragma once

#include "SPK/Modifier.h"

namespace SPK {

// Constant acceleration, the same for every mass.
class Gravity : public Modifier {
public:
    explicit Gravity(const Vector3D& value = Vector3D(0.0f)) : value_(value) {}
    static Ref<Gravity> create(const Vector3D& value = Vector3D(0.0f)) { return std::make_shared<Gravity>(value); }

    void setValue(const Vector3D& value) { value_ = value; }
    const Vector3D& getValue() const { return value_; }

    void modify(Group& group, DataSet* dataSet, float deltaTime) const override;

protected:
    // The context goes unused: value_ is copied by value, so this class adds no shared reference
    // to remap.
    Ref<SPKObject> cloneObject(CopyContext&) const override { return std::make_shared<Gravity>(*this); }

private:
    Vector3D value_;
};

} // namespace SPK

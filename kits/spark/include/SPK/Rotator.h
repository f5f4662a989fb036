#pragma once

#include "SPK/Modifier.h"

namespace SPK {

// Turns particles: angle += rotation speed * dt. The group must enable
// PARAM_ANGLE and PARAM_ROTATION_SPEED; otherwise the rotator does nothing
// and says so once (again after the group was fixed and broken anew).
class Rotator : public Modifier {
public:
    Rotator() = default;
    static Ref<Rotator> create() { return std::make_shared<Rotator>(); }

    void modify(Group& group, DataSet* dataSet, float deltaTime) const override;

protected:
    Ref<SPKObject> cloneObject(CopyContext&) const override { return std::make_shared<Rotator>(*this); }

private:
    mutable bool reported_ = false;
};

} // namespace SPK

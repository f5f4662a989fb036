#pragma once
// A read-only view of one live particle of a group, valid until the group
// is next updated.

#include "SPK/Color.h"
#include "SPK/Defs.h"

#include <cstddef>

namespace SPK {

class Group;

class Particle {
public:
    Particle(const Group& group, std::size_t index) : group_(&group), index_(index) {}

    const Group& getGroup() const { return *group_; }
    std::size_t getIndex() const { return index_; }

    const Vector3D& position() const;
    const Vector3D& velocity() const;
    const Color& getColor() const;
    // The parameter's value; its default when the group has not enabled it.
    float getParam(Param param) const;
    float getAge() const;
    float getLifeTime() const;
    // Life ratio age / life time, clamped to [0, 1].
    float getLifeRatio() const;
    // Squared distance to the camera; 0 unless the group computes distances.
    float getSqrDistanceFromCamera() const;

private:
    const Group* group_;
    std::size_t index_;
};

} // namespace SPK

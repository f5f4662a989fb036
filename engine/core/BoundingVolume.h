#pragma once

#include <glm/vec3.hpp>

namespace grelt {

// A volume grown point by point around geometry (meshes keep a box and a
// sphere; culling uses the sphere).
class BoundingVolume {
public:
    virtual ~BoundingVolume() = default;
    virtual void reset() = 0;
    virtual void updateBounds(const glm::vec3& point) = 0;
    virtual bool isValid() const = 0;
};

} // namespace grelt

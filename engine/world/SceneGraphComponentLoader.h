#pragma once

#include "engine/world/EntityComponentLoader.h"

namespace grelt {

// "scenegraph": local position, orientation from Euler angles in degrees,
// scale and name, set in that order on the entity's scene-graph record.
// An axis past the float range reads as 0 (position, rotation) or 1 (a
// scale axis, also when it is given as 0 or less), with one line naming the
// entity and key.
class SceneGraphComponentLoader final : public EntityComponentLoader {
public:
    void loadComponent(const Json::Value& data, Entity entity, World& world) override;
};

} // namespace grelt

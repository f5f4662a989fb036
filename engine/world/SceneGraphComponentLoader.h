#pragma once

#include "engine/world/EntityComponentLoader.h"

namespace grelt {

// "scenegraph": local position, orientation from Euler angles in degrees,
// scale and name, set in that order on the entity's scene-graph record.
class SceneGraphComponentLoader final : public EntityComponentLoader {
public:
    void loadComponent(const Json::Value& data, Entity entity, World& world) override;
};

} // namespace grelt
